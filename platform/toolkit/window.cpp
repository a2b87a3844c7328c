// Window objects: opening, closing, layout, input queue, gadget redraws and presenting.
#include "platform/toolkit/window.h"

#include "platform/draw/draw.h"
#include "platform/toolkit/exec.h"
#include "platform/toolkit/layout.h"
#include "platform/toolkit/tree_watch.h"

#include <algorithm>
#include <cstdio>
#include <new>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

Object* makeWindow() { return new WindowObject; }
Class windowClass{"window.class", makeWindow};

std::vector<WindowObject*> windows;
uint64_t presents = 0;
bool startupTrimmed = false;  // the heap handed back once the first main window is drawn

constexpr size_t kMaxQueued = 4096;  // input beyond this is dropped, not hoarded

// Dialogs belong to the first window that was opened and is still open.
WindowObject* parentOf(const WindowObject* self) {
    for (WindowObject* w : windows)
        if (w != self && w->openWindow() && w->openWindow()->display) return w;
    return nullptr;
}

}  // namespace

Class* WINDOW_GetClass() { return &windowClass; }

const std::vector<WindowObject*>& allWindowObjects() { return windows; }

void presentAllWindows() {
    for (WindowObject* w : windows) w->present();
}

uint64_t presentCount() { return presents; }

WindowObject* windowWithHandle(DisplayHandle handle) {
    if (!handle) return nullptr;
    for (WindowObject* w : windows)
        if (w->openWindow() && w->openWindow()->display == handle) return w;
    return nullptr;
}

int deliverDisplayEvents() {
    Display* d = display();
    if (!d) return 0;
    int delivered = 0;
    DisplayEvent event;
    for (; d->nextEvent(event); ++delivered)
        if (WindowObject* w = windowWithHandle(event.window)) w->deliver(event);
    return d->lost() ? -1 : delivered;
}

WindowObject::WindowObject() : signalBit(AllocSignal()) { windows.push_back(this); }

WindowObject::~WindowObject() {
    close();
    if (TreeWatcher* watcher = treeWatcher()) watcher->objectGone(this);
    delete root;
    root = nullptr;
    FreeSignal(signalBit);
    std::erase(windows, this);
}

void WindowObject::setAttribute(const TagItem& tag, Window* win) {
    (void)win;
    const uintptr_t v = tag.ti_Data;
    switch (tag.ti_Tag) {
    case WA_Title:
        title = v ? reinterpret_cast<const char*>(v) : "";
        if (window && window->display) display()->setTitle(window->display, title);
        break;
    case WINDOW_IconTitle: iconTitle = v ? reinterpret_cast<const char*>(v) : ""; break;
    case WA_Width: minWidth = std::clamp(static_cast<int>(static_cast<int32_t>(v)), 0, kMaxSide); break;
    case WA_Height: minHeight = std::clamp(static_cast<int>(static_cast<int32_t>(v)), 0, kMaxSide); break;
    case WINDOW_Layout: {
        // A window object that will be refused (no signal bit left) takes no layout, so that
        // the caller, who still owns it, can dispose it.
        Gadget* layout = asGadget(reinterpret_cast<Object*>(v));
        if (layout && !layout->parent && !layout->owner && !root && usable()) {
            root = layout;
            root->owner = this;
        }
        break;
    }
    default: break;  // frame gadgets, backdrop, app window and the like change nothing here
    }
}

bool WindowObject::getAttribute(Tag tag, uint32_t* storage) const {
    if (tag != WINDOW_SigMask) return false;
    *storage = signalMask();
    return true;
}

uintptr_t WindowObject::doMethod(uint32_t methodId, void* argument) {
    switch (methodId) {
    case WM_OPEN: return reinterpret_cast<uintptr_t>(open());
    case WM_CLOSE: close(); return 0;
    case WM_HANDLEINPUT: return nextInput(static_cast<uint16_t*>(argument));
    default: return 0;
    }
}

Size WindowObject::pointSize() const {
    Size need = root ? root->minimumSize() : Size{};
    return {std::max({need.w, minWidth, 1}), std::max({need.h, minHeight, 1})};
}

// Lays the tree out in points and makes the canvas its size in pixels; returns the pixels. An
// open window's canvas is the display's memory where it offers some. Without memory for it the
// canvas stays empty (nothing is drawn), and one line says so.
Size WindowObject::layOut() { return layOut(pointSize()); }

