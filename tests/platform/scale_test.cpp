// Choosing a window's scale: environment values, X resources' Xft.dpi, and fitting on the screen.
#include "platform/backend/scale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Checks the way from a user's settings to a window's scale, counted in 120ths of a pixel per
// point, so that 120 is one pixel and 480 the upper bound. The parsers for variables give no value
// for bad text, which lets chooseX11Scale go on to its next source; the one for Xft.dpi ends that
// chain and gives 120 instead. fitScale then lowers a wished scale until the window fits on the
// screen. The placement tests pick a monitor and centre the window on it.
TEST(Scale, VariablesGiveAWholeNumberAboveZeroCappedAtFour) {
    struct Case {
        const char* value;
        std::optional<int> expected;
    };
    // Expected values are whole scales, multiplied by kScaleUnit below. The twenty nines do not
    // fit in 64 bits and must still count as a large number, capped at 4, not as bad text. Signs,
    // spaces and trailing letters void the whole value.
    for (const Case& c :
         {Case{"1", 1}, Case{"2", 2}, Case{"4", 4}, Case{"5", 4}, Case{"99999999999999999999", 4},
          Case{"02", 2}, Case{nullptr, std::nullopt}, Case{"", std::nullopt}, Case{"abc", std::nullopt},
          Case{"1.5", std::nullopt}, Case{"2x", std::nullopt}, Case{" 2", std::nullopt},
          Case{"0", std::nullopt}, Case{"-1", std::nullopt}, Case{"-99999999999999999999", std::nullopt}})
        EXPECT_EQ(scaleFromVariable(c.value),
                  c.expected ? std::optional(*c.expected * kScaleUnit) : std::nullopt)
            << (c.value ? c.value : "(unset)");
}

// PELLMARK_SCALE takes decimals, to the nearest 120th, within the same bounds.
TEST(Scale, ADecimalVariableGivesAScaleIn120ths) {
    struct Case {
        const char* value;
        std::optional<int> expected;
    };
    // 1.004 x 120 = 120.48 gives 120, and 1.0042 x 120 = 120.504 gives 121. The lower bound is
    // tested on the value before it is rounded: 0.9999 would round to 120 but is refused. A point
    // needs digits on both sides, and a number too long for an integer still gives the cap.
    for (const Case& c : {Case{"1", 120},
                          Case{"1.25", 150},
                          Case{"1.5", 180},
                          Case{"2.625", 315},
                          Case{"2", 240},
                          Case{"3.999", 480},
                          Case{"1.3", 156},
                          Case{"1.004", 120},
                          Case{"1.0042", 121},
                          Case{"1.00000000000000000001", 120},
                          Case{"4.5", 480},
                          Case{"99999999999999999999.5", 480},
                          Case{"02.50", 300},
                          Case{nullptr, std::nullopt},
                          Case{"", std::nullopt},
                          Case{"abc", std::nullopt},
                          Case{"1,5", std::nullopt},
                          Case{".5", std::nullopt},
                          Case{"1.", std::nullopt},
                          Case{"1.5x", std::nullopt},
                          Case{" 1.5", std::nullopt},
                          Case{"0.5", std::nullopt},
                          Case{"0.9999", std::nullopt},
                          Case{"0", std::nullopt},
                          Case{"-1.5", std::nullopt},
                          Case{"1e0", std::nullopt}})
        EXPECT_EQ(scaleFromDecimal(c.value), c.expected) << (c.value ? c.value : "(unset)");
}

