// Tests of input: hit testing and press semantics, the input queue, window signals and Wait.
#include "toolkit_fixture.h"

#include "platform/system/break_watch.h"
#include "platform/testing/memory_display.h"
#include "platform/toolkit/window.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

namespace toolkit_test {
namespace {

// A column of buttons with different states, and a row group that asks for releases itself:
//   A "Alpha" id 1 | B "Read only" id 2 | C "Disabled" id 3 | row group id 9: D id 4, E id 5 |
//   F "Silent" id 6, which asks for no release reports
class ToolkitInput : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        a = button({{GA_Text, "Alpha"}, {GA_ID, 1}});
        b = button({{GA_Text, "Read only"}, {GA_ID, 2}, {GA_ReadOnly, 1}, {GA_RelVerify, 1}});
        c = button({{GA_Text, "Disabled"}, {GA_ID, 3}, {GA_Disabled, 1}, {GA_RelVerify, 1}});
        d = button({{GA_Text, "Dee"}, {GA_ID, 4}});
        e = button({{GA_Text, "Eee"}, {GA_ID, 5}});
        row = group(false, false, {d, e}, {{GA_RelVerify, 1}, {GA_ID, 9}});
        f = button({{GA_Text, "Silent"}, {GA_ID, 6}, {GA_RelVerify, 0}});
        root = group(true, true, {a, b, c, row, f}, {{GA_RelVerify, 1}, {GA_ID, 8}});
        w = window(root);
        win = open(w);
        ASSERT_NE(win, nullptr);
    }

    Object* a = nullptr;
    Object* b = nullptr;
    Object* c = nullptr;
    Object* d = nullptr;
    Object* e = nullptr;
    Object* f = nullptr;
    Object* row = nullptr;
    Object* root = nullptr;
    Object* w = nullptr;
    Window* win = nullptr;
};

enum class Spot { A, B, C, D, E, F, OuterPadding, GapAB, GapDE };
struct Step {
    char action;  // 'p' press, 'm' move, 'r' release
    Spot spot;
    int button = 1;
};
struct PressCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<uint32_t> results;
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

const PressCase kPressCases[] = {
    {"ClickReportsRelease", {{'p', Spot::A}, {'r', Spot::A}}, {WMHI_GADGETUP | 1}},
    {"ReleaseOutsideReportsNothing", {{'p', Spot::A}, {'r', Spot::OuterPadding}}, {}},
    {"MoveOutAndBackInReports",
     {{'p', Spot::A}, {'m', Spot::GapAB}, {'m', Spot::A}, {'r', Spot::A}},
     {WMHI_GADGETUP | 1}},
    {"MoveOutAndReleaseElsewhere",
     {{'p', Spot::A}, {'m', Spot::OuterPadding}, {'r', Spot::OuterPadding}},
     {}},
    {"ReleaseOnAnotherButtonReportsNeither", {{'p', Spot::A}, {'m', Spot::D}, {'r', Spot::D}}, {}},
    {"PressElsewhereThenReleaseOnButton", {{'p', Spot::OuterPadding}, {'m', Spot::A}, {'r', Spot::A}}, {}},
    {"RightButtonDoesNothing", {{'p', Spot::A, 3}, {'r', Spot::A, 3}}, {}},
    {"MiddleButtonDoesNothing", {{'p', Spot::A, 2}, {'r', Spot::A, 2}}, {}},
    {"OtherButtonReleaseLeavesLeftPress",
     {{'p', Spot::A}, {'r', Spot::A, 3}, {'r', Spot::A}},
     {WMHI_GADGETUP | 1}},
    {"ReadOnlyDoesNotReact", {{'p', Spot::B}, {'r', Spot::B}}, {}},
    {"DisabledDoesNotReact", {{'p', Spot::C}, {'r', Spot::C}}, {}},
    {"WithoutRelVerifyReportsNothing", {{'p', Spot::F}, {'r', Spot::F}}, {}},
    {"OuterPaddingReportsNothing", {{'p', Spot::OuterPadding}, {'r', Spot::OuterPadding}}, {}},
    {"GapBetweenCellsReportsNothing", {{'p', Spot::GapAB}, {'r', Spot::GapAB}}, {}},
    {"GroupWithRelVerifyNeverReports", {{'p', Spot::GapDE}, {'r', Spot::GapDE}}, {}},
    {"NestedButtonReportsItsOwnId", {{'p', Spot::E}, {'r', Spot::E}}, {WMHI_GADGETUP | 5}},
    {"TwoClicksTwoResults",
     {{'p', Spot::D}, {'r', Spot::D}, {'p', Spot::A}, {'r', Spot::A}},
     {WMHI_GADGETUP | 4, WMHI_GADGETUP | 1}},
};

