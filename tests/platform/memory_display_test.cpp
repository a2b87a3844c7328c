// Tests of the seam between the toolkit and its display: routing, presents, sleeping, windows the
// display takes away, a lost display, and windows that cannot be made.
#include "toolkit_fixture.h"

#include "platform/testing/memory_display.h"
#include "platform/toolkit/tree_watch.h"
#include "platform/toolkit/window.h"

#include <chrono>
#include <thread>

namespace toolkit_test {
namespace {

class DisplaySeam : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        a = button({{GA_Text, "Alpha"}, {GA_ID, 1}});
        b = button({{GA_Text, "Beta"}, {GA_ID, 2}});
        w = window(group(false, true, {a, b}));
        ASSERT_NE(open(w), nullptr);
    }
    DisplayEvent eventFor(Object* target, DisplayEvent::Kind kind, Rect at = {}) const {
        DisplayEvent e;
        e.kind = kind;
        e.window = testWindowHandle(target);
        e.x = at.x;
        e.y = at.y;
        e.button = 1;
        return e;
    }

    Object* a = nullptr;
    Object* b = nullptr;
    Object* w = nullptr;
};

// Nothing reaches the display until the toolkit settles, and then in one present per window.
TEST_F(DisplaySeam, ChangesAreShownOnlyWhenTheToolkitSettlesAndOnceForAll) {
    const Canvas before = testWindowPixels(w);
    const uint64_t presents = testPresentCount();
    Window* win = reinterpret_cast<Window*>(IDoMethod(w, WM_OPEN));
    // Shorter texts, so that the window keeps its layout and size.
    SetGadgetAttrs(a, win, nullptr, {{GA_Text, "Al"}});
    SetGadgetAttrs(b, win, nullptr, {{GA_Text, "Be"}});
    EXPECT_EQ(differingArea(before, testWindowPixels(w)), Rect{}) << "shown before the sleep";
    EXPECT_EQ(testPresentCount(), presents);
    testSettle();
    EXPECT_EQ(testPresentCount(), presents + 1);
    EXPECT_FALSE(differingArea(before, testWindowPixels(w)).empty());
    testSettle();
    EXPECT_EQ(testPresentCount(), presents + 1) << "nothing changed, yet something was presented";
}

// A Wait with no test step sleeps for real and is woken by input queued from another thread.
TEST_F(DisplaySeam, ASleepingWaitWakesForInputFromAnotherThread) {
    testSetIdleStep({});
    const Rect p = centre(b);
    const DisplayEvent down = eventFor(w, DisplayEvent::MouseDown, p);
    const DisplayEvent up = eventFor(w, DisplayEvent::MouseUp, p);
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        memoryDisplay()->inject(down);
        memoryDisplay()->inject(up);
    });
    EXPECT_EQ(Wait(mask(w)), mask(w));
    user.join();
    EXPECT_EQ(drain(w), std::vector<uint32_t>{WMHI_GADGETUP | 2});
}

// Events for windows the toolkit no longer has, or never had, go nowhere.
TEST_F(DisplaySeam, EventsForUnknownWindowsAreDropped) {
    Object* other = window(group(false, false, {button({{GA_Text, "o"}, {GA_ID, 7}})}));
    ASSERT_NE(open(other), nullptr);
    const DisplayEvent close = eventFor(other, DisplayEvent::CloseRequest);
    IDoMethod(other, WM_CLOSE);
    DisplayEvent stranger = eventFor(w, DisplayEvent::CloseRequest);
    stranger.window = 0xdead;
    memoryDisplay()->inject(close);
    memoryDisplay()->inject(stranger);
    testSettle();
    EXPECT_EQ(input(w), WMHI_LASTMSG);
    EXPECT_EQ(input(other), WMHI_LASTMSG);
}

// Another client destroyed the window: it reports a close once, shows nothing more, and the
// toolkit's own close afterwards is harmless; it can be opened again.
TEST_F(DisplaySeam, AWindowDestroyedFromOutsideReportsOneClose) {
    testDestroyWindow(w);
    testSettle();
    EXPECT_EQ(drain(w), std::vector<uint32_t>{WMHI_CLOSEWINDOW});
    const uint64_t presents = testPresentCount();
    SetGadgetAttrs(a, reinterpret_cast<Window*>(IDoMethod(w, WM_OPEN)), nullptr, {{GA_Text, "Gone"}});
    testClickGadget(b);
    testSettle();
    EXPECT_EQ(testPresentCount(), presents);
    EXPECT_EQ(input(w), WMHI_LASTMSG);
    IDoMethod(w, WM_CLOSE);
    EXPECT_FALSE(testWindowOpen(w));
    ASSERT_NE(open(w), nullptr);
    testClickGadget(a);
    EXPECT_EQ(drain(w), std::vector<uint32_t>{WMHI_GADGETUP | 1});
}

