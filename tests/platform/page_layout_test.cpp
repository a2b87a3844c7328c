// Tests of where the page puts its windows: centred, over their main window, dragged by the bar.
#include "platform/backend/page_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

// Runs tables of named cases through the page's placement functions, which take plain numbers and
// return a place or a scale, so no window has to be opened. Most placement cases share one view of
// 800 x 600. The scale tests work differently: they recompute the window's size with edge and
// barOf and check what fittedScale returns against that. This printer lies outside the unnamed
// namespace so that GoogleTest finds it beside PagePlace and prints a failing place as left,top.
void PrintTo(const PagePlace& p, std::ostream* out) { *out << p.left << "," << p.top; }

namespace {

constexpr PageView kView{800, 600};

TEST(PageLayout, MainWindowCentredInTheView) {
    struct Case {
        const char* name;
        PageView view;
        int width, height;
        PagePlace expected;
    };
    // Half the spare room goes on each side: (800 - 632) / 2 = 84 and (600 - 480) / 2 = 60. At 631
    // x 479 the room is 169 and 121, and halving drops the odd pixel. Negative room, as in 400 -
    // 632, must give 0, or the window's top left corner would lie outside the view.
    const Case cases[] = {
        {"smaller than the view", kView, 632, 480, {84, 60}},
        {"odd room rounds left and up", kView, 631, 479, {84, 60}},
        {"as large as the view", kView, 800, 600, {0, 0}},
        {"wider than the view starts at the left edge", {400, 600}, 632, 480, {0, 60}},
        {"taller than the view starts at the top", {800, 300}, 632, 480, {84, 0}},
        {"a view of nothing", {0, 0}, 632, 480, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(centredInView(c.view, c.width, c.height), c.expected) << c.name;
}

TEST(PageLayout, DialogCentredOverItsMainWindow) {
    struct Case {
        const char* name;
        PageBox parent;
        int width, height;
        PageView view;
        PagePlace expected;
    };
    // The dialog's centre is put on the parent's, then limited to the view: 84 + 632 / 2 - 200 / 2
    // = 300. With the parent at -500 the sum is -284, which becomes 0; with it at 700 the sum is
    // 916, which becomes 800 - 200 = 600.
    const Case cases[] = {
        {"inside", {84, 60, 632, 480}, 200, 100, kView, {300, 250}},
        {"a main window dragged to the left: the dialog stays in view",
         {-500, 60, 632, 480},
         200,
         100,
         kView,
         {0, 250}},
        {"a main window dragged down and right", {700, 550, 632, 480}, 200, 100, kView, {600, 500}},
        {"a dialog larger than the view starts at the corner", {84, 60, 632, 480}, 900, 700, kView, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(centredOver(c.parent, c.width, c.height, c.view), c.expected) << c.name;
}

TEST(PageLayout, DraggedWindowKeepsItsBarInReach) {
    struct Case {
        const char* name;
        PagePlace start;
        int dx, dy;
        PagePlace expected;
    };
    constexpr int kWidth = 200;
    // Left, right and bottom keep 32 pixels of the window inside the view, so the left may go down
    // to 32 - 200 = -168. The top has a stricter limit of 0, because the bar to drag by is at the
    // top.
    const Case cases[] = {
        {"follows the pointer", {100, 100}, 30, -20, {130, 80}},
        {"never above the page", {100, 100}, 0, -500, {100, 0}},
        {"keeps a grip inside on the left", {100, 100}, -1000, 0, {32 - kWidth, 100}},
        {"keeps a grip inside on the right", {100, 100}, 1000, 0, {800 - 32, 100}},
        {"keeps a grip inside at the bottom", {100, 100}, 0, 1000, {100, 600 - 32}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(draggedTo(c.start, c.dx, c.dy, kWidth, kView), c.expected) << c.name;
}

}  // namespace

namespace {

// A bar of 21 points at whole scales, as our bar is at 13 px text (2 × 3 points around a line
// of 15): 21 × the whole scale nearest to the window's.
int barOf(int scale) { return 21 * std::max(1, (scale + 60) / 120); }

// pixelEdge's rounding of a point edge, as the toolkit draws the window.
int edge(int points, int scale) { return (points * scale + 60) / 120; }

TEST(PageFit, TheLimitingSideDecidesAndTheNextStepWouldNotFit) {
    struct Case {
        const char* name;
        PageView view;  // device pixels
        int ratio;      // 120ths
        bool byWidth;   // the width limits, else the height
    };
    // Views are CSS sizes times the ratio, with fractions dropped: 412 x 2.625 = 1081.5 gives
    // 1081.
    const Case cases[] = {
        {"portrait phone 360 x 640 at 3", {1080, 1920}, 360, true},
        {"landscape phone 640 x 360 at 3", {1920, 1080}, 360, false},
        {"390 x 844 at 3", {1170, 2532}, 360, true},
        {"844 x 390 at 3", {2532, 1170}, 360, false},
        {"412 x 915 at 2.625", {1081, 2401}, 315, true},
        {"768 x 1024 at 2", {1536, 2048}, 240, true},
        {"1024 x 600 at 1", {1024, 600}, 120, false},
        {"1280 x 720 at 1.5", {1920, 1080}, 180, false},
        {"1280 x 720 at 2.25", {2880, 1620}, 270, false},
    };
    constexpr int kWidth = 625, kHeight = 456;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageFit fit{c.view, c.ratio};
        const int s = fittedScale(fit, kWidth, kHeight, barOf);
        // Eight CSS pixels on both sides, in device pixels: 16 x 360 / 120 = 48 at ratio 3.
        const int margin = 2 * 8 * c.ratio / 120;
        // On the portrait phone 1080 - 48 = 1032 pixels are free across. Scale 198 makes 625
        // points 1031 wide and fits; 199 makes them 1036 and does not.
        const auto fits = [&](int scale) {
            return edge(kWidth, scale) <= c.view.width - margin &&
                   edge(kHeight, scale) + barOf(scale) <= c.view.height - margin;
        };
        // Neither the edges nor the bar shrink as the scale grows, so these two checks together
        // prove that s is the largest scale that fits.
        EXPECT_TRUE(fits(s));
        EXPECT_FALSE(fits(s + 1));
        // The side that stops the next step is the one that limits.
        const bool widthStops = edge(kWidth, s + 1) > c.view.width - margin;
        EXPECT_EQ(widthStops, c.byWidth);
        EXPECT_LE(s, 2 * c.ratio);
    }
}

TEST(PageFit, GrowthIsCappedAndTooSmallAViewKeepsOnePixelPerPoint) {
    const auto bar = [](int scale) { return barOf(scale); };
    // The view has room for far more than 240 here, so it is the cap of twice the ratio that
    // decides.
    EXPECT_EQ(fittedScale({{3840, 2160}, 120}, 625, 456, bar), 240)
        << "a 4K screen at ratio 1: twice the size";
    EXPECT_EQ(fittedScale({{7680, 4320}, 240}, 625, 456, bar), 480)
        << "at ratio 2: four pixels per point at most";
    // The fourth field replaces the default cap: 3 x 120 = 360.
    EXPECT_EQ(fittedScale({{3840, 2160}, 120, 8, 3}, 625, 456, bar), 360) << "another cap";
    EXPECT_EQ(fittedScale({{320, 240}, 120}, 625, 456, bar), 120) << "smaller than the window at ratio 1";
    EXPECT_EQ(fittedScale({{0, 0}, 120}, 625, 456, bar), 120) << "no view";
    // A window without width would fit at any scale, so this must give the plain 120 and not the
    // cap of 240.
    EXPECT_EQ(fittedScale({{1000, 1000}, 120}, 0, 456, bar), 120) << "no window";
}

TEST(PageLayout, MovedInsideTheViewByTheLeastMove) {
    struct Case {
        const char* name;
        PagePlace at;
        int width, height;
        bool inside;
        PagePlace expected;
    };
    // Each axis is corrected by itself: 700 becomes 800 - 200 = 600 while the top stays at 100.
    // Where the window is larger than the view the limit is negative, 800 - 900, and the corner at
    // 0 wins. A place that counts as inside must come back unchanged.
    const Case cases[] = {
        {"inside stays", {100, 100}, 200, 100, true, {100, 100}},
        {"touching the edges is inside", {600, 500}, 200, 100, true, {600, 500}},
        {"past the right edge", {700, 100}, 200, 100, false, {600, 100}},
        {"past the bottom", {100, 560}, 200, 100, false, {100, 500}},
        {"left of and above the view", {-50, -20}, 200, 100, false, {0, 0}},
        {"larger than the view: its corner", {300, 300}, 900, 700, false, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(insideView(c.at, c.width, c.height, kView), c.inside) << c.name;
        EXPECT_EQ(keptInView(c.at, c.width, c.height, kView), c.expected) << c.name;
    }
}

TEST(PageLayout, AFingerOnTheBarsRightEndTakesTheCloseGadget) {
    // The reach starts at 1000 - 132 = 868, left of the gadget at 960. A gadget that starts
    // further left, at 800, is kept whole, and on a bar of 200 the reach stops at the middle, 100,
    // instead of 68, which leaves the left half for dragging.
    EXPECT_EQ(closeReachLeft(1000, 960, 132), 868) << "a finger's width from the right end";
    EXPECT_EQ(closeReachLeft(1000, 800, 132), 800) << "never less than the gadget";
    EXPECT_EQ(closeReachLeft(200, 180, 132), 100) << "at most the bar's right half";
}

}  // namespace
