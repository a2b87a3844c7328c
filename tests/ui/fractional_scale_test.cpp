// The game at scales from 1 to 4 in 120ths, whole and fractional, on the display in memory.
#include "ui/driver.h"

#include "game/board.h"
#include "platform/draw/draw.h"
#include "platform/draw/font.h"
#include "platform/testing/testing.h"
#include "ui/handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct ScaleCase {
    int units;  // 120ths of a pixel per point
    int width;  // the main window in pixels
    int height;
};

constexpr ScaleCase kScales[] = {{120, 624, 456},   {150, 780, 570},   {180, 936, 684},
                                 {210, 1092, 798},  {240, 1248, 912},  {270, 1404, 1026},
                                 {315, 1638, 1197}, {360, 1872, 1368}, {480, 2496, 1824}};

class Fractional : public ::testing::TestWithParam<ScaleCase> {
protected:
    void SetUp() override { testSetScale(GetParam().units); }
    void TearDown() override { testSetScale(kScaleUnit); }
};

std::string caseName(const ::testing::TestParamInfo<ScaleCase>& info) {
    return "Scale" + std::to_string(info.param.units);
}

uint32_t rgb(uint32_t pixel) { return pixel & 0xffffffu; }
uint32_t channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xffu; }

Rect pixelsOf(Object* gadget) { return scaled(testGadgetBox(gadget), testWindowScale(testWindowOf(gadget))); }

// Edges rounded from points move by less than a pixel: a length of `points` is the exact
// length in pixels rounded down or up.
bool roundedLength(int pixels, int points, int units) {
    const double exact = points * units / static_cast<double>(kScaleUnit);
    return pixels == static_cast<int>(std::floor(exact)) || pixels == static_cast<int>(std::ceil(exact));
}

// The cells of a row and the rows of a column follow each other in pixels as in points: no
// overlap, and cells and the gaps between them each as long as their points at the scale.
void expectCellsTile(int units) {
    for (int row = 0; row < kRows; ++row)
        for (int column = 1; column <= kColumns; ++column) {
            const Rect cell = pixelsOf(cells[row][column]), points = testGadgetBox(cells[row][column]);
            EXPECT_TRUE(roundedLength(cell.w, points.w, units) && roundedLength(cell.h, points.h, units))
                << "cell " << row << "," << column << " is " << cell.w << "x" << cell.h;
            if (column < kColumns) {
                const Rect next = pixelsOf(cells[row][column + 1]);
                const int gap = testGadgetBox(cells[row][column + 1]).x - (points.x + points.w);
                EXPECT_TRUE(next.x >= cell.x + cell.w &&
                            roundedLength(next.x - (cell.x + cell.w), gap, units))
                    << "after cell " << row << "," << column;
            }
            if (row + 1 < kRows) {
                const Rect below = pixelsOf(cells[row + 1][column]);
                const int gap = testGadgetBox(cells[row + 1][column]).y - (points.y + points.h);
                EXPECT_TRUE(below.y >= cell.y + cell.h &&
                            roundedLength(below.y - (cell.y + cell.h), gap, units))
                    << "below cell " << row << "," << column;
            }
        }
}