// The same, for the points the tree needs at the canvas's scale, where the caller has them.
Size WindowObject::layOut(Size size) {
    if (root) root->layout(Rect{0, 0, size.w, size.h});
    const int w = pixelEdge(size.w, canvas.scale), h = pixelEdge(size.h, canvas.scale);
    std::shared_ptr<uint32_t> lent;
    if (window && window->display) lent = display()->canvasMemory(window->display, w, h);
    // Every caller draws the whole canvas next (redrawAll), so it is not filled here.
    try {
        if (lent)
            canvas.lendToDraw(std::move(lent), w, h);
        else
            canvas.resizeToDraw(w, h);
    } catch (const std::bad_alloc&) {
        canvas.resize(0, 0, palette::background);
        std::fprintf(stderr, "pellmark: no memory for a window of %d x %d pixels\n", w, h);
    }
    return {w, h};
}

// Input arrives in pixels; gadgets are hit in points: a pixel belongs to the point whose
// rounded edges hold it, as it was drawn. Rounds down, also left of the window.
int WindowObject::toPoints(int pixels) const { return pointAt(pixels, canvas.scale); }

void WindowObject::rescale(int scale) {
    if (scale < kMinScaleUnits || scale > kMaxScaleUnits || scale == canvas.scale) return;
    // A press in progress was made at the old scale's pixels; it ends without a report.
    cancelPress();
    canvas.scale = scale;
    Size size = layOut();
    if (window && window->display) display()->resizeWindow(window->display, size.w, size.h, scale);
    redrawAll();
}

Window* WindowObject::open() {
    if (window) {
        if (window->display) display()->raiseWindow(window->display);
        return window.get();
    }
    if (!displayStart()) return nullptr;
    // A dialog takes its parent's scale, so that it looks like the window it belongs to. The
    // window's points are measured again at its scale: text rendered at it may need more.
    WindowObject* parent = parentOf(this);
    canvas.scale = kScaleUnit;
    const Size atOne = pointSize();
    canvas.scale = parent ? parent->scale()
                          : std::clamp(display()->scaleFor(atOne.w, atOne.h), kMinScaleUnits, kMaxScaleUnits);
    const Size points = pointSize();
    // The window opens first, so that its canvas can be memory the display lends for it.
    const int s = canvas.scale;
    WindowSpec wanted{title, pixelEdge(points.w, s), pixelEdge(points.h, s), s,
                      parent ? parent->openWindow()->display : 0};
    DisplayHandle handle = display()->openWindow(wanted);
    if (!handle) return nullptr;
    window = std::make_unique<Window>(Window{this, handle});
    layOut(points);
    if (canvas.pixels.empty()) {
        close();
        return nullptr;
    }
    redrawAll();
#ifdef __GLIBC__
    // Start-up's scratch (pictures decoded, the font's list, layouts measured) is freed by now
    // but stays resident until handed back; the first window is the end of the start.
    if (!parent && !startupTrimmed) {
        startupTrimmed = true;
        malloc_trim(0);
    }
#endif
    openedAsDialog = parent != nullptr;
    if (TreeWatcher* watcher = treeWatcher()) watcher->windowOpened(this);
    return window.get();
}

void WindowObject::close() {
    keyboardFocus = false;
    queue.clear();
    cancelPress();
    damage.clear();
    if (!window) return;
    if (TreeWatcher* watcher = treeWatcher()) watcher->windowClosing(this);
    if (window->display && display()) display()->closeWindow(window->display);
    window.reset();
}

uint32_t WindowObject::nextInput(uint16_t* code) {
    if (!window || queue.empty()) return WMHI_LASTMSG;
    uint32_t message = queue.front();
    queue.pop_front();
    if (code) *code = static_cast<uint16_t>(message & WMHI_GADGETMASK);
    return message;
}

void WindowObject::post(uint32_t message) {
    if (queue.size() >= kMaxQueued) return;
    queue.push_back(message);
    Signal(signalMask());
}

