// Choosing a window's scale: environment values, X resources' Xft.dpi, and fitting on the screen.
#include "platform/backend/scale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(Scale, VariablesGiveAWholeNumberAboveZeroCappedAtFour) {
    struct Case {
        const char* value;
        std::optional<int> expected;
    };
    for (const Case& c :
         {Case{"1", 1}, Case{"2", 2}, Case{"4", 4}, Case{"5", 4}, Case{"99999999999999999999", 4},
          Case{"02", 2}, Case{nullptr, std::nullopt}, Case{"", std::nullopt}, Case{"abc", std::nullopt},
          Case{"1.5", std::nullopt}, Case{"2x", std::nullopt}, Case{" 2", std::nullopt},
          Case{"0", std::nullopt}, Case{"-1", std::nullopt}, Case{"-99999999999999999999", std::nullopt}})
        EXPECT_EQ(scaleFromVariable(c.value),
                  c.expected ? std::optional(*c.expected * kScaleUnit) : std::nullopt)
            << (c.value ? c.value : "(unset)");
}

TEST(Scale, XftDpiIsDividedBy96AndRoundedHalvesUp) {
    struct Case {
        std::string resources;
        int expected;
    };
    for (const Case& c :
         {Case{"Xft.dpi:\t192\n", 2}, Case{"Xft.dpi: 96", 1}, Case{"Xft.dpi:\t144\n", 2},
          Case{"Xft.dpi:\t143\n", 1}, Case{"Xft.dpi:\t288\n", 3}, Case{"Xft.dpi:\t240\n", 3},
          Case{"Xft.dpi:\t1000\n", 4}, Case{"Xft.dpi:\t191.5\n", 2}, Case{"Xft.dpi:\t48\n", 1},
          // Among other resources, in any place.
          Case{"Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
          // Bad or missing values mean scale 1.
          Case{"", 1}, Case{"Xft.antialias:\t1\n", 1}, Case{"Xft.dpi:\t\n", 1}, Case{"Xft.dpi:\tlarge\n", 1},
          Case{"Xft.dpi:\t192dpi\n", 1}, Case{"Xft.dpi:\t0\n", 1}, Case{"Xft.dpi:\t-192\n", 1},
          Case{"Xft.dpi:\t0.5\n", 1}, Case{"Xft.dpi:\tnan\n", 1}, Case{"Xft.dpi:\tinf\n", 1},
          // Only the resource of that exact name.
          Case{"Xft.dpiExtra:\t192\n", 1}, Case{"MyXft.dpi:\t192\n", 1}})
        EXPECT_EQ(scaleFromXftDpi(c.resources), c.expected * kScaleUnit) << c.resources;
}

TEST(Scale, X11TakesPellmarkScaleThenGdkScaleThenXftDpi) {
    const std::string dpi192 = "Xft.dpi:\t192\n";
    EXPECT_EQ(chooseX11Scale("3", "2", dpi192), 3 * kScaleUnit);
    EXPECT_EQ(chooseX11Scale(nullptr, "3", dpi192), 3 * kScaleUnit);
    EXPECT_EQ(chooseX11Scale(nullptr, nullptr, dpi192), 2 * kScaleUnit);
    EXPECT_EQ(chooseX11Scale(nullptr, nullptr, ""), 1 * kScaleUnit);
    // A value that is no scale is passed over for the next source.
    EXPECT_EQ(chooseX11Scale("abc", "3", dpi192), 3 * kScaleUnit);
    EXPECT_EQ(chooseX11Scale("1.5", "", dpi192), 2 * kScaleUnit);
    EXPECT_EQ(chooseX11Scale("0", "-1", "Xft.dpi:\tx\n"), 1 * kScaleUnit);
    EXPECT_EQ(chooseX11Scale("9", nullptr, ""), 4 * kScaleUnit);
}

TEST(Scale, TheLargestScaleThatFitsOnTheScreen) {
    struct Case {
        int wished, width, height, screenWidth, screenHeight, expected;
    };
    for (const Case& c :
         {Case{2, 624, 456, 3840, 2160, 2}, Case{4, 624, 456, 3840, 2160, 4},
          Case{4, 624, 456, 1920, 1080, 2}, Case{3, 624, 456, 1872, 1368, 3},
          Case{3, 624, 456, 1871, 1368, 2}, Case{2, 624, 456, 1024, 768, 1}, Case{2, 624, 456, 600, 400, 1},
          Case{3, 624, 456, 0, 0, 3}, Case{7, 10, 10, 0, 0, 4}, Case{0, 10, 10, 100, 100, 1}})
        EXPECT_EQ(fitScale(c.wished * kScaleUnit, c.width, c.height, c.screenWidth, c.screenHeight),
                  c.expected * kScaleUnit)
            << c.wished << " on " << c.screenWidth << "x" << c.screenHeight;
}

// Two monitors side by side and a third, primary one further right, with a gap before it.
TEST(Placement, ANewWindowGoesOnThePointersMonitorElseThePrimary) {
    const MonitorArea monitors[] = {
        {{0, 0, 1280, 1024}, false}, {{1280, 0, 1280, 1024}, false}, {{2700, 0, 1000, 800}, true}};
    const Rect screen{0, 0, 3700, 1024};
    struct Case {
        std::optional<std::pair<int, int>> pointer;
        Rect expected;
    };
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
    EXPECT_EQ(centredIn({1280, 0, 1280, 1024}, 624, 456), (std::pair{1280 + 328, 284}));
    EXPECT_EQ(centredIn({1280, 100, 500, 300}, 624, 456), (std::pair{1280, 100}));
    EXPECT_EQ(centredIn({0, 0, 625, 457}, 624, 456), (std::pair{0, 0}));
}

}  // namespace
