// Tests of the page's pointer meaning: positions at a scale, DOM buttons, and presses routed
// between a window's content and our title bar, with the pointer captured by its canvas.
#include "platform/backend/page_events.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Feeds made-up pointer events to a PageRoute and compares the whole list of actions each one
// returns, so an extra or missing action fails as a wrong one does. The route carries the held
// press from one event to the next, which is why the steps of a scenario must run in order on the
// same route. Smaller tests pin the rounding of positions and the button numbers that the routing
// relies on. This printer lies outside the unnamed namespace so that GoogleTest finds it beside
// PageAction.
void PrintTo(const PageAction& a, std::ostream* out) {
    const DisplayEvent& e = a.event;
    *out << "action " << a.kind << " pressed " << a.pressed << " at " << a.x << "," << a.y << " kind "
         << e.kind << " window " << e.window << " at " << e.x << "," << e.y << " button " << e.button;
}

namespace {

using Kind = DisplayEvent::Kind;
using Actions = std::vector<PageAction>;

constexpr DisplayHandle kWindow = 3;
constexpr DisplayHandle kOther = 4;
// Width and height are in the window's own pixels, followed by the scale. The double bar therefore
// covers the same 200 x 20 CSS pixels as this one.
constexpr TitleBar kBar{200, 20, 1};
constexpr TitleBar kDoubleBar{400, 40, 2};
// One CSS pixel in the fixed-point form in which positions arrive; fractions of a pixel are
// written as parts of it.
constexpr int kOne = kPageFixedOne;

TEST(PagePointer, PositionsRoundDownAtTheScale) {
    struct Case {
        int fixed;
        int scale;
        int pixel;
    };
    // The scale is applied before the fraction is dropped: 12.75 at scale 2 is 25.5 and gives 25,
    // where rounding first would give 24. Rounding goes down and not towards zero, so -0.25 gives
    // -1; as 0 it would count as inside the window's left edge.
    const Case cases[] = {
        {12 * kOne, 1, 12},   {12 * kOne + kOne - 1, 1, 12},
        {kOne / 4, 1, 0},     {-kOne / 4, 1, -1},
        {-30 * kOne, 1, -30}, {12 * kOne + 3 * kOne / 4, 2, 25},
        {3 * kOne, 3, 9},     {kOne / 4, 2, 0},
        {-kOne / 4, 2, -1},   {kOne / 2, 4, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pagePixel(c.fixed, c.scale), c.pixel) << c.fixed << " at scale " << c.scale;
    EXPECT_EQ(pageCssPixel(7 * kOne + 200), 7);
    EXPECT_EQ(pageCssPixel(-1), -1);
}

// The DOM counts main, middle and right from 0, the toolkit from 1. Other buttons, and the -1 that
// the DOM sends when no button changed, give 0.
TEST(PagePointer, DomButtonsTakeTheToolkitsNumbers) {
    EXPECT_EQ(pageButton(0), 1);
    EXPECT_EQ(pageButton(1), 2);
    EXPECT_EQ(pageButton(2), 3);
    EXPECT_EQ(pageButton(3), 0);
    EXPECT_EQ(pageButton(4), 0);
    EXPECT_EQ(pageButton(-1), 0);
}

// Leaves the action's own kind at its default, which is the one that passes an event on to the
// toolkit.
PageAction reported(Kind kind, int x = 0, int y = 0, int button = 0, DisplayHandle window = kWindow) {
    PageAction a;
    a.event.kind = kind;
    a.event.window = window;
    a.event.x = x;
    a.event.y = y;
    a.event.button = button;
    return a;
}
PageAction closeLook(bool pressed) { return {PageAction::CloseLook, {}, pressed}; }
// A drag carries its position in the action itself, in page pixels, and leaves the event empty.
PageAction drag(PageAction::Kind kind, int x, int y) { return {kind, {}, false, x, y}; }

// One pointer event as the page's handlers record it (positions in whole CSS pixels; the page
// position is the window's plus 100, 50), and what must come of it.
struct Step {
    PagePointer::Kind kind;
    int x = 0;
    int y = 0;
    int button = 0;
    Actions expected;
    // This and the window come last with defaults, so that only steps with a second finger or
    // another window have to name them.
    int pointer = 1;
    DisplayHandle window = kWindow;
};

// The steps depend on each other: what a move or a release means follows from the press before it.
struct Scenario {
    std::string name;
    TitleBar bar;
    std::vector<Step> steps;
};

// Fills in both positions of an event: 40, 5 in the window becomes 140, 55 on the page, the place
// that the drag scenarios expect.
PagePointer input(const Step& s) {
    return {s.kind,     s.window,           s.pointer,         s.x * kOne,
            s.y * kOne, (100 + s.x) * kOne, (50 + s.y) * kOne, s.button};
}

// The close gadget's middle, in CSS pixels.
const int kGadgetX = kBar.closeGadget().x + kBar.closeGadget().w / 2;
// Usable as CSS pixels only because kBar has scale 1; a scenario with kDoubleBar would have to
// halve these.
const int kGadgetY = kBar.closeGadget().y + kBar.closeGadget().h / 2;

std::vector<Scenario> scenarios() {
    using P = PagePointer;
    // Content positions are scaled and then lose the bar's height: y 50 gives 50 - 20 = 30 at
    // scale 1 and 100 - 40 = 60 at scale 2. An empty list demands silence. Where a release on the
    // close gadget gives two actions, the gadget is raised first and the request to close follows.
    // A cancelled press on the content reports PointerLost, while one on the gadget only raises it
    // and asks for nothing.
    return {
        {"a click on the content, in content pixels",
         kBar,
         {{P::Down, 30, 50, 0, {reported(Kind::MouseDown, 30, 30, 1)}},
          {P::Up, 30, 50, 0, {reported(Kind::MouseUp, 30, 30, 1)}}}},
        {"at scale 2 a CSS pixel is two of the window's",
         kDoubleBar,
         {{P::Down, 30, 50, 0, {reported(Kind::MouseDown, 60, 60, 1)}},
          {P::Move, 31, 51, 0, {reported(Kind::MouseMove, 62, 62)}},
          {P::Up, 31, 51, 0, {reported(Kind::MouseUp, 62, 62, 1)}}}},
        {"moves without a press are not reported",
         kBar,
         {{P::Move, 30, 50, 0, {}}, {P::Up, 30, 50, 0, {}}, {P::Cancel, 30, 50, 0, {}}}},
        {"a captured press released outside the window is the content's, outside it",
         kBar,
         {{P::Down, 30, 50, 0, {reported(Kind::MouseDown, 30, 30, 1)}},
          {P::Move, -5, 300, 0, {reported(Kind::MouseMove, -5, 280)}},
          {P::Up, -5, 300, 0, {reported(Kind::MouseUp, -5, 280, 1)}}}},
        {"the right button on the content is reported as 3",
         kBar,
         {{P::Down, 30, 50, 2, {reported(Kind::MouseDown, 30, 30, 3)}},
          {P::Up, 30, 50, 2, {reported(Kind::MouseUp, 30, 30, 3)}}}},
        {"a second finger during a press is ignored, also its release",
         kBar,
         {{P::Down, 30, 50, 0, {reported(Kind::MouseDown, 30, 30, 1)}},
          {P::Down, 60, 50, 0, {}, 2},
          {P::Move, 61, 50, 0, {}, 2},
          {P::Up, 61, 50, 0, {}, 2},
          {P::Up, 30, 50, 0, {reported(Kind::MouseUp, 30, 30, 1)}}}},
        {"a press that the browser takes away is lost, and its late release is nothing",
         kBar,
         {{P::Down, 30, 50, 0, {reported(Kind::MouseDown, 30, 30, 1)}},
          {P::Cancel, 30, 50, 0, {reported(Kind::PointerLost)}},
          {P::Up, 30, 50, 0, {}}}},
        {"the bar taken with the main button drags, in page pixels",
         kBar,
         {{P::Down, 40, 5, 0, {drag(PageAction::StartDrag, 140, 55)}},
          {P::Move, 60, 25, 0, {drag(PageAction::DragTo, 160, 75)}},
          {P::Up, 60, 25, 0, {}},
          {P::Move, 70, 25, 0, {}}}},
        {"other buttons on the bar do nothing",
         kBar,
         {{P::Down, 40, 5, 2, {}}, {P::Move, 60, 25, 2, {}}, {P::Up, 60, 25, 2, {}}}},
        {"the close gadget pressed and released on it asks to close",
         kBar,
         {{P::Down, kGadgetX, kGadgetY, 0, {closeLook(true)}},
          {P::Up, kGadgetX, kGadgetY, 0, {closeLook(false), reported(Kind::CloseRequest)}}}},
        {"the close gadget: left, back again, released on it",
         kBar,
         {{P::Down, kGadgetX, kGadgetY, 0, {closeLook(true)}},
          {P::Move, 40, 5, 0, {closeLook(false)}},
          {P::Move, 41, 5, 0, {}},
          {P::Move, kGadgetX, kGadgetY, 0, {closeLook(true)}},
          {P::Up, kGadgetX, kGadgetY, 0, {closeLook(false), reported(Kind::CloseRequest)}}}},
        {"the close gadget released elsewhere asks nothing",
         kBar,
         {{P::Down, kGadgetX, kGadgetY, 0, {closeLook(true)}},
          {P::Move, 30, 60, 0, {closeLook(false)}},
          {P::Up, 30, 60, 0, {}}}},
        {"the close gadget pressed when the browser takes the pointer is raised again",
         kBar,
         {{P::Down, kGadgetX, kGadgetY, 0, {closeLook(true)}},
          {P::Cancel, kGadgetX, kGadgetY, 0, {closeLook(false)}},
          {P::Up, kGadgetX, kGadgetY, 0, {}}}},
        {"another window's events during a press are not this press's",
         kBar,
         {{P::Down, 30, 50, 0, {reported(Kind::MouseDown, 30, 30, 1)}},
          {P::Up, 30, 50, 0, {}, 1, kOther},
          {P::Up, 30, 50, 0, {reported(Kind::MouseUp, 30, 30, 1)}},
          {P::Down, 30, 50, 0, {reported(Kind::MouseDown, 30, 30, 1, kOther)}, 1, kOther}}},
    };
}

TEST(PagePointer, RoutesPressesBetweenContentAndBar) {
    for (const Scenario& scenario : scenarios()) {
        // A fresh route for each scenario, since one may end with a press still held, as the last
        // one does.
        PageRoute route;
        for (size_t i = 0; i < scenario.steps.size(); ++i)
            EXPECT_EQ(route.handle(input(scenario.steps[i]), scenario.bar), scenario.steps[i].expected)
                << scenario.name << ", step " << i + 1;
    }
}

// A window closed under the pointer takes its press with it; the next press starts afresh.
TEST(PagePointer, ForgottenWindowGetsNoMoreNews) {
    PageRoute route;
    route.handle(input({PagePointer::Down, 30, 50, 0, {}}), kBar);
    EXPECT_TRUE(route.holding());
    // Forgetting a window that does not hold the press must leave the press alone.
    route.forget(kOther);
    EXPECT_TRUE(route.holding());
    route.forget(kWindow);
    EXPECT_FALSE(route.holding());
    // The finger is still down when its window goes, so its release arrives late and must come to
    // nothing.
    EXPECT_EQ(route.handle(input({PagePointer::Up, 30, 50, 0, {}}), kBar), Actions{});
    // Pointer 2 is taken at once, which shows that the forgotten press no longer shuts out other
    // pointers as a held one does.
    EXPECT_EQ(route.handle(input({PagePointer::Down, 30, 50, 0, {}, 2}), kBar),
              Actions{reported(Kind::MouseDown, 30, 30, 1)});
}

}  // namespace