TEST(Scale, XftDpiIsDividedBy96ToTheNearest120th) {
    struct Case {
        std::string resources;
        int expected;
    };
    // The scale is dpi x 120 / 96, so 143 gives 178.75 and then 179, and 191.5 gives 239.375 and
    // then 239. Results are held between 120 and 480: 48 dpi would be 60, 1000 dpi 1250. The words
    // nan and inf, which C's number parsing accepts, count as bad text, so inf gives 120 and not
    // the cap.
    for (const Case& c :
         {Case{"Xft.dpi:\t192\n", 240}, Case{"Xft.dpi: 96", 120}, Case{"Xft.dpi:\t120\n", 150},
          Case{"Xft.dpi:\t144\n", 180}, Case{"Xft.dpi:\t143\n", 179}, Case{"Xft.dpi:\t288\n", 360},
          Case{"Xft.dpi:\t240\n", 300}, Case{"Xft.dpi:\t1000\n", 480}, Case{"Xft.dpi:\t191.5\n", 239},
          Case{"Xft.dpi:\t48\n", 120}, Case{"Xft.dpi:\t100\n", 125},
          // Among other resources, in any place.
          Case{"Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 240},
          // Bad or missing values mean one pixel per point.
          Case{"", 120}, Case{"Xft.antialias:\t1\n", 120}, Case{"Xft.dpi:\t\n", 120},
          Case{"Xft.dpi:\tlarge\n", 120}, Case{"Xft.dpi:\t192dpi\n", 120}, Case{"Xft.dpi:\t0\n", 120},
          Case{"Xft.dpi:\t-192\n", 120}, Case{"Xft.dpi:\t0.5\n", 120}, Case{"Xft.dpi:\tnan\n", 120},
          Case{"Xft.dpi:\tinf\n", 120},
          // Only the resource of that exact name.
          Case{"Xft.dpiExtra:\t192\n", 120}, Case{"MyXft.dpi:\t192\n", 120}})
        EXPECT_EQ(scaleFromXftDpi(c.resources), c.expected) << c.resources;
}

TEST(Scale, X11TakesPellmarkScaleThenGdkScaleThenXftDpi) {
    const std::string dpi192 = "Xft.dpi:\t192\n";
    EXPECT_EQ(chooseX11Scale("3", "2", dpi192), 360);
    // Only the first variable takes decimals. The same 1.5 in second place, further down, is
    // passed over.
    EXPECT_EQ(chooseX11Scale("1.5", "2", dpi192), 180);
    EXPECT_EQ(chooseX11Scale(nullptr, "3", dpi192), 360);
    EXPECT_EQ(chooseX11Scale(nullptr, nullptr, dpi192), 240);
    EXPECT_EQ(chooseX11Scale(nullptr, nullptr, "Xft.dpi:\t144\n"), 180);
    EXPECT_EQ(chooseX11Scale(nullptr, nullptr, ""), 120);
    // A value that is no scale is passed over for the next source; GDK_SCALE stays whole.
    EXPECT_EQ(chooseX11Scale("abc", "3", dpi192), 360);
    // Neither variable holds a usable scale, the first for its comma and the second for its
    // fraction, so 192 dpi decides.
    EXPECT_EQ(chooseX11Scale("1,5", "1.5", dpi192), 240);
    EXPECT_EQ(chooseX11Scale("0", "-1", "Xft.dpi:\tx\n"), 120);
    // A value above the bound is still a valid choice: it is capped and not passed over.
    EXPECT_EQ(chooseX11Scale("9", nullptr, ""), 480);
}

TEST(Scale, TheLargestScaleThatFitsOnTheScreenIn120ths) {
    struct Case {
        int wished, width, height, screenWidth, screenHeight, expected;
    };
    // On 1366 x 768 a wish of 240 becomes 202, where 456 points are 768 pixels high; 203 would
    // make them 771. A screen size of 0 sets no limit, so only the cap of 480 holds. On 600 x 400
    // even scale 120 is too large, yet the result goes no lower. A window of no size keeps its
    // wish.
    for (const Case& c :
         {Case{240, 624, 456, 3840, 2160, 240}, Case{480, 624, 456, 3840, 2160, 480},
          // 1477 x 1079 on 1920 x 1080; 1.5 on a 1366 x 768 laptop.
          Case{480, 624, 456, 1920, 1080, 284}, Case{180, 624, 456, 1366, 768, 180},
          Case{240, 624, 456, 1366, 768, 202}, Case{360, 624, 456, 1872, 1368, 360},
          Case{360, 624, 456, 1871, 1368, 359}, Case{240, 624, 456, 1024, 768, 197},
          Case{240, 624, 456, 600, 400, 120}, Case{360, 624, 456, 0, 0, 360}, Case{840, 10, 10, 0, 0, 480},
          Case{0, 10, 10, 100, 100, 120}, Case{480, 0, 0, 100, 100, 480}})
        EXPECT_EQ(fitScale(c.wished, c.width, c.height, c.screenWidth, c.screenHeight), c.expected)
            << c.wished << " on " << c.screenWidth << "x" << c.screenHeight;
    // What it gives fits, and a 120th more would not.
    for (int screen : {700, 768, 800, 1000, 1079}) {
        // The screen is wide enough for 624 points at 480, and at that scale the height would be
        // 1824, more than any of these screens. So it is the height that limits, not the wish, and
        // the check of one step more means something.
        const int scale = fitScale(480, 624, 456, 4000, screen);
        EXPECT_LE(pixelEdge(456, scale), screen);
        EXPECT_GT(pixelEdge(456, scale + 1), screen);
    }
}

// Two monitors side by side and a third, primary one further right, with a gap before it.
TEST(Placement, ANewWindowGoesOnThePointersMonitorElseThePrimary) {
    // The second monitor ends at 2560 and the third begins at 2700, so x = 2600 lies on none.
    const MonitorArea monitors[] = {
        {{0, 0, 1280, 1024}, false}, {{1280, 0, 1280, 1024}, false}, {{2700, 0, 1000, 800}, true}};
    const Rect screen{0, 0, 3700, 1024};
    struct Case {
        std::optional<std::pair<int, int>> pointer;
        Rect expected;
    };
    // A monitor's right and bottom edges are not part of it: x = 1279 is still on the first and x
    // = 1280 already on the second. A pointer between monitors counts like no pointer and gives
    // the primary.
    for (const Case& c :
         {Case{std::pair{300, 500}, monitors[0].area}, Case{std::pair{1280, 0}, monitors[1].area},
          Case{std::pair{1279, 1023}, monitors[0].area}, Case{std::pair{2600, 10}, monitors[2].area},
          Case{std::nullopt, monitors[2].area}})
        EXPECT_EQ(monitorFor(monitors, c.pointer, screen), c.expected)
            << (c.pointer ? std::to_string(c.pointer->first) : "no pointer");
    // Without a primary the first monitor stands in; without RandR the screen.
    EXPECT_EQ(monitorFor(std::span(monitors, 2), std::pair{5000, 5000}, screen), monitors[0].area);
    EXPECT_EQ(monitorFor({}, std::pair{300, 500}, screen), screen);
}

TEST(Placement, CentredOnTheAreaAndNeverLeftOrAboveIt) {
    // Half the room is added to the area's own corner: (1280 - 624) / 2 = 328 and (1024 - 456) / 2
    // = 284.
    EXPECT_EQ(centredIn({1280, 0, 1280, 1024}, 624, 456), (std::pair{1280 + 328, 284}));
    // The area is smaller than the window both ways, so the negative room is dropped and the
    // window starts at the area's corner, not the screen's.
    EXPECT_EQ(centredIn({1280, 100, 500, 300}, 624, 456), (std::pair{1280, 100}));
    // A single spare pixel halves to 0.
    EXPECT_EQ(centredIn({0, 0, 625, 457}, 624, 456), (std::pair{0, 0}));
}

}  // namespace