// Windows opened while another is open belong to the first: the display keeps them above it.
TEST_F(DisplaySeam, LaterWindowsBelongToTheFirstOpenWindow) {
    Object* dialog = window(group(false, false, {button({{GA_Text, "d"}})}));
    Object* another = window(group(false, false, {button({{GA_Text, "e"}})}));
    ASSERT_NE(open(dialog), nullptr);
    ASSERT_NE(open(another), nullptr);
    EXPECT_EQ(testWindowParent(w), nullptr);
    EXPECT_EQ(testWindowParent(dialog), w);
    EXPECT_EQ(testWindowParent(another), w);
}

// Losing the display ends the program with one line and status 20, whatever it was waiting for.
TEST_F(DisplaySeam, ALostDisplayEndsTheProgramWithStatus20) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            removeFolder();
            testSetIdleStep({});
            testLoseDisplay();
            Wait(mask(w));
        },
        ::testing::ExitedWithCode(20), "pellmark: lost the connection to the display in memory\n");
}

// A press whose release never reaches the window (the pointer was grabbed away) does not hold
// the next press: it ends without a report.
TEST_F(DisplaySeam, APressWithoutItsReleaseDoesNotBlockTheNext) {
    const Canvas before = testWindowPixels(w);
    const Rect pa = centre(a), pb = centre(b);
    testPress(w, pa.x, pa.y);
    testPress(w, pb.x, pb.y);
    EXPECT_FALSE(testGadgetPressed(a));
    EXPECT_TRUE(testGadgetPressed(b));
    testRelease(w, pb.x, pb.y);
    EXPECT_EQ(drain(w), std::vector<uint32_t>{WMHI_GADGETUP | 2});

    testPress(w, pa.x, pa.y);
    testPointerLost(w);
    EXPECT_FALSE(testGadgetPressed(a));
    testRelease(w, pa.x, pa.y);
    EXPECT_EQ(input(w), WMHI_LASTMSG);
    EXPECT_EQ(differingArea(before, testWindowPixels(w)), Rect{}) << "a button still looks pressed";
}

// The keyboard focus leaving the window ends a press held there, as a grab does; the watcher hears
// of each change of the focus once. A key's release reaches no program; a key a watcher holds back
// reaches the window only when it is handed back.
struct FocusAndKeys : TreeWatcher {
    std::vector<std::string> heard;
    std::vector<DisplayEvent> held;
    bool hold = false;
    void windowFocused(WindowObject*, bool focused) override { heard.push_back(focused ? "in" : "out"); }
    bool keyArrived(WindowObject*, const DisplayEvent& event) override {
        if (hold) held.push_back(event);
        return hold;
    }
};

TEST_F(DisplaySeam, FocusEndsAPressAndKeysMayBeHeldBack) {
    FocusAndKeys watcher;
    setTreeWatcher(&watcher);
    DisplayEvent e;
    const Rect pa = centre(a);
    testPress(w, pa.x, pa.y);
    e.kind = DisplayEvent::FocusIn;
    testDisplayEvent(w, e);
    testDisplayEvent(w, e);
    EXPECT_TRUE(testGadgetPressed(a)) << "gaining the focus ends nothing";
    e.kind = DisplayEvent::FocusOut;
    testDisplayEvent(w, e);
    testDisplayEvent(w, e);
    EXPECT_FALSE(testGadgetPressed(a));
    testRelease(w, pa.x, pa.y);
    EXPECT_EQ(input(w), WMHI_LASTMSG);
    EXPECT_EQ(watcher.heard, (std::vector<std::string>{"in", "out"}));

    e.kind = DisplayEvent::KeyUp;
    e.key = 38;
    testDisplayEvent(w, e);
    EXPECT_EQ(input(w), WMHI_LASTMSG) << "a release";
    watcher.hold = true;
    e.kind = DisplayEvent::Key;
    testDisplayEvent(w, e);
    EXPECT_EQ(input(w), WMHI_LASTMSG) << "held back";
    ASSERT_EQ(watcher.held.size(), 1u);
    deliverHeldKey(watcher.held[0]);
    EXPECT_EQ(input(w), WMHI_RAWKEY | 38u);
    setTreeWatcher(nullptr);
}

// Window objects beyond the signal bits are refused, and a refused one leaves its layout to the
// caller, who disposes it (AddressSanitizer reports a second free).
TEST_F(DisplaySeam, ARefusedWindowLeavesItsLayoutToTheCaller) {
    std::vector<Object*> made;
    Object* refused = nullptr;
    Object* layout = nullptr;
    for (int i = 0; i < 40 && !refused; ++i) {
        layout = group(false, false, {button({{GA_Text, "w"}})});
        Object* o = NewObject(WINDOW_GetClass(), nullptr, {{WINDOW_Layout, layout}});
        if (o) {
            made.push_back(o);
        } else {
            refused = layout;
        }
    }
    ASSERT_NE(refused, nullptr) << "no window object was ever refused";
    EXPECT_GE(made.size(), 14u);
    DisposeObject(refused);
    for (Object* o : made) DisposeObject(o);
    Object* again = NewObject(WINDOW_GetClass(), nullptr, {});
    EXPECT_NE(again, nullptr) << "signal bits were not given back";
    DisposeObject(again);
}

}  // namespace
}  // namespace toolkit_test
