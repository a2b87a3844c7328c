// The test interface: input goes through the display in memory and reaches windows as Wait routes it.
#include "platform/testing/testing.h"

#include "platform/testing/memory_display.h"
#include "platform/toolkit/bitmap.h"
#include "platform/toolkit/button.h"
#include "platform/toolkit/exec.h"
#include "platform/toolkit/layout.h"
#include "platform/toolkit/window.h"

#include <cstring>

namespace {

// Drives the toolkit through the display in memory. Most input calls find the window's handle,
// inject a display event, then route events and present the windows at once, so a test can check
// the effect on return. Handle 0 stands for a window that is not open: its events are dropped and
// its readings come back empty. Window titles, parents and pixels are read from the display's
// record, gadget state from the objects themselves. Failing creations work apart from this, by
// swapping a class's maker.
WindowObject* asWindow(Object* object) { return dynamic_cast<WindowObject*>(object); }

DisplayHandle handleOf(Object* windowObject) {
    WindowObject* w = asWindow(windowObject);
    return w && w->openWindow() ? w->openWindow()->display : 0;
}

const MemoryDisplay::Shown* shownOf(Object* windowObject) {
    MemoryDisplay* d = memoryDisplay();
    return d ? d->window(handleOf(windowObject)) : nullptr;
}

DisplayEvent event(DisplayEvent::Kind kind, int x = 0, int y = 0, int button = 0, uint32_t key = 0) {
    DisplayEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    e.key = key;
    return e;
}

void queue(Object* windowObject, DisplayEvent event) {
    MemoryDisplay* d = memoryDisplay();
    // Overwrites any window the caller put in the event.
    event.window = handleOf(windowObject);
    if (d && event.window) d->inject(event);
}

// What Wait does before it sleeps: events routed to their windows, every window's changes shown.
void settleWindows() {
    // Events go first, so that what is presented already holds their changes; a negative result
    // presents nothing.
    if (deliverDisplayEvents() >= 0) presentAllWindows();
}

void inject(Object* windowObject, const DisplayEvent& event) {
    queue(windowObject, event);
    settleWindows();
}

}  // namespace

// Comes before the other calls: with no memory display, injected input is dropped and window
// readings are empty.
void testUseMemoryDisplay() {
    setDisplayOpener(openMemoryDisplay);
    displayStart();
}

void testPress(Object* w, int x, int y, int button) {
    inject(w, event(DisplayEvent::MouseDown, x, y, button));
}
void testMove(Object* w, int x, int y) { inject(w, event(DisplayEvent::MouseMove, x, y)); }
void testRelease(Object* w, int x, int y, int button) {
    inject(w, event(DisplayEvent::MouseUp, x, y, button));
}
void testClickAt(Object* w, int x, int y) {
    testPress(w, x, y);
    // The press has been routed by now and the handle is looked up afresh, so if the press closed
    // the window, the release is dropped.
    testRelease(w, x, y);
}
// The centre of the gadget's box, in the pixels of its window.
static void centreOf(Object* gadget, int& x, int& y) {
    // Gadget boxes are kept unscaled, while events carry window pixels. At scale 180, in 120ths, a
    // box at x 20 and 40 wide becomes 30 and 60, with its centre at 60.
    const Rect box = scaled(testGadgetBox(gadget), testWindowScale(testWindowOf(gadget)));
    x = box.x + box.w / 2;
    y = box.y + box.h / 2;
}
void testClickGadget(Object* gadget) {
    int x = 0, y = 0;
    centreOf(gadget, x, y);
    testClickAt(testWindowOf(gadget), x, y);
}
// Unlike testClickGadget, this routes nothing: press and release wait together in the queue until
// testSettle or Wait takes them. The point is fixed now, whatever the layout does before then.
void testQueueClick(Object* gadget) {
    int x = 0, y = 0;
    centreOf(gadget, x, y);
    Object* w = testWindowOf(gadget);
    queue(w, event(DisplayEvent::MouseDown, x, y, 1));
    queue(w, event(DisplayEvent::MouseUp, x, y, 1));
}
void testKey(Object* w, uint32_t code) { inject(w, event(DisplayEvent::Key, 0, 0, 0, code)); }
void testDisplayEvent(Object* w, const DisplayEvent& e) { inject(w, e); }
void testCloseRequest(Object* w) { inject(w, event(DisplayEvent::CloseRequest)); }
void testExpose(Object* w, Rect area) {
    DisplayEvent e = event(DisplayEvent::Expose);
    e.area = area;
    inject(w, e);
}
void testPointerLost(Object* w) { inject(w, event(DisplayEvent::PointerLost)); }
// Only queues the news, without settling, so the window object still counts as open until the
// event is routed.
void testDestroyWindow(Object* w) {
    if (MemoryDisplay* d = memoryDisplay()) d->destroyFromOutside(handleOf(w));
}
void testLoseDisplay() {
    if (MemoryDisplay* d = memoryDisplay()) d->loseConnection();
}
uint32_t testWindowHandle(Object* w) { return handleOf(w); }
void testSetScale(int scale, int screenWidth, int screenHeight) {
    if (MemoryDisplay* d = memoryDisplay()) {
        d->setScale(scale);
        d->setScreen(screenWidth, screenHeight);
    }
}
void testRescale(Object* w, int scale) {
    // The display would queue the event even for handle 0, so a window that is not open is stopped
    // here.
    if (MemoryDisplay* d = memoryDisplay(); d && handleOf(w)) {
        d->rescale(handleOf(w), scale);
        settleWindows();
    }
}
// The open check also keeps a null or another kind of object from being dereferenced.
int testWindowScale(Object* w) { return testWindowOpen(w) ? asWindow(w)->scale() : kScaleUnit; }
void testBreak() { Signal(SIGBREAKF_CTRL_C); }
void testSettle() { settleWindows(); }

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