void WindowObject::deliver(const DisplayEvent& event) {
    if (!window) return;
    switch (event.kind) {
    case DisplayEvent::MouseDown:
        if (event.button == 1) press(toPoints(event.x), toPoints(event.y));
        return;
    case DisplayEvent::MouseMove:
        if (pressed && pressed->pointerAt(toPoints(event.x), toPoints(event.y))) redraw(pressed);
        return;
    case DisplayEvent::MouseUp:
        if (event.button == 1) releaseAt(toPoints(event.x), toPoints(event.y));
        return;
    case DisplayEvent::PointerLost: cancelPress(); return;
    case DisplayEvent::Key:
    case DisplayEvent::KeyUp:
        // A screen reader's bridge may take the key first, and hand it back if it is not its.
        if (TreeWatcher* watcher = treeWatcher(); watcher && watcher->keyArrived(this, event)) return;
        takeKey(event);
        return;
    case DisplayEvent::FocusIn:
    case DisplayEvent::FocusOut:
        if (event.kind == DisplayEvent::FocusOut) cancelPress();
        if (keyboardFocus == (event.kind == DisplayEvent::FocusIn)) return;
        keyboardFocus = event.kind == DisplayEvent::FocusIn;
        if (TreeWatcher* watcher = treeWatcher()) watcher->windowFocused(this, keyboardFocus);
        return;
    case DisplayEvent::CloseRequest: post(WMHI_CLOSEWINDOW); return;
    case DisplayEvent::Expose: redrawArea(event.area); return;
    case DisplayEvent::Destroyed:
        // Gone from the screen without being asked: the window is closed as its close gadget
        // would close it, and nothing more is sent to the display for it.
        window->display = 0;
        cancelPress();
        post(WMHI_CLOSEWINDOW);
        return;
    case DisplayEvent::Rescale: rescale(event.scale); return;
    }
}

void WindowObject::takeKey(const DisplayEvent& event) {
    if (window && event.kind == DisplayEvent::Key) post(WMHI_RAWKEY | (event.key & WMHI_GADGETMASK));
}

void deliverHeldKey(const DisplayEvent& event) {
    if (WindowObject* owner = windowWithHandle(event.window)) owner->takeKey(event);
}

void WindowObject::press(int x, int y) {
    // A press whose release never came (the pointer was grabbed away) ends without a report.
    cancelPress();
    Gadget* hit = root ? root->gadgetAt(x, y) : nullptr;
    if (!hit || !hit->pressAt(x, y)) return;
    pressed = hit;
    redraw(hit);
}

void WindowObject::cancelPress() {
    Gadget* gadget = pressed;
    pressed = nullptr;
    if (!gadget) return;
    gadget->cancelPress();
    redraw(gadget);
}

void WindowObject::releaseAt(int x, int y) {
    Gadget* gadget = pressed;
    if (!gadget) return;
    pressed = nullptr;
    if (gadget->releaseAt(x, y))
        activate(gadget);
    else
        redraw(gadget);
}

bool WindowObject::activate(Gadget* gadget) {
    const bool reported = gadget->activate();
    if (reported) post(WMHI_GADGETUP | gadget->id);
    redraw(gadget);
    if (TreeWatcher* watcher = treeWatcher(); watcher && reported) watcher->gadgetActivated(gadget);
    return reported;
}

bool activateGadget(Object* object) {
    Gadget* gadget = asGadget(object);
    WindowObject* owner = gadget ? gadget->window() : nullptr;
    return owner && owner->openWindow() && owner->activate(gadget);
}

void WindowObject::gadgetChanged(Gadget* gadget) {
    Size need = gadget->minimumSize();
    if (need.w <= gadget->box.w && need.h <= gadget->box.h) {
        redraw(gadget);
        return;
    }
    // The gadget outgrew its place: lay the whole window out again.
    Size before{canvas.width, canvas.height};
    Size after = layOut();
    if (window && window->display && (after.w != before.w || after.h != before.h))
        display()->resizeWindow(window->display, after.w, after.h, canvas.scale);
    redrawAll();
}

void WindowObject::forgetGadget(Gadget* gadget) {
    if (pressed == gadget) pressed = nullptr;
    if (root == gadget) root = nullptr;
}

void WindowObject::redraw(Gadget* gadget) {
    if (canvas.pixels.empty()) return;
    const Rect area = scaled(gadget->box, canvas.scale);
    fillRect(canvas, area, palette::background, area);
    gadget->draw(canvas, area);
    damageArea(area);
}

void WindowObject::damageArea(Rect area) {
    // Only what lies on the canvas can be shown.
    addArea(damage, intersect(area, canvas.bounds()));
}

void WindowObject::redrawAll() {
    damage.clear();
    redrawArea(Rect{0, 0, canvas.width, canvas.height});
}

void WindowObject::redrawArea(Rect area) {
    if (canvas.pixels.empty()) return;
    fillRect(canvas, area, palette::background, area);
    if (root) root->draw(canvas, area);
    damageArea(area);
}

void WindowObject::present() {
    if (!window || damage.empty()) return;
    if (window->display) {
        display()->present(window->display, canvas, damage);
        ++presents;
    }
    damage.clear();
}

void WindowObject::refreshFrame() {
    if (window && window->display) display()->setTitle(window->display, title);
}

void RefreshWindowFrame(Window* window) {
    for (WindowObject* w : windows)
        if (w->openWindow() == window && window) w->refreshFrame();
}