// Every pixel of the cell shows its picture, filling the cell's pixels to their edges: a pixel
// that lies inside one pixel of the enlarged picture has that pixel's colour exactly; one that
// straddles an edge between picture pixels mixes their colours and nothing else. The pixels
// around the cell (the gaps between cells) are the window's background.
void expectCellShowsPicture(const Canvas& shown, int row, int column) {
    const Canvas* picture = testPicture(testGadgetImage(cells[row][column]));
    ASSERT_NE(picture, nullptr);
    const Rect cell = pixelsOf(cells[row][column]);
    const auto spanOf = [](int i, int source, int target) {
        // Target pixel i covers picture pixels from first to last.
        const int64_t start = int64_t{i} * source, end = int64_t{i + 1} * source - 1;
        return std::pair{static_cast<int>(start / target), static_cast<int>(end / target)};
    };
    int exact = 0;
    for (int y = 0; y < cell.h; ++y) {
        const auto [top, bottom] = spanOf(y, picture->height, cell.h);
        for (int x = 0; x < cell.w; ++x) {
            const auto [left, right] = spanOf(x, picture->width, cell.w);
            const uint32_t got = shown.at(cell.x + x, cell.y + y);
            if (left == right && top == bottom) {
                ++exact;
                ASSERT_EQ(rgb(got), rgb(picture->at(left, top)))
                    << "cell " << row << "," << column << " pixel " << x << "," << y;
                continue;
            }
            for (int shift : {0, 8, 16}) {
                uint32_t low = 255, high = 0;
                for (int py = top; py <= bottom; ++py)
                    for (int px = left; px <= right; ++px) {
                        low = std::min(low, channel(picture->at(px, py), shift));
                        high = std::max(high, channel(picture->at(px, py), shift));
                    }
                ASSERT_TRUE(channel(got, shift) >= low && channel(got, shift) <= high)
                    << "cell " << row << "," << column << " pixel " << x << "," << y << " mixes in a colour";
            }
        }
    }
    // Most of a picture pixel's share is its own colour, unmixed.
    EXPECT_GT(exact, cell.w * cell.h / 8);
    // The cell's centre shows the picture's centre.
    const uint32_t centre = shown.at(cell.x + cell.w / 2, cell.y + cell.h / 2);
    EXPECT_EQ(rgb(centre), rgb(picture->at(picture->width / 2, picture->height / 2)))
        << "centre of cell " << row << "," << column;
    for (int y = cell.y; y < cell.y + cell.h; ++y) {
        ASSERT_EQ(shown.at(cell.x - 1, y), palette::background) << "left of cell " << row << "," << column;
        ASSERT_EQ(shown.at(cell.x + cell.w, y), palette::background)
            << "right of cell " << row << "," << column;
    }
    for (int x = cell.x; x < cell.x + cell.w; ++x) {
        ASSERT_EQ(shown.at(x, cell.y - 1), palette::background) << "above cell " << row << "," << column;
        ASSERT_EQ(shown.at(x, cell.y + cell.h), palette::background) << "below cell " << row << "," << column;
    }
}

// A bevel of whole lines, as thick as a point rounded to pixels: a raised one's light top and
// left lines and dark bottom and right ones (a recessed one's the other way round) in their
// exact colours, and the inside next to them neither.
void expectBevel(const Canvas& shown, Rect area, int thickness, bool recessed, const std::string& name) {
    const uint32_t light = recessed ? palette::shadow : palette::shine;
    const uint32_t dark = recessed ? palette::shine : palette::shadow;
    const int midX = area.x + area.w / 2, midY = area.y + area.h / 2;
    for (int i = 0; i < thickness; ++i) {
        EXPECT_EQ(shown.at(midX, area.y + i), light) << name << " top line " << i;
        EXPECT_EQ(shown.at(area.x + i, midY), light) << name << " left line " << i;
        EXPECT_EQ(shown.at(midX, area.y + area.h - 1 - i), dark) << name << " bottom line " << i;
        EXPECT_EQ(shown.at(area.x + area.w - 1 - i, midY), dark) << name << " right line " << i;
    }
    EXPECT_NE(shown.at(midX, area.y + thickness), light) << name << " top too thick";
    EXPECT_NE(shown.at(area.x + thickness, midY), light) << name << " left too thick";
    EXPECT_NE(shown.at(midX, area.y + area.h - 1 - thickness), dark) << name << " bottom too thick";
    EXPECT_NE(shown.at(area.x + area.w - 1 - thickness, midY), dark) << name << " right too thick";
}