// The title the display was given, not the one the window object holds; empty when the window is
// not open.
std::string testWindowTitle(Object* w) {
    const MemoryDisplay::Shown* shown = shownOf(w);
    return shown ? shown->spec.title : std::string();
}

// The display knows the parent only by handle, so it is turned back into its window object.
Object* testWindowParent(Object* w) {
    const MemoryDisplay::Shown* shown = shownOf(w);
    return shown ? windowWithHandle(shown->spec.parent) : nullptr;
}

Canvas testWindowPixels(Object* w) {
    const MemoryDisplay::Shown* shown = shownOf(w);
    // A copy, so later presents do not change what a test has kept.
    return shown ? shown->pixels : Canvas{};
}

uint64_t testPresentCount() {
    MemoryDisplay* d = memoryDisplay();
    return d ? d->presentCount() : 0;
}

// Starts again from 0 when the window is reopened, since each opening gets a new record;
// testPresentCount runs on across windows.
uint64_t testWindowPresentCount(Object* w) {
    const MemoryDisplay::Shown* shown = shownOf(w);
    return shown ? shown->presents : 0;
}

const Canvas* testPicture(Object* bitmap) { return pictureOf(bitmap); }

namespace {

// A planned failure: the creation of this class that brings the countdown to 0 fails. The
// class's own maker is stood in for until then, so the toolkit itself knows nothing of it.
Class* failingClass = nullptr;
// The maker to put back, set only while a plan is pending.
Object* (*realMake)() = nullptr;
int failCountdown = 0;

void endFailurePlan() {
    if (failingClass) failingClass->make = realMake;
    failingClass = nullptr;
    realMake = nullptr;
    failCountdown = 0;
}

Object* makeOrFail() {
    Object* (*make)() = realMake;
    // With n = 3 the countdown goes to 2 and 1, which use the real maker, then to 0, which fails.
    if (--failCountdown > 0) return make();
    // The real maker returns before the failure is reported, so the next creation works again.
    endFailurePlan();
    return nullptr;
}

// Only these four classes can be made to fail; another name or null finds none.
Class* classNamed(const char* name) {
    for (Class* cl : {BUTTON_GetClass(), LAYOUT_GetClass(), BITMAP_GetClass(), WINDOW_GetClass()})
        if (name && std::strcmp(cl->name, name) == 0) return cl;
    return nullptr;
}

}  // namespace

void testFailCreation(const char* className, int n) {
    // The old plan must end first: otherwise a second plan for the same class would save
    // makeOrFail as the real maker, and it would call itself. It also means that n = 0 just
    // cancels a plan.
    endFailurePlan();
    Class* cl = classNamed(className);
    if (!cl || n <= 0) return;
    failingClass = cl;
    realMake = cl->make;
    failCountdown = n;
    cl->make = makeOrFail;
}

void testRefuseWindows(int n) {
    if (MemoryDisplay* d = memoryDisplay()) d->refuseOpenings(n);
}

void testSetIdleStep(std::function<void()> step) { MemoryDisplay::setIdleStep(std::move(step)); }