class PressSemantics : public ToolkitInput, public ::testing::WithParamInterface<PressCase> {
protected:
    Rect at(Spot spot) {
        const Rect ba = testGadgetBox(a);
        const Rect bd = testGadgetBox(d);
        switch (spot) {
        case Spot::A: return centre(a);
        case Spot::B: return centre(b);
        case Spot::C: return centre(c);
        case Spot::D: return centre(d);
        case Spot::E: return centre(e);
        case Spot::F: return centre(f);
        case Spot::OuterPadding: return {2, 2, 1, 1};
        case Spot::GapAB: return {ba.x + ba.w / 2, ba.y + ba.h, 1, 1};
        case Spot::GapDE: return {bd.x + bd.w, bd.y + bd.h / 2, 1, 1};
        }
        return {};
    }
};

TEST_P(PressSemantics, ReportOnlyAReleaseInsideThePressedButton) {
    // The spots between gadgets really are between them.
    for (Spot gap : {Spot::OuterPadding, Spot::GapAB, Spot::GapDE}) {
        const Rect p = at(gap);
        for (Object* g : {a, b, c, d, e, f}) ASSERT_FALSE(testGadgetBox(g).contains(p.x, p.y));
    }
    for (const Step& step : GetParam().steps) {
        const Rect p = at(step.spot);
        if (step.action == 'p') testPress(w, p.x, p.y, step.button);
        if (step.action == 'm') testMove(w, p.x, p.y);
        if (step.action == 'r') testRelease(w, p.x, p.y, step.button);
    }
    EXPECT_EQ(drain(w), GetParam().results);
    for (Object* g : {a, b, c, d, e, f}) EXPECT_FALSE(testGadgetPressed(g));
}