// Pixels where black text over the window's grey is darker than a quarter of the way: the same
// count in the window as in the text rendered alone means no glyph lost a pixel at the edges.
bool inked(uint32_t shown) {
    return std::max({channel(shown, 0), channel(shown, 8), channel(shown, 16)}) < 0x60;
}
int inkIn(const Canvas& shown, Rect area) {
    int count = 0;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.h, shown.height); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.w, shown.width); ++x)
            count += inked(shown.at(x, y));
    return count;
}
int inkOf(const TextImage& text) {
    const uint32_t grey = channel(palette::background, 0);
    int count = 0;
    for (uint8_t c : text.coverage) count += (grey * (255u - c) + 127u) / 255u < 0x60;
    return count;
}

void expectTextWhole(Object* windowObject, Object* gadget, int thickness) {
    const std::string text = testGadgetText(gadget);
    if (text.empty()) return;
    const Canvas shown = testWindowPixels(windowObject);
    const Rect area = pixelsOf(gadget);
    const Rect inside{area.x + thickness, area.y + thickness, area.w - 2 * thickness, area.h - 2 * thickness};
    const TextImage alone = renderText(text, testWindowScale(windowObject));
    EXPECT_LE(alone.width, inside.w) << text;
    EXPECT_LE(alone.height, inside.h) << text;
    EXPECT_EQ(inkIn(shown, inside), inkOf(alone)) << '"' << text << "\" is cut";
}

TEST_P(Fractional, TheWindowIsItsPointsAtTheScaleRounded) {
    const ScaleCase c = GetParam();
    // The layout in points is the one at scale 1, whatever fonts the machine has.
    static Rect atOne;
    testSetScale(kScaleUnit);
    runProgram({check([] { atOne = testGadgetBox(rootGroup); })});
    testSetScale(c.units);
    runProgram({check([c] {
                    EXPECT_EQ(testWindowScale(mainWindowObject), c.units);
                    EXPECT_EQ(testGadgetBox(rootGroup), atOne);
                    const Canvas shown = testWindowPixels(mainWindowObject);
                    EXPECT_EQ(shown.width, static_cast<int>(std::lround(atOne.w * c.units / 120.0)));
                    EXPECT_EQ(shown.height, static_cast<int>(std::lround(atOne.h * c.units / 120.0)));
                    // With the fonts the layout was drawn for (DejaVu Sans), the window is
                    // 624 x 456 points.
                    if (atOne == Rect{0, 0, 624, 456}) {
                        EXPECT_EQ(shown.width, c.width);
                        EXPECT_EQ(shown.height, c.height);
                    }
                }),
                click(&gadgets[GAD_ABOUT]), check([c] {
                    const Rect box = testGadgetBox(aboutGroup);
                    const Canvas shown = testWindowPixels(aboutWindowObject);
                    EXPECT_EQ(testWindowScale(aboutWindowObject), c.units);
                    EXPECT_EQ(shown.width, static_cast<int>(std::lround(box.w * c.units / 120.0)));
                    EXPECT_EQ(shown.height, static_cast<int>(std::lround(box.h * c.units / 120.0)));
                })});
}

TEST_P(Fractional, CellsTileTheBoardAndShowTheirPictures) {
    const int units = GetParam().units;
    const auto everyCell = [] {
        const Canvas shown = testWindowPixels(mainWindowObject);
        for (int row = 0; row < kRows; ++row)
            for (int column = 1; column <= kColumns; ++column) expectCellShowsPicture(shown, row, column);
    };
    runProgram({check([units] { expectCellsTile(units); }), check(everyCell), clickCell(4, 9),
                clickCell(4, 10), check([] {
                    EXPECT_EQ(testGadgetImage(cells[4][9]), pictures[IMG_X]);
                    EXPECT_EQ(testGadgetImage(cells[4][10]), pictures[IMG_O]);
                }),
                check(everyCell)});
}

