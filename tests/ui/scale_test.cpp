// The game at 1, 2 and 3 pixels per point: sizes, pictures, text and clicks on the display in memory.
#include "ui/driver.h"

#include "game/board.h"
#include "platform/draw/font.h"
#include "platform/testing/testing.h"
#include "ui/handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

namespace {

// The rows of the area that hold dark ink (text is drawn black on grey).
int inkRows(const Canvas& shown, Rect area) {
    int rows = 0;
    for (int y = area.y; y < area.y + area.h; ++y) {
        bool ink = false;
        for (int x = area.x; x < area.x + area.w && !ink; ++x) ink = (shown.at(x, y) & 0xff) < 0x60;
        rows += ink;
    }
    return rows;
}

// Where, modulo the scale, colours change along the rows of the area. A picture enlarged from
// scale 1 changes colour only at one phase; text rendered at the scale changes at all of them.
std::set<int> changePhases(const Canvas& shown, Rect area, int scale) {
    std::set<int> phases;
    for (int y = area.y; y < area.y + area.h; ++y)
        for (int x = area.x + 1; x < area.x + area.w; ++x)
            if (shown.at(x, y) != shown.at(x - 1, y)) phases.insert(x % scale);
    return phases;
}

class Scaled : public AtScale {};

TEST_P(Scaled, TheWindowsAreTheScaleTimesTheirSizeInPoints) {
    const int s = GetParam();
    runProgram({check([s] {
                    // The layout is in points and does not change with the scale.
                    EXPECT_EQ(testGadgetBox(rootGroup), (Rect{0, 0, 624, 456}));
                    const Canvas shown = testWindowPixels(mainWindowObject);
                    EXPECT_EQ(shown.width, 624 * s);
                    EXPECT_EQ(shown.height, 456 * s);
                    EXPECT_EQ(testWindowScale(mainWindowObject), s * kScaleUnit);
                }),
                click(&gadgets[GAD_ABOUT]), check([s] {
                    ASSERT_TRUE(testWindowOpen(aboutWindowObject));
                    const Rect box = testGadgetBox(aboutGroup);
                    const Canvas shown = testWindowPixels(aboutWindowObject);
                    EXPECT_EQ(shown.width, box.w * s);
                    EXPECT_EQ(shown.height, box.h * s);
                })});
}

TEST_P(Scaled, EachPixelOfAPictureBecomesABlockOfScaleByScale) {
    runProgram({check([] {
                    EXPECT_TRUE(gadgetShowsPicture(cells[0][1], pictures[IMG_EMPTY]));
                    EXPECT_TRUE(gadgetShowsPicture(cells[12][15], pictures[IMG_EMPTY]));
                }),
                clickCell(4, 9),
                check([] { EXPECT_TRUE(gadgetShowsPicture(cells[4][9], pictures[IMG_X])); })});
}

TEST_P(Scaled, TextIsRenderedAtTheScaleNotEnlarged) {
    const int s = GetParam();
    runProgram({check([s] {
        const Canvas shown = testWindowPixels(mainWindowObject);
        const Rect label = scaled(testGadgetBox(gadgets[GAD_NEW_GAME]), s * kScaleUnit);
        // About s times as tall as at scale 1 (hinting may move an edge by a pixel or so).
        const TextImage one = renderText("New Game", kScaleUnit);
        int oneRows = 0;
        for (int y = 0; y < one.height; ++y) {
            bool ink = false;
            for (int x = 0; x < one.width && !ink; ++x) ink = one.coverage[y * one.width + x] > 0x9f;
            oneRows += ink;
        }
        ASSERT_GT(oneRows, 5);
        // The bevel's dark edge is left out: only the inside of the button.
        const Rect inside{label.x + 2 * s, label.y + 2 * s, label.w - 4 * s, label.h - 4 * s};
        EXPECT_NEAR(inkRows(shown, inside), oneRows * s, s + 1);
        EXPECT_EQ(changePhases(shown, inside, s).size(), static_cast<size_t>(s)) << "enlarged text";
    })});
}

// Pixels are divided back into points: a cell's last pixel is still the cell, its neighbour's
// first pixel is the neighbour.
TEST_P(Scaled, ClicksAtScaledCoordinatesLandOnTheRightCell) {
    const int s = GetParam();
    const auto clickPixel = [](int x, int y) {
        return check([x, y] {
            testPress(mainWindowObject, x, y);
            testRelease(mainWindowObject, x, y);
        });
    };
    runProgram({check([] {}), check([&] {
                    const Rect cell = scaled(testGadgetBox(cells[2][3]), s * kScaleUnit);
                    clickPixel(cell.x + cell.w - 1, cell.y + cell.h - 1)();
                }),
                check([&] {
                    EXPECT_EQ(testGadgetImage(cells[2][3]), pictures[IMG_X]);
                    const Rect next = scaled(testGadgetBox(cells[2][4]), s * kScaleUnit);
                    clickPixel(next.x, next.y)();
                }),
                check([&] {
                    EXPECT_EQ(testGadgetImage(cells[2][4]), pictures[IMG_O]);
                    // The far ends of the pixel range are divided back without overflow and hit
                    // nothing.
                    clickPixel(INT_MIN, INT_MIN)();
                    clickPixel(INT_MAX, INT_MAX)();
                    clickPixel(INT_MIN, INT_MAX)();
                }),
                check([] {
                    EXPECT_EQ(Board[3][2], 2);
                    EXPECT_EQ(Board[4][2], 1);
                    EXPECT_EQ(std::count(&Board[0][0], &Board[0][0] + sizeof Board / sizeof Board[0][0], 0),
                              static_cast<long>(sizeof Board / sizeof Board[0][0]) - 2);
                })});
}

INSTANTIATE_TEST_SUITE_P(Ui, Scaled, ::testing::Values(1, 2, 3), scaleName);

// The window moved to a screen of another scale: it is laid out again, drawn whole at the new
// scale and presented once, and input follows the new scale.
TEST(Rescale, TheWindowIsDrawnAgainAtTheNewScale) {
    static uint64_t before = 0;
    runProgram({check([] {
                    before = testWindowPresentCount(mainWindowObject);
                    testRescale(mainWindowObject, 2 * kScaleUnit);
                }),
                check([] {
                    EXPECT_EQ(testWindowPresentCount(mainWindowObject) - before, 1u);
                    EXPECT_EQ(testWindowScale(mainWindowObject), 2 * kScaleUnit);
                    EXPECT_EQ(testWindowPixels(mainWindowObject).width, 624 * 2);
                    EXPECT_TRUE(gadgetShowsPicture(cells[12][15], pictures[IMG_EMPTY]));
                    EXPECT_TRUE(gadgetShowsPicture(cells[0][1], pictures[IMG_EMPTY]));
                }),
                clickCell(12, 15), check([] {
                    EXPECT_TRUE(gadgetShowsPicture(cells[12][15], pictures[IMG_X]));
                    testRescale(mainWindowObject, 9 * kScaleUnit);  // no such scale: nothing changes
                    testRescale(mainWindowObject, 0);
                    testRescale(mainWindowObject, kScaleUnit - 1);
                    EXPECT_EQ(testWindowScale(mainWindowObject), 2 * kScaleUnit);
                })});
}

// A scale at which the window would not fit on the screen gives way to the largest that fits,
// in 120ths; dialogs take their main window's scale.
TEST(Rescale, AWindowTooLargeForTheScreenTakesTheLargestScaleThatFits) {
    struct Case {
        int wished, screenWidth, screenHeight, expected;
    };
    for (const Case c : {Case{480, 1920, 1080, 284}, Case{480, 3840, 2160, 480}, Case{360, 1280, 800, 210},
                         Case{240, 600, 400, 120}, Case{240, 1248, 912, 240}}) {
        testSetScale(c.wished, c.screenWidth, c.screenHeight);
        runProgram({check([c] {
                        EXPECT_EQ(testWindowScale(mainWindowObject), c.expected) << c.screenWidth;
                        const Canvas shown = testWindowPixels(mainWindowObject);
                        if (c.expected > kScaleUnit) {
                            EXPECT_LE(shown.width, c.screenWidth);
                            EXPECT_LE(shown.height, c.screenHeight);
                        }
                    }),
                    click(&gadgets[GAD_ABOUT]),
                    check([c] { EXPECT_EQ(testWindowScale(aboutWindowObject), c.expected); })});
    }
    testSetScale(kScaleUnit);
}

}  // namespace