INSTANTIATE_TEST_SUITE_P(Toolkit, PressSemantics, ::testing::ValuesIn(kPressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Activation is what a click does, asked for by anyone: the same reports as a click, and
// nothing for gadgets a click does nothing on.
TEST_F(ToolkitInput, ActivationReportsWhatAClickReports) {
    const struct {
        Object* gadget;
        bool reported;
        std::vector<uint32_t> results;
    } cases[] = {
        {a, true, {WMHI_GADGETUP | 1}}, {b, false, {}}, {c, false, {}},
        {e, true, {WMHI_GADGETUP | 5}}, {f, false, {}}, {row, false, {}},
    };
    for (const auto& c : cases) {
        Object* gadget = c.gadget;
        EXPECT_EQ(activateGadget(gadget), c.reported) << testGadgetText(gadget);
        EXPECT_EQ(drain(w), c.results) << testGadgetText(gadget);
        const Rect p = centre(gadget);
        testClickAt(w, p.x, p.y);
        EXPECT_EQ(drain(w), c.results) << "a click on " << testGadgetText(gadget) << " differs";
    }
    EXPECT_FALSE(activateGadget(nullptr));
    EXPECT_FALSE(activateGadget(w)) << "a window is no gadget";
    IDoMethod(w, WM_CLOSE);
    EXPECT_FALSE(activateGadget(a)) << "a gadget of a closed window";
    EXPECT_EQ(drain(w), std::vector<uint32_t>{});
}

TEST_F(ToolkitInput, ActivatingAToggleFlipsItAsAClickDoes) {
    Object* toggle = button({{GA_Text, "Toggle"}, {GA_ID, 7}, {BUTTON_PushButton, 1}});
    Object* w2 = window(group(true, true, {toggle}));
    ASSERT_NE(open(w2), nullptr);
    const Canvas up = testWindowPixels(w2);
    EXPECT_TRUE(activateGadget(toggle));
    testSettle();
    const Canvas down = testWindowPixels(w2);
    EXPECT_FALSE(differingArea(up, down).empty()) << "a selected toggle looks the same";
    const Rect p = centre(toggle);
    testClickAt(w2, p.x, p.y);
    EXPECT_TRUE(differingArea(up, testWindowPixels(w2)).empty()) << "a second click leaves it selected";
    EXPECT_EQ(drain(w2), (std::vector<uint32_t>{WMHI_GADGETUP | 7, WMHI_GADGETUP | 7}));
}

TEST_F(ToolkitInput, PressShowsPressedUntilTheMouseLeaves) {
    const Canvas before = testWindowPixels(w);
    const Rect p = centre(a);
    testPress(w, p.x, p.y);
    EXPECT_TRUE(testGadgetPressed(a));
    const Canvas down = testWindowPixels(w);
    const Rect changed = differingArea(before, down);
    EXPECT_FALSE(changed.empty()) << "a pressed button looks the same";
    EXPECT_TRUE(inside(changed, testGadgetBox(a))) << describe(changed);

    testMove(w, 2, 2);
    EXPECT_FALSE(testGadgetPressed(a));
    EXPECT_TRUE(differingArea(before, testWindowPixels(w)).empty());
    testMove(w, p.x, p.y);
    EXPECT_TRUE(testGadgetPressed(a));
    EXPECT_TRUE(differingArea(down, testWindowPixels(w)).empty());
    testRelease(w, p.x, p.y);
    EXPECT_FALSE(testGadgetPressed(a));
    EXPECT_TRUE(differingArea(before, testWindowPixels(w)).empty());
    EXPECT_EQ(drain(w), std::vector<uint32_t>{WMHI_GADGETUP | 1});
}

TEST_F(ToolkitInput, ReadOnlyAndDisabledButtonsNeverLookPressed) {
    const Canvas before = testWindowPixels(w);
    for (Object* g : {b, c}) {
        const Rect p = centre(g);
        testPress(w, p.x, p.y);
        EXPECT_FALSE(testGadgetPressed(g));
        EXPECT_TRUE(differingArea(before, testWindowPixels(w)).empty());
        testRelease(w, p.x, p.y);
    }
    EXPECT_EQ(input(w), WMHI_LASTMSG);
}

TEST_F(ToolkitInput, HandleInputGivesOneResultPerCallAndTheCode) {
    testClickGadget(a);
    testKey(w, 0x45);
    testClickGadget(e);
    testCloseRequest(w);
    uint16_t code = 0xffff;
    EXPECT_EQ(IDoMethod(w, WM_HANDLEINPUT, &code), WMHI_GADGETUP | 1);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(IDoMethod(w, WM_HANDLEINPUT, &code), WMHI_RAWKEY | 0x45);
    EXPECT_EQ(IDoMethod(w, WM_HANDLEINPUT, nullptr), WMHI_GADGETUP | 5);
    EXPECT_EQ(IDoMethod(w, WM_HANDLEINPUT, &code), WMHI_CLOSEWINDOW);
    EXPECT_EQ(IDoMethod(w, WM_HANDLEINPUT, &code), WMHI_LASTMSG);
    EXPECT_EQ(IDoMethod(w, WM_HANDLEINPUT, &code), WMHI_LASTMSG);
}

TEST_F(ToolkitInput, CloseDiscardsQueuedInputAndAClosedWindowHasNone) {
    testClickGadget(a);
    testCloseRequest(w);
    IDoMethod(w, WM_CLOSE);
    EXPECT_FALSE(testWindowOpen(w));
    EXPECT_EQ(input(w), WMHI_LASTMSG);
    // Input that reaches a closed window is not kept for later.
    testClickAt(w, centre(a).x, centre(a).y);
    testCloseRequest(w);
    EXPECT_EQ(input(w), WMHI_LASTMSG);
    ASSERT_NE(open(w), nullptr);
    EXPECT_EQ(input(w), WMHI_LASTMSG);
    // Closing twice, or a window never opened, is harmless.
    IDoMethod(w, WM_CLOSE);
    IDoMethod(w, WM_CLOSE);
    Object* never = window(group(false, false, {button({{GA_Text, "x"}})}));
    EXPECT_EQ(input(never), WMHI_LASTMSG);
    IDoMethod(never, WM_CLOSE);
    EXPECT_FALSE(testWindowOpen(never));
}

TEST_F(ToolkitInput, CloseWhilePressedForgetsThePress) {
    const Rect p = centre(a);
    testPress(w, p.x, p.y);
    IDoMethod(w, WM_CLOSE);
    EXPECT_FALSE(testGadgetPressed(a));
    ASSERT_NE(open(w), nullptr);
    testRelease(w, p.x, p.y);
    EXPECT_EQ(input(w), WMHI_LASTMSG);
}

// The pressed button goes away with its group; later mouse input must not reach it.
TEST_F(ToolkitInput, RemovingAGroupForgetsAPressInsideIt) {
    const Rect p = centre(d);
    testPress(w, p.x, p.y);
    ASSERT_TRUE(testGadgetPressed(d));
    SetAttrs(root, {{LAYOUT_RemoveChild, row}});
    EXPECT_EQ(testChildren(root), (std::vector<Object*>{a, b, c, f}));
    testMove(w, 1, 1);
    testMove(w, p.x, p.y);
    testRelease(w, p.x, p.y);
    EXPECT_EQ(input(w), WMHI_LASTMSG);
    testClickGadget(a);
    EXPECT_EQ(drain(w), std::vector<uint32_t>{WMHI_GADGETUP | 1});
}

TEST_F(ToolkitInput, OpeningAnOpenWindowChangesNothing) {
    testClickGadget(a);
    const uint32_t m = mask(w);
    const Canvas before = testWindowPixels(w);
    const Rect boxA = testGadgetBox(a);
    EXPECT_EQ(open(w), win);
    EXPECT_EQ(open(w), win);
    EXPECT_EQ(mask(w), m);
    EXPECT_EQ(testGadgetBox(a), boxA);
    EXPECT_TRUE(differingArea(before, testWindowPixels(w)).empty());
    EXPECT_EQ(drain(w), std::vector<uint32_t>{WMHI_GADGETUP | 1});
}

TEST_F(ToolkitInput, EveryWindowHasItsOwnSignalBitNeverTheBreak) {
    std::vector<Object*> more{w};
    for (int i = 0; i < 5; ++i) more.push_back(window(group(false, false, {})));
    uint32_t seen = 0;
    for (Object* each : more) {
        ASSERT_NE(each, nullptr);
        const uint32_t m = mask(each);
        EXPECT_NE(m, 0u);
        EXPECT_EQ(m & (m - 1), 0u) << "more than one bit: " << m;
        EXPECT_EQ(m & SIGBREAKF_CTRL_C, 0u);
        EXPECT_EQ(m & seen, 0u) << "shared bit " << m;
        seen |= m;
    }
    // A disposed window gives its bit back, and a pending signal on it goes with it.
    Object* last = more.back();
    const uint32_t freed = mask(last);
    Signal(freed);
    forget(last);
    DisposeObject(last);
    EXPECT_EQ(PendingSignals() & freed, 0u);
    Object* again = window(group(false, false, {}));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(mask(again), freed);
}

TEST_F(ToolkitInput, InputSetsTheWindowsSignalAndWaitTakesIt) {
    const uint32_t m = mask(w);
    boundedIdleStep([this](int n) {
        if (n == 0) testClickGadget(a);
    });
    EXPECT_EQ(Wait(m | SIGBREAKF_CTRL_C), m);
    EXPECT_EQ(PendingSignals() & m, 0u);
    EXPECT_EQ(drain(w), std::vector<uint32_t>{WMHI_GADGETUP | 1});
}

TEST_F(ToolkitInput, WaitReturnsOnlyMaskedSignalsAndLeavesTheRest) {
    Object* otherButton = button({{GA_Text, "other"}, {GA_ID, 7}});
    Object* other = window(group(false, false, {otherButton}));
    ASSERT_NE(open(other), nullptr);
    const uint32_t mine = mask(w);
    const uint32_t theirs = mask(other);
    testClickGadget(otherButton);
    testClickGadget(a);
    testBreak();
    EXPECT_EQ(PendingSignals() & (mine | theirs | SIGBREAKF_CTRL_C), mine | theirs | SIGBREAKF_CTRL_C);
    EXPECT_EQ(Wait(mine), mine);
    EXPECT_EQ(PendingSignals() & (mine | theirs | SIGBREAKF_CTRL_C), theirs | SIGBREAKF_CTRL_C);
    EXPECT_EQ(Wait(mine | theirs | SIGBREAKF_CTRL_C), theirs | SIGBREAKF_CTRL_C);
    EXPECT_EQ(PendingSignals(), 0u);
    EXPECT_EQ(drain(other), std::vector<uint32_t>{WMHI_GADGETUP | 7});
}

TEST_F(ToolkitInput, ABreakWhileWaitingOnlyForWindowsStaysPending) {
    const uint32_t m = mask(w);
    boundedIdleStep([this](int n) {
        if (n == 0) testBreak();
        if (n == 3) testClickGadget(a);
    });
    EXPECT_EQ(Wait(m), m);
    EXPECT_EQ(PendingSignals(), SIGBREAKF_CTRL_C);
    testSetIdleStep([] {
        ADD_FAILURE() << "slept with the break pending";
        Signal(SIGBREAKF_CTRL_C);
    });
    EXPECT_EQ(Wait(m | SIGBREAKF_CTRL_C), SIGBREAKF_CTRL_C);
    EXPECT_EQ(PendingSignals(), 0u);
}

TEST_F(ToolkitInput, EachSleepShowsTheChangesMadeBeforeIt) {
    // The press is only queued: the wait routes it, and must present the sunk button before it
    // sleeps again, which is when the step looks at what the display was given.
    const Rect p = centre(a);
    const Canvas before = testWindowPixels(w);
    DisplayEvent event;
    event.window = testWindowHandle(w);
    event.x = p.x;
    event.y = p.y;
    event.button = 1;
    Rect shownWhenAsleep;
    boundedIdleStep([&](int n) {
        if (n == 0) {
            event.kind = DisplayEvent::MouseDown;
            memoryDisplay()->inject(event);
            return;
        }
        shownWhenAsleep = differingArea(before, testWindowPixels(w));
        event.kind = DisplayEvent::MouseUp;
        memoryDisplay()->inject(event);
    });
    EXPECT_EQ(Wait(mask(w)), mask(w));
    EXPECT_FALSE(shownWhenAsleep.empty()) << "the press was not presented before the sleep";
    EXPECT_TRUE(inside(shownWhenAsleep, testGadgetBox(a))) << describe(shownWhenAsleep);
}

// A Wait that really sleeps (in poll). Should nothing wake it in 30 seconds, a watchdog wakes it
// with a close request on w, which the caller tells apart by the signal it returns.
uint32_t waitWithWatchdog(Object* w, uint32_t signalMask) {
    DisplayEvent closing;
    closing.kind = DisplayEvent::CloseRequest;
    closing.window = testWindowHandle(w);
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock held(lock);
        if (!finished.wait_for(held, std::chrono::seconds(30), [&] { return done; }))
            memoryDisplay()->inject(closing);
    });
    const uint32_t got = Wait(signalMask);
    {
        std::lock_guard held(lock);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    return got;
}

// SIGINT reaches a Wait that really sleeps (in poll) as the break signal. Should the break never
// come, a watchdog wakes the wait with a close request instead, which the test tells apart.
TEST_F(ToolkitInput, SigintBecomesTheBreakSignal) {
    testSetIdleStep({});
    BreakWatch breaks;
    // The wait sleeps on the watch's pipe while the watch lives, and on nothing after it.
    struct Sleeper {
        explicit Sleeper(int fd) { setBreakDescriptor(fd); }
        ~Sleeper() { setBreakDescriptor(-1); }
    } sleeper(breaks.descriptor());
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    EXPECT_EQ(waitWithWatchdog(w, SIGBREAKF_CTRL_C | mask(w)), SIGBREAKF_CTRL_C)
        << "the wait ended without the break";
}

// A connection can read events while it writes; those wait in its own queue, where the
// descriptor does not show them. The wait takes them before it sleeps: the click is answered
// at once, and not when the watchdog's close request comes 30 seconds later.
TEST_F(ToolkitInput, AClickReadWhileFlushingIsTakenBeforeSleeping) {
    testSetIdleStep({});
    const Rect p = centre(a);
    DisplayEvent press;
    press.kind = DisplayEvent::MouseDown;
    press.window = testWindowHandle(w);
    press.x = p.x;
    press.y = p.y;
    press.button = 1;
    DisplayEvent release = press;
    release.kind = DisplayEvent::MouseUp;
    memoryDisplay()->queueDuringFlush(press);
    memoryDisplay()->queueDuringFlush(release);
    EXPECT_EQ(waitWithWatchdog(w, mask(w)), mask(w));
    EXPECT_EQ(drain(w), std::vector<uint32_t>{WMHI_GADGETUP | 1}) << "the click waited for the next input";
}

}  // namespace
}  // namespace toolkit_test