TEST_P(Fractional, BevelsAreWholeLinesAndNoTextIsCut) {
    const int units = GetParam().units;
    const int thickness = std::max(1, static_cast<int>(std::lround(units / 120.0)));
    runProgram(
        {check([thickness] {
             const Canvas shown = testWindowPixels(mainWindowObject);
             for (int slot : {GAD_NEW_GAME, GAD_SCORE_O, GAD_SCORE_X, GAD_RESET_STATS, GAD_ABOUT, GAD_QUIT}) {
                 // The scores are read-only: their bevels are recessed.
                 const bool recessed = slot == GAD_SCORE_O || slot == GAD_SCORE_X;
                 expectBevel(shown, pixelsOf(gadgets[slot]), thickness, recessed,
                             testGadgetText(gadgets[slot]));
                 expectTextWhole(mainWindowObject, gadgets[slot], thickness);
             }
         }),
         click(&gadgets[GAD_ABOUT]), check([] {
             ASSERT_TRUE(testWindowOpen(aboutWindowObject));
             int texts = 0;
             for (Object* line : testChildren(aboutGroup)) {
                 texts += !testGadgetText(line).empty();
                 expectTextWhole(aboutWindowObject, line, 0);
             }
             EXPECT_GT(texts, 0);
         })});
}

// A press at any pixel of a cell lands on that cell: its first and last pixels, and the first
// pixel of the cell beside it.
TEST_P(Fractional, APressAtACellsPixelsPlaysThatCell) {
    const auto pressAt = [](int x, int y) {
        testPress(mainWindowObject, x, y);
        testRelease(mainWindowObject, x, y);
    };
    runProgram({check([] {}), check([&] {
                    const Rect cell = pixelsOf(cells[2][3]);
                    pressAt(cell.x + cell.w - 1, cell.y + cell.h - 1);
                }),
                check([&] {
                    EXPECT_EQ(testGadgetImage(cells[2][3]), pictures[IMG_X]);
                    const Rect next = pixelsOf(cells[2][4]);
                    pressAt(next.x, next.y);
                }),
                check([&] {
                    EXPECT_EQ(testGadgetImage(cells[2][4]), pictures[IMG_O]);
                    const Rect gap = pixelsOf(cells[2][6]);
                    pressAt(gap.x - 1, gap.y + gap.h / 2);  // the background between two cells
                }),
                check([] {
                    EXPECT_EQ(Board[3][2], 2);
                    EXPECT_EQ(Board[4][2], 1);
                    EXPECT_EQ(Board[5][2], 0);
                    EXPECT_EQ(Board[6][2], 0);
                }),
                clickCell(12, 15),
                check([] { EXPECT_EQ(testGadgetImage(cells[12][15]), pictures[IMG_X]); })});
}

INSTANTIATE_TEST_SUITE_P(Ui, Fractional, ::testing::ValuesIn(kScales), caseName);

// A window moved to a screen of a fractional scale is drawn again at it, whole and once.
TEST(Rescale, ToAFractionalScaleAndBack) {
    static uint64_t before = 0;
    runProgram({check([] {
                    before = testWindowPresentCount(mainWindowObject);
                    testRescale(mainWindowObject, 180);
                }),
                check([] {
                    EXPECT_EQ(testWindowPresentCount(mainWindowObject) - before, 1u);
                    EXPECT_EQ(testWindowScale(mainWindowObject), 180);
                    const Canvas shown = testWindowPixels(mainWindowObject);
                    const Rect points = testGadgetBox(rootGroup);
                    EXPECT_EQ(shown.width, points.w * 3 / 2);  // 936 x 684 for 624 x 456 points
                    EXPECT_EQ(shown.height, points.h * 3 / 2);
                    expectCellShowsPicture(shown, 12, 15);
                    testRescale(mainWindowObject, 120);
                    EXPECT_EQ(testWindowPixels(mainWindowObject).width, points.w);
                    EXPECT_TRUE(gadgetShowsPicture(cells[12][15], pictures[IMG_EMPTY]));
                })});
}

}  // namespace
