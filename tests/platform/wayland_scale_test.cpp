// Tests of the fractional scale arithmetic on Wayland: buffer pixels of surface sizes and back,
// and damage in surface units.
#include "platform/backend/wayland_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The main window is 624 × 456 points, Game Completed 350 × 25, About 300 × 100 or so.
TEST(WaylandScale, BufferPixelsOfASurfaceRoundHalfAwayFromZero) {
    struct Case {
        int units, scale, pixels;
    };
    const std::vector<Case> cases{
        {624, 120, 624}, {456, 120, 456},  {624, 180, 936},     {456, 180, 684},
        {624, 150, 780}, {456, 150, 570},  {624, 240, 1248},    {25, 180, 38},  // 37.5 rounds up
        {25, 150, 31},                                                          // 31.25
        {7, 210, 12},                                                           // 12.25
        {1, 180, 2},     {1, 140, 1},      {-1, 180, -2},                       // away from zero both ways
        {0, 180, 0},     {456, 315, 1197}, {16384, 480, 65536},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bufferPixels(c.units, c.scale), c.pixels) << c.units << " units at " << c.scale;
}

// Every size the toolkit draws at a scale comes back as the surface size it was drawn for, at
// every scale from 1 to 4 in steps of 1/120: min = max size and the viewport agree with the buffer.
TEST(WaylandScale, SurfaceUnitsGiveBackTheSizeABufferWasDrawnFor) {
    for (int scale = 120; scale <= 480; ++scale)
        for (int units : {1, 25, 38, 100, 350, 456, 624, 1000, 4096}) {
            const int pixels = bufferPixels(units, scale);
            ASSERT_EQ(surfaceUnits(pixels, scale), units) << units << " units at " << scale;
        }
    EXPECT_EQ(surfaceUnits(936, 180), 624);
    EXPECT_EQ(surfaceUnits(684, 180), 456);
    EXPECT_EQ(surfaceUnits(0, 180), 0);
}

TEST(WaylandScale, DamageInSurfaceUnitsCoversEveryPixel) {
    struct Case {
        Rect pixels;
        int scale;
        Rect units;
    };
    const std::vector<Case> cases{
        {{0, 0, 936, 684}, 180, {0, 0, 624, 456}},
        {{1, 1, 1, 1}, 180, {0, 0, 2, 2}},  // pixel 1 spans 0.67 to 1.33
        {{3, 3, 3, 3}, 180, {2, 2, 2, 2}},  // pixels 3 to 6 span units 2 to 4 exactly
        {{10, 20, 30, 40}, 240, {5, 10, 15, 20}},
        {{11, 21, 1, 1}, 240, {5, 10, 1, 1}},  // as whole scales always rounded
        {{5, 5, 0, 3}, 180, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unitsCovering(c.pixels, c.scale), c.units)
            << c.pixels.x << "," << c.pixels.y << " " << c.pixels.w << "x" << c.pixels.h << " at " << c.scale;
    }
}

TEST(WaylandScale, PreferredScalesStayWithinOneToFour) {
    EXPECT_EQ(preferredScale(180), 180);
    EXPECT_EQ(preferredScale(120), 120);
    EXPECT_EQ(preferredScale(60), 120);
    EXPECT_EQ(preferredScale(0), 120);
    EXPECT_EQ(preferredScale(481), 480);
    EXPECT_EQ(preferredScale(0xffffffffu), 480);
}

}  // namespace
