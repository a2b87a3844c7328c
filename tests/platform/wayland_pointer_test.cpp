// Tests of the Wayland pointer's meaning: button codes, positions, and presses routed between a
// window's content and our title bar.
#include "platform/backend/wayland_events.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Checks how raw Wayland pointer and keyboard values become the toolkit's, then how PointerRoute
// turns a run of pointer events into actions. The conversion tests are independent calls on fixed
// values. The routing tests are tables: each Scenario gives its steps in order to one PointerRoute
// through run(), because the position, the entered window and the held press carry over from step
// to step. Each step's whole list of actions is compared, so an extra action or a changed order
// fails too. PrintTo makes such a failure readable and stands outside the unnamed namespace, where
// GoogleTest finds it by argument-dependent lookup.
void PrintTo(const PointerAction& a, std::ostream* out) {
    const DisplayEvent& e = a.event;
    *out << "action " << a.kind << " pressed " << a.pressed << " kind " << e.kind << " window " << e.window
         << " at " << e.x << "," << e.y << " button " << e.button;
}

namespace {

using Kind = DisplayEvent::Kind;
using Actions = std::vector<PointerAction>;

// Not 0, because PointerRoute::window() gives 0 when the pointer is on no window.
constexpr DisplayHandle kWindow = 7;
// With a bar 20 high, surface y 50 is content y 30, and surface y 5, on the bar, is content y -15.
constexpr TitleBar kBar{200, 20};
constexpr TitleBar kFramed{200, 0};  // the compositor draws the frame

TEST(WaylandPointer, ButtonCodes) {
    EXPECT_EQ(toolkitButton(BTN_LEFT), 1);
    EXPECT_EQ(toolkitButton(BTN_MIDDLE), 2);
    EXPECT_EQ(toolkitButton(BTN_RIGHT), 3);
    // 0 means that the toolkit has no number for the button; the side buttons and a code of 0 both
    // give it.
    EXPECT_EQ(toolkitButton(BTN_SIDE), 0);
    EXPECT_EQ(toolkitButton(BTN_EXTRA), 0);
    EXPECT_EQ(toolkitButton(0), 0);
}

// Wayland sends positions in 1/256ths of a surface unit. They must be floored, not rounded to
// nearest: 12.99 still lies in pixel 12.
TEST(WaylandPointer, PositionsRoundDown) {
    EXPECT_EQ(surfacePixel(wl_fixed_from_int(12)), 12);
    EXPECT_EQ(surfacePixel(wl_fixed_from_double(12.99)), 12);
    EXPECT_EQ(surfacePixel(wl_fixed_from_double(0.25)), 0);
    // Truncating toward zero would give 0 here and put a point just outside the left or top edge
    // on the first pixel.
    EXPECT_EQ(surfacePixel(wl_fixed_from_double(-0.25)), -1);
    EXPECT_EQ(surfacePixel(wl_fixed_from_int(-30)), -30);
    // At a buffer scale (120ths), a surface unit is scale / 120 pixels.
    EXPECT_EQ(surfacePixel(wl_fixed_from_double(12.75), 240), 25);
    // 3 units at 360 / 120 = 3 pixels a unit make 9.
    EXPECT_EQ(surfacePixel(wl_fixed_from_int(3), 360), 9);
    EXPECT_EQ(surfacePixel(wl_fixed_from_double(0.25), 240), 0);
    // Scaling comes before rounding down: -0.25 * 2 is -0.5, which floors to -1.
    EXPECT_EQ(surfacePixel(wl_fixed_from_double(-0.25), 240), -1);
    // At fractional scales: 1.5 and 1.25.
    EXPECT_EQ(surfacePixel(wl_fixed_from_int(101), 180), 151);
    // 100.5 * 1.5 is 150.75, so 150. Flooring the units first would give the same here, but not at
    // 12.75 and scale 240: 24 instead of 25.
    EXPECT_EQ(surfacePixel(wl_fixed_from_double(100.5), 180), 150);
    EXPECT_EQ(surfacePixel(wl_fixed_from_int(623), 180), 934);
    // 623.99 * 1.5 is just under 936, so the result stays at 935, the highest index in a row of
    // 936 pixels.
    EXPECT_EQ(surfacePixel(wl_fixed_from_double(623.99), 180), 935) << "the last pixel of a 936-pixel row";
    EXPECT_EQ(surfacePixel(wl_fixed_from_int(4), 150), 5);
    EXPECT_EQ(surfacePixel(wl_fixed_from_double(-0.5), 150), -1);
}

// X key codes are the kernel's plus 8, so KEY_ESC, which is 1, becomes 9.
TEST(WaylandPointer, KeysAreNumberedAsOnX) { EXPECT_EQ(toolkitKey(KEY_ESC), 9u); }

// The modifiers event's three masks join, in X11's bits; the group goes where X11 puts it.
TEST(WaylandPointer, ModifiersReadAsOnX) {
    // The first three fields are masks to be joined, such as 4 | 2 = 6 or 1 | 16 = 17. The group
    // is a number, not a mask, and goes in from bit 13 up.
    struct Case {
        uint32_t depressed, latched, locked, group, expected;
    };
    // The last case must lose its bit: in an X11 state 0x100 means that mouse button 1 is held,
    // not a modifier.
    for (const Case& c : {Case{0, 0, 0, 0, 0}, Case{1, 0, 0, 0, 1}, Case{4, 0, 2, 0, 6},
                          Case{0, 1, 16, 0, 17}, Case{0, 0, 0, 1, 1u << 13}, Case{0x100, 0, 0, 0, 0}})
        EXPECT_EQ(waylandModifiers(c.depressed, c.latched, c.locked, c.group), c.expected)
            << c.depressed << " " << c.latched << " " << c.locked << " " << c.group;
}

// Builds the action expected for an event passed on to the toolkit. x and y are content
// coordinates, already less the bar's height, while a Step's are surface coordinates.
PointerAction reported(Kind kind, int x = 0, int y = 0, int button = 0) {
    PointerAction a;
    a.event.kind = kind;
    a.event.window = kWindow;
    a.event.x = x;
    a.event.y = y;
    a.event.button = button;
    return a;
}
// True draws the gadget pressed, false raises it again.
PointerAction closeLook(bool pressed) { return {PointerAction::CloseLook, {}, pressed}; }
const PointerAction kMove{PointerAction::StartMove, {}, false};

// One pointer event as the compositor sends it, and what must come of it.
struct Step {
    enum Call { Enter, Leave, Motion, Press, Release } call;
    int x = 0;  // surface coordinates for Enter and Motion
    int y = 0;
    // Read for Press and Release only; run() ignores it for the other calls, where the tables put
    // 0.
    uint32_t button = BTN_LEFT;
    // In the order they must come; an empty list says that the call must yield nothing.
    Actions expected;
};

struct Scenario {
    std::string name;
    TitleBar bar;
    std::vector<Step> steps;
};

// The close gadget's middle, and a point on the bar away from it.
const int kGadgetX = kBar.closeGadget().x + kBar.closeGadget().w / 2;
const int kGadgetY = kBar.closeGadget().y + kBar.closeGadget().h / 2;

// Press and Release rows have 0, 0 for a position because their calls take none: the route uses
// the point of the last Enter or Motion. A press after entering at 30, 50 is therefore expected at
// 30, 30.
std::vector<Scenario> scenarios() {
    using S = Step;
    // The place of the first press decides who owns everything up to the release. A content press
    // keeps reporting over the bar, with negative y, and even over the gadget. A press on the
    // gadget changes its look only on crossing its edge, so moving from 40 to 41 adds no
    // closeLook, and CloseRequest follows only a release on it. After StartMove the route holds no
    // press, so the next left press starts a move again without a release in between.
    return {
        {"a click on the content, in content coordinates",
         kBar,
         {{S::Enter, 30, 50, 0, {reported(Kind::MouseMove, 30, 30)}},
          {S::Press, 0, 0, BTN_LEFT, {reported(Kind::MouseDown, 30, 30, 1)}},
          {S::Release, 0, 0, BTN_LEFT, {reported(Kind::MouseUp, 30, 30, 1)}}}},
        {"without our bar nothing moves",
         kFramed,
         {{S::Enter, 30, 0, 0, {reported(Kind::MouseMove, 30, 0)}},
          {S::Press, 0, 0, BTN_RIGHT, {reported(Kind::MouseDown, 30, 0, 3)}},
          {S::Release, 0, 0, BTN_RIGHT, {reported(Kind::MouseUp, 30, 0, 3)}}}},
        {"a press on the content dragged over the bar ends there as the content's",
         kBar,
         {{S::Enter, 30, 50, 0, {reported(Kind::MouseMove, 30, 30)}},
          {S::Press, 0, 0, BTN_LEFT, {reported(Kind::MouseDown, 30, 30, 1)}},
          {S::Motion, 30, 5, 0, {reported(Kind::MouseMove, 30, -15)}},
          {S::Motion, kGadgetX, kGadgetY, 0, {reported(Kind::MouseMove, kGadgetX, kGadgetY - 20)}},
          {S::Release, 0, 0, BTN_LEFT, {reported(Kind::MouseUp, kGadgetX, kGadgetY - 20, 1)}}}},
        {"a second button during a content press is reported too",
         kBar,
         {{S::Enter, 30, 50, 0, {reported(Kind::MouseMove, 30, 30)}},
          {S::Press, 0, 0, BTN_LEFT, {reported(Kind::MouseDown, 30, 30, 1)}},
          {S::Press, 0, 0, BTN_RIGHT, {reported(Kind::MouseDown, 30, 30, 3)}},
          {S::Release, 0, 0, BTN_LEFT, {reported(Kind::MouseUp, 30, 30, 1)}},
          {S::Release, 0, 0, BTN_RIGHT, {reported(Kind::MouseUp, 30, 30, 3)}}}},
        {"a left press on the bar moves the window; its release is the compositor's",
         kBar,
         {{S::Enter, 40, 5, 0, {reported(Kind::MouseMove, 40, -15)}},
          {S::Press, 0, 0, BTN_LEFT, {kMove}},
          {S::Release, 0, 0, BTN_LEFT, {}},
          {S::Press, 0, 0, BTN_LEFT, {kMove}}}},
        {"other buttons on the bar do nothing, and a left press meanwhile does not move",
         kBar,
         {{S::Enter, 40, 5, 0, {reported(Kind::MouseMove, 40, -15)}},
          {S::Press, 0, 0, BTN_RIGHT, {}},
          {S::Press, 0, 0, BTN_LEFT, {}},
          {S::Release, 0, 0, BTN_LEFT, {}},
          {S::Release, 0, 0, BTN_RIGHT, {}}}},
        {"the close gadget: pressed and released on it",
         kBar,
         {{S::Enter, kGadgetX, kGadgetY, 0, {reported(Kind::MouseMove, kGadgetX, kGadgetY - 20)}},
          {S::Press, 0, 0, BTN_LEFT, {closeLook(true)}},
          {S::Release, 0, 0, BTN_LEFT, {closeLook(false), reported(Kind::CloseRequest)}}}},
        {"the close gadget: left before the release, back again, released on it",
         kBar,
         {{S::Enter, kGadgetX, kGadgetY, 0, {reported(Kind::MouseMove, kGadgetX, kGadgetY - 20)}},
          {S::Press, 0, 0, BTN_LEFT, {closeLook(true)}},
          {S::Motion, 40, 5, 0, {reported(Kind::MouseMove, 40, -15), closeLook(false)}},
          {S::Motion, 41, 5, 0, {reported(Kind::MouseMove, 41, -15)}},
          {S::Motion,
           kGadgetX,
           kGadgetY,
           0,
           {reported(Kind::MouseMove, kGadgetX, kGadgetY - 20), closeLook(true)}},
          {S::Release, 0, 0, BTN_LEFT, {closeLook(false), reported(Kind::CloseRequest)}}}},
        {"the close gadget: released elsewhere asks nothing",
         kBar,
         {{S::Enter, kGadgetX, kGadgetY, 0, {reported(Kind::MouseMove, kGadgetX, kGadgetY - 20)}},
          {S::Press, 0, 0, BTN_LEFT, {closeLook(true)}},
          {S::Motion, 30, 60, 0, {reported(Kind::MouseMove, 30, 40), closeLook(false)}},
          {S::Release, 0, 0, BTN_LEFT, {}}}},
        {"the close gadget: the right button does nothing",
         kBar,
         {{S::Enter, kGadgetX, kGadgetY, 0, {reported(Kind::MouseMove, kGadgetX, kGadgetY - 20)}},
          {S::Press, 0, 0, BTN_RIGHT, {}},
          {S::Release, 0, 0, BTN_RIGHT, {}}}},
        {"the close gadget: the pointer taken away raises it again",
         kBar,
         {{S::Enter, kGadgetX, kGadgetY, 0, {reported(Kind::MouseMove, kGadgetX, kGadgetY - 20)}},
          {S::Press, 0, 0, BTN_LEFT, {closeLook(true)}},
          {S::Leave, 0, 0, 0, {closeLook(false)}},
          {S::Release, 0, 0, BTN_LEFT, {}}}},
        {"leaving during a content press loses the pointer; the late release is not reported",
         kBar,
         {{S::Enter, 30, 50, 0, {reported(Kind::MouseMove, 30, 30)}},
          {S::Press, 0, 0, BTN_LEFT, {reported(Kind::MouseDown, 30, 30, 1)}},
          {S::Leave, 0, 0, 0, {reported(Kind::PointerLost)}},
          {S::Release, 0, 0, BTN_LEFT, {}},
          {S::Motion, 31, 50, 0, {}}}},
        {"leaving without a press is no news",
         kBar,
         {{S::Enter, 30, 50, 0, {reported(Kind::MouseMove, 30, 30)}},
          {S::Leave, 0, 0, 0, {}},
          {S::Press, 0, 0, BTN_LEFT, {}}}},
        {"a release whose press came before the pointer entered is not reported",
         kBar,
         {{S::Enter, 30, 50, 0, {reported(Kind::MouseMove, 30, 30)}},
          {S::Release, 0, 0, BTN_LEFT, {}},
          {S::Press, 0, 0, BTN_LEFT, {reported(Kind::MouseDown, 30, 30, 1)}}}},
    };
}

// The window is passed on entering only; the route remembers it for the calls that follow.
Actions run(PointerRoute& route, const TitleBar& bar, const Step& s) {
    switch (s.call) {
    case Step::Enter: return route.enter(kWindow, bar, s.x, s.y);
    case Step::Leave: return route.leave();
    case Step::Motion: return route.motion(bar, s.x, s.y);
    case Step::Press: return route.button(bar, s.button, true);
    case Step::Release: return route.button(bar, s.button, false);
    }
    // Reached only if call holds none of the listed values; each case above returns.
    return {};
}

TEST(WaylandPointer, RoutesPressesBetweenContentAndBar) {
    for (const Scenario& scenario : scenarios()) {
        // A new route for each scenario, since some end with a button still down, and that press
        // would change the next one's results.
        PointerRoute route;
        for (size_t i = 0; i < scenario.steps.size(); ++i)
            EXPECT_EQ(run(route, scenario.bar, scenario.steps[i]), scenario.steps[i].expected)
                << scenario.name << ", step " << i + 1;
    }
}

// A window closed under the pointer takes its press with it: nothing more is said about it.
TEST(WaylandPointer, ForgottenWindowGetsNoMoreNews) {
    PointerRoute route;
    route.enter(kWindow, kBar, 30, 50);
    route.button(kBar, BTN_LEFT, true);
    // Forgetting some other window must leave the pointer and its press alone.
    route.forget(kWindow + 1);
    EXPECT_EQ(route.window(), kWindow);
    route.forget(kWindow);
    EXPECT_EQ(route.window(), 0u);
    // With the content press still held, leave() would have reported PointerLost, and the release
    // below a MouseUp.
    EXPECT_EQ(route.leave(), Actions{});
    EXPECT_EQ(route.button(kBar, BTN_LEFT, false), Actions{});
    EXPECT_EQ(route.motion(kBar, 1, 1), Actions{});
}

}  // namespace
