// The test interface: input injection and inspection through the same paths the display uses.
#include "platform/testing.h"

#include "platform/bitmap.h"
#include "platform/button.h"
#include "platform/display.h"
#include "platform/exec.h"
#include "platform/layout.h"
#include "platform/wait_hook.h"
#include "platform/window.h"

#include <cstdio>
#include <memory>

namespace {

// Hands made-up input events straight to a window object, reads gadget and window state back, and
// writes pixels out as a BMP file. A dynamic cast stands before the use of a window, button or
// group, so a null or an object of another class gives an empty result or no action. A click on a
// gadget is built from the other helpers: its box gives the point, its window takes the press and
// then the release.
WindowObject* asWindow(Object* object) { return dynamic_cast<WindowObject*>(object); }

void deliver(Object* windowObject, InputEvent event) {
    if (WindowObject* w = asWindow(windowObject)) w->deliver(event);
}

// Low byte first, as BMP wants on any machine: 0x0136 goes out as 36 01.
void put16(std::FILE* f, uint32_t v) {
    std::fputc(static_cast<int>(v & 0xff), f);
    std::fputc(static_cast<int>((v >> 8) & 0xff), f);
}

void put32(std::FILE* f, uint32_t v) {
    put16(f, v & 0xffff);
    put16(f, v >> 16);
}

}  // namespace

void testPress(Object* w, int x, int y, int button) {
    deliver(w, {InputEvent::MouseDown, x, y, button, 0});
}
void testMove(Object* w, int x, int y) { deliver(w, {InputEvent::MouseMove, x, y, 1, 0}); }
void testRelease(Object* w, int x, int y, int button) {
    deliver(w, {InputEvent::MouseUp, x, y, button, 0});
}
void testClickAt(Object* w, int x, int y) {
    testPress(w, x, y);
    testRelease(w, x, y);
}
void testClickGadget(Object* gadget) {
    Rect box = testGadgetBox(gadget);
    // A box at x 10 and 5 wide is clicked at 12. For a gadget in no window the target is null, and
    // deliver drops both events.
    testClickAt(testWindowOf(gadget), box.x + box.w / 2, box.y + box.h / 2);
}
void testKey(Object* w, uint32_t code) { deliver(w, {InputEvent::Key, 0, 0, 0, code}); }
void testCloseRequest(Object* w) { deliver(w, {InputEvent::CloseRequest, 0, 0, 0, 0}); }
void testBreak() { Signal(SIGBREAKF_CTRL_C); }

Rect testGadgetBox(Object* gadget) {
    Gadget* g = asGadget(gadget);
    return g ? g->box : Rect{};
}

std::string testGadgetText(Object* gadget) {
    auto* b = dynamic_cast<Button*>(gadget);
    return b ? b->text : std::string();
}

Object* testGadgetImage(Object* gadget) {
    auto* b = dynamic_cast<Button*>(gadget);
    return b ? b->image : nullptr;
}

bool testGadgetPressed(Object* gadget) {
    auto* b = dynamic_cast<Button*>(gadget);
    return b && b->pressed;
}

Object* testWindowOf(Object* gadget) {
    Gadget* g = asGadget(gadget);
    return g ? g->window() : nullptr;
}

std::vector<Object*> testChildren(Object* group) {
    auto* layout = dynamic_cast<LayoutGroup*>(group);
    if (!layout) return {};
    return {layout->children.begin(), layout->children.end()};
}

bool testWindowOpen(Object* w) { return asWindow(w) && asWindow(w)->openWindow(); }

std::string testWindowTitle(Object* w) { return asWindow(w) ? asWindow(w)->title : std::string(); }

Canvas testWindowPixels(Object* windowObject) {
    Canvas out;
    WindowObject* w = asWindow(windowObject);
    if (!w || !w->openWindow()) return out;
    // Presented before the read, because the pixels come from the display's side and not from the
    // window object.
    w->present();
    displayReadPixels(w->openWindow()->display, out);
    return out;
}

bool testSavePixels(const Canvas& pixels, const std::string& path) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f || pixels.width <= 0 || pixels.height <= 0) return false;
    // BMP rows fill whole groups of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 makes the
    // row 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(pixels.width) * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(pixels.height);
    std::fputs("BM", f.get());
    put32(f.get(), 54 + dataBytes);
    put32(f.get(), 0);
    // The pixels start after the 14-byte file header and the 40-byte info header.
    put32(f.get(), 54);
    put32(f.get(), 40);
    put32(f.get(), static_cast<uint32_t>(pixels.width));
    put32(f.get(), static_cast<uint32_t>(pixels.height));
    put16(f.get(), 1);
    put16(f.get(), 24);
    // These 24 bytes complete the 40 of the info header. The first zero, the compression field,
    // marks the rows as plain pixels.
    for (int i = 0; i < 6; ++i) put32(f.get(), 0);
    // A positive height in the header means the bottom row is stored first.
    for (int y = pixels.height - 1; y >= 0; --y) {
        uint32_t written = 0;
        for (int x = 0; x < pixels.width; ++x, written += 3) {
            uint32_t p = pixels.at(x, y);
            // The low byte goes first, as blue: 0x112233 is written 33 22 11. The top byte has no
            // place in 24 bits and is dropped.
            std::fputc(static_cast<int>(p & 0xff), f.get());
            std::fputc(static_cast<int>((p >> 8) & 0xff), f.get());
            std::fputc(static_cast<int>((p >> 16) & 0xff), f.get());
        }
        // written counts bytes, not pixels, so this adds just the padding: one zero for a row 5
        // pixels wide.
        for (; written < rowBytes; ++written) std::fputc(0, f.get());
    }
    return std::ferror(f.get()) == 0;
}

const Canvas* testPicture(Object* bitmap) { return pictureOf(bitmap); }

void testFailCreation(const char* className, int n) { failCreation(className, n); }

void testSetIdleStep(std::function<void()> step) { setIdleHook(std::move(step)); }
