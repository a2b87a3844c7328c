// Tests of the software drawing: clipping at canvas and clip edges, bevels, pictures, text blending.
#include "platform/draw/draw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kBlank = 0xff101010;
constexpr uint32_t kInk = 0xffc03020;

// A canvas with a sentinel border: tests draw with a clip that excludes the border, so any
// write there (or anywhere unexpected) shows up when comparing with the expected image.
Canvas blankCanvas(int w, int h) {
    Canvas c;
    c.resize(w, h, kBlank);
    return c;
}

// The pixels that should differ from blank: inside area, inside clip and inside the canvas.
void expectFilledExactly(const Canvas& c, Rect area, Rect clip, uint32_t colour, const std::string& what) {
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const bool inside = area.contains(x, y) && clip.contains(x, y);
            ASSERT_EQ(c.at(x, y), inside ? colour : kBlank) << what << " at " << x << "," << y;
        }
    }
}

struct FillCase {
    const char* name;
    Rect area;
    Rect clip;
};

const FillCase kFillCases[] = {
    {"inside", {2, 3, 4, 5}, {0, 0, 20, 12}},
    {"whole canvas", {0, 0, 20, 12}, {0, 0, 20, 12}},
    {"negative origin", {-5, -7, 8, 9}, {0, 0, 20, 12}},
    {"past right and bottom", {15, 9, 100, 100}, {0, 0, 20, 12}},
    {"covers everything", {-100, -100, 1000, 1000}, {0, 0, 20, 12}},
    {"clip cuts every side", {-3, -3, 30, 30}, {4, 2, 5, 6}},
    {"clip larger than canvas", {10, 5, 50, 50}, {-10, -10, 100, 100}},
    {"clip partly off canvas", {0, 0, 20, 12}, {-4, 8, 10, 10}},
    {"area outside clip", {0, 0, 4, 4}, {5, 5, 4, 4}},
    {"touching clip edge only", {0, 0, 5, 5}, {5, 0, 4, 4}},
    {"fully left of canvas", {-10, 0, 10, 5}, {-20, -20, 100, 100}},
    {"fully below canvas", {0, 12, 5, 5}, {-20, -20, 100, 100}},
    {"zero width", {3, 3, 0, 5}, {0, 0, 20, 12}},
    {"negative height", {3, 3, 5, -2}, {0, 0, 20, 12}},
    {"empty clip", {0, 0, 20, 12}, {3, 3, 0, 0}},
    {"negative clip size", {0, 0, 20, 12}, {3, 3, -5, 4}},
    {"huge size no overflow", {5, 4, INT_MAX, INT_MAX}, {0, 0, 20, 12}},
    {"huge position", {INT_MAX - 2, INT_MAX - 2, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
    {"most negative position", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 20, 12}},
    {"huge clip", {1, 1, 3, 3}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
};

TEST(FillRect, ClipsToCanvasAndClipRectangle) {
    for (const FillCase& fc : kFillCases) {
        Canvas c = blankCanvas(20, 12);
        fillRect(c, fc.area, kInk, fc.clip);
        // Compute the expectation in 64 bits so the huge cases are judged correctly too.
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const auto in = [x, y](Rect r) {
                    return r.w > 0 && r.h > 0 && x >= int64_t{r.x} && y >= int64_t{r.y} &&
                           x < int64_t{r.x} + r.w && y < int64_t{r.y} + r.h;
                };
                ASSERT_EQ(c.at(x, y), in(fc.area) && in(fc.clip) ? kInk : kBlank)
                    << fc.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(FillRect, EmptyCanvasIsSafe) {
    Canvas empty;
    fillRect(empty, {0, 0, 10, 10}, kInk, {0, 0, 10, 10});
    EXPECT_TRUE(empty.pixels.empty());
    // A canvas whose pixel store does not match its size is left alone rather than overrun.
    Canvas broken;
    broken.width = 10;
    broken.height = 10;
    broken.pixels.assign(5, kBlank);
    fillRect(broken, {0, 0, 10, 10}, kInk, {0, 0, 10, 10});
    EXPECT_EQ(broken.pixels, std::vector<uint32_t>(5, kBlank));
}

TEST(DrawOutline, OnlyTheBorderPixels) {
    Canvas c = blankCanvas(10, 8);
    const Rect clip{1, 1, 8, 6};  // keeps a sentinel frame of one pixel
    drawOutline(c, {1, 1, 8, 6}, kInk, clip);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool border = (x == 1 || x == 8) && y >= 1 && y <= 6;
            const bool topBottom = (y == 1 || y == 6) && x >= 1 && x <= 8;
            ASSERT_EQ(c.at(x, y), border || topBottom ? kInk : kBlank) << x << "," << y;
        }
    }
}

TEST(DrawOutline, ClippedEdgesAndDegenerateSizes) {
    // Outline partly outside: only the visible edges appear, the interior stays blank.
    Canvas c = blankCanvas(10, 8);
    drawOutline(c, {-2, -2, 6, 100}, kInk, {0, 0, 10, 8});
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            ASSERT_EQ(c.at(x, y), x == 3 ? kInk : kBlank) << x << "," << y;
        }
    }
    // A single pixel outline is one pixel; an empty one draws nothing.
    Canvas d = blankCanvas(4, 4);
    drawOutline(d, {2, 1, 1, 1}, kInk, {0, 0, 4, 4});
    expectFilledExactly(d, {2, 1, 1, 1}, {0, 0, 4, 4}, kInk, "1x1 outline");
    Canvas e = blankCanvas(4, 4);
    drawOutline(e, {1, 1, 0, 3}, kInk, {0, 0, 4, 4});
    drawOutline(e, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, kInk, {0, 0, 4, 4});
    expectFilledExactly(e, {}, {}, kInk, "empty outline");
}

struct BevelCase {
    bool recessed;
    uint32_t light;  // top and left edges
    uint32_t dark;   // bottom and right edges
};

TEST(DrawBevel, EdgeAndCornerColours) {
    const BevelCase cases[] = {
        {false, palette::shine, palette::shadow},
        {true, palette::shadow, palette::shine},
    };
    for (const BevelCase& bc : cases) {
        SCOPED_TRACE(bc.recessed ? "recessed" : "raised");
        Canvas c = blankCanvas(12, 10);
        drawBevel(c, {1, 1, 10, 8}, bc.recessed, {1, 1, 10, 8});
        EXPECT_EQ(c.at(1, 1), bc.light);  // top-left corner
        EXPECT_EQ(c.at(5, 1), bc.light);  // top edge
        EXPECT_EQ(c.at(1, 5), bc.light);  // left edge
        EXPECT_EQ(c.at(1, 8), bc.light);  // bottom-left corner belongs to the left edge
        EXPECT_EQ(c.at(10, 1), bc.dark);  // top-right corner belongs to the right edge
        EXPECT_EQ(c.at(10, 5), bc.dark);  // right edge
        EXPECT_EQ(c.at(5, 8), bc.dark);   // bottom edge
        EXPECT_EQ(c.at(10, 8), bc.dark);  // bottom-right corner
        // The face and everything outside the frame are untouched.
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 12; ++x) {
                const bool edge =
                    (x == 1 || x == 10 || y == 1 || y == 8) && x >= 1 && x <= 10 && y >= 1 && y <= 8;
                if (!edge) {
                    ASSERT_EQ(c.at(x, y), kBlank) << x << "," << y;
                }
            }
        }
    }
}

// Thicker edges are nested one-pixel bevels: each corner split along its diagonal as at 1 pixel.
TEST(DrawBevel, ThickEdgesNestInside) {
    Canvas c = blankCanvas(12, 10);
    drawBevel(c, {1, 1, 10, 8}, false, {0, 0, 12, 10}, 2);
    EXPECT_EQ(c.at(1, 1), palette::shine);
    EXPECT_EQ(c.at(2, 2), palette::shine);
    EXPECT_EQ(c.at(9, 1), palette::shine);    // the outer top edge
    EXPECT_EQ(c.at(10, 1), palette::shadow);  // the outer right edge
    EXPECT_EQ(c.at(9, 2), palette::shadow);   // the inner right edge
    EXPECT_EQ(c.at(10, 8), palette::shadow);
    EXPECT_EQ(c.at(9, 7), palette::shadow);
    EXPECT_EQ(c.at(2, 7), palette::shine);  // inner bottom-left corner: the left edge's
    for (int y = 3; y <= 6; ++y)
        for (int x = 3; x <= 8; ++x) ASSERT_EQ(c.at(x, y), kBlank) << "face at " << x << "," << y;
    // Thicker than half the box: the box fills, nothing spills.
    Canvas d = blankCanvas(6, 6);
    drawBevel(d, {1, 1, 4, 4}, true, {0, 0, 6, 6}, 9);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(d.at(x, y) == kBlank, !(Rect{1, 1, 4, 4}).contains(x, y)) << x << "," << y;
}

TEST(DrawBevel, ClippedAndOffCanvas) {
    // Only the part inside the clip is drawn: here the right and bottom edges.
    Canvas c = blankCanvas(8, 8);
    drawBevel(c, {0, 0, 8, 8}, false, {4, 4, 4, 4});
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool edge = x >= 4 && y >= 4 && (x == 7 || y == 7);
            ASSERT_EQ(c.at(x, y), edge ? palette::shadow : kBlank) << x << "," << y;
        }
    }
    Canvas d = blankCanvas(4, 4);
    drawBevel(d, {-10, -10, 5, 5}, false, {0, 0, 4, 4});
    drawBevel(d, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, true, {0, 0, 4, 4});
    drawBevel(d, {2, 2, -3, 0}, true, {0, 0, 4, 4});
    expectFilledExactly(d, {}, {}, kInk, "bevels outside");
}

Canvas picture(int w, int h, std::vector<uint32_t> pixels) {
    Canvas p;
    p.width = w;
    p.height = h;
    p.pixels = std::move(pixels);
    return p;
}

TEST(DrawPicture, TransparentPixelsAreSkipped) {
    // Alpha below half is a hole, from half upwards the pixel is copied as opaque.
    const Canvas pic =
        picture(3, 2, {0xff112233, 0x00ffffff, 0x7f445566, 0x80778899, 0x01abcdef, 0xffaabbcc});
    Canvas c = blankCanvas(5, 4);
    drawPicture(c, pic, 1, 1, {0, 0, 5, 4});
    const std::vector<uint32_t> expected = {
        kBlank, kBlank,     kBlank, kBlank,     kBlank, kBlank, 0xff112233, kBlank, kBlank, kBlank,
        kBlank, 0xff778899, kBlank, 0xffaabbcc, kBlank, kBlank, kBlank,     kBlank, kBlank, kBlank,
    };
    EXPECT_EQ(c.pixels, expected);
}

// At scale s each source pixel is a block of s × s; clipping keeps the blocks in place.
TEST(DrawPicture, ClipsWithTheRightSourceOffsetAtEveryScale) {
    // Each source pixel encodes its own position, so a wrong offset is visible.
    std::vector<uint32_t> px;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            px.push_back(0xff000000u | static_cast<uint32_t>(y * 16 + x));
        }
    }
    const Canvas pic = picture(6, 6, px);
    struct Case {
        const char* name;
        int x, y;
        Rect clip;
    };
    const Case cases[] = {
        {"negative position", -2, -3, {0, 0, 5, 5}},
        {"past bottom right", 3, 2, {0, 0, 5, 5}},
        {"clip inside", 0, 0, {2, 1, 2, 3}},
        {"fully outside", 5, 0, {0, 0, 5, 5}},
        {"huge position", INT_MAX, INT_MAX, {0, 0, 5, 5}},
        {"most negative position", INT_MIN, INT_MIN, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
    };
    for (int scale = 1; scale <= 3; ++scale)
        for (const Case& pc : cases) {
            Canvas c = blankCanvas(5, 5);
            drawPicture(c, pic, pc.x, pc.y, pc.clip, scale);
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 5; ++x) {
                    const int64_t dx = int64_t{x} - pc.x, dy = int64_t{y} - pc.y;
                    const int64_t sx = dx / scale, sy = dy / scale;
                    const bool inside = dx >= 0 && dy >= 0 && sx < 6 && sy < 6 && pc.clip.contains(x, y);
                    const uint32_t want = inside ? 0xff000000u | static_cast<uint32_t>(sy * 16 + sx) : kBlank;
                    ASSERT_EQ(c.at(x, y), want)
                        << pc.name << " at scale " << scale << " at " << x << "," << y;
                }
            }
        }
}

// Enlarged to a size that is no whole multiple, each target pixel takes the picture's colours
// by the share of it each covers: exact inside a picture pixel, mixed only where it straddles an
// edge, what lies beneath showing through a hole's share; at whole multiples it is the block copy.
TEST(DrawPicture, ToATargetRectangleByTheShareEachPixelCovers) {
    // Black, white, a hole: 3 x 1.
    const Canvas pic = picture(3, 1, {0xff000000, 0xffffffff, 0x00000000});
    const uint32_t under = 0xff646464;
    struct Case {
        int width;
        std::vector<uint32_t> grey;  // each pixel's grey level, exactly by share (weights are
                                     // kept in 256ths, so within one)
    };
    for (const Case& c : {
             // 0.75 picture pixels each: black; a third black, two thirds white; two thirds
             // white, a third beneath; beneath.
             Case{4, {0x00, 0xaa, 0xcb, 0x64}},
             // 0.6 each: black; two thirds black; white; a third white, two thirds beneath.
             Case{5, {0x00, 0x55, 0xff, 0x98, 0x64}},
             Case{6, {0x00, 0x00, 0xff, 0xff, 0x64, 0x64}},
         }) {
        Canvas canvas;
        canvas.resize(c.width + 2, 1, under);
        drawPicture(canvas, pic, Rect{1, 0, c.width, 1}, canvas.bounds());
        EXPECT_EQ(canvas.at(0, 0), under);
        EXPECT_EQ(canvas.at(c.width + 1, 0), under);
        for (int x = 0; x < c.width; ++x)
            for (int shift : {0, 8, 16}) {
                const int got = static_cast<int>((canvas.at(x + 1, 0) >> shift) & 0xff);
                EXPECT_NEAR(got, static_cast<int>(c.grey[static_cast<size_t>(x)]), 1)
                    << c.width << " at " << x;
            }
    }
    // A picture without holes, each row of the target from its own rows: black and white
    // crossed, 2 x 2 to 3 x 3, so the middle row and column are half of each.
    {
        const Canvas crossed = picture(2, 2, {0xff000000, 0xffffffff, 0xffffffff, 0xff000000});
        const int grey[3][3] = {{0x00, 0x80, 0xff}, {0x80, 0x80, 0x80}, {0xff, 0x80, 0x00}};
        Canvas canvas;
        canvas.resize(5, 5, under);
        drawPicture(canvas, crossed, Rect{1, 1, 3, 3}, canvas.bounds());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool in = x >= 1 && x <= 3 && y >= 1 && y <= 3;
                for (int shift : {0, 8, 16}) {
                    const int got = static_cast<int>((canvas.at(x, y) >> shift) & 0xff);
                    EXPECT_NEAR(got, in ? grey[y - 1][x - 1] : 0x64, 1) << x << "," << y;
                }
            }
    }
    // Clipped anywhere, the pixels are the same as drawn whole.
    std::vector<uint32_t> px;
    for (int i = 0; i < 25; ++i) px.push_back(0xff000000u | static_cast<uint32_t>(i * 0x0a0b0c));
    const Canvas grid = picture(5, 5, px);
    Canvas whole;
    whole.resize(12, 12, under);
    drawPicture(whole, grid, Rect{1, 2, 9, 8}, whole.bounds());
    for (const Rect clip : {Rect{0, 0, 4, 4}, Rect{3, 5, 2, 7}, Rect{9, 9, 3, 3}}) {
        Canvas part;
        part.resize(12, 12, under);
        drawPicture(part, grid, Rect{1, 2, 9, 8}, clip);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(part.at(x, y), clip.contains(x, y) ? whole.at(x, y) : under) << x << "," << y;
    }
    // A whole multiple is the block copy.
    Canvas blocks, copied;
    blocks.resize(12, 12, under);
    copied.resize(12, 12, under);
    drawPicture(blocks, grid, 1, 1, blocks.bounds(), 2);
    drawPicture(copied, grid, Rect{1, 1, 10, 10}, copied.bounds());
    EXPECT_EQ(copied.pixels, blocks.pixels);
}

TEST(DrawPicture, EmptyOrInconsistentPictureIsSafe) {
    Canvas c = blankCanvas(4, 4);
    drawPicture(c, Canvas{}, 0, 0, {0, 0, 4, 4});
    drawPicture(c, picture(4, 4, {0xffffffff}), 0, 0, {0, 0, 4, 4});
    drawPicture(c, picture(-2, 3, {}), 0, 0, {0, 0, 4, 4});
    expectFilledExactly(c, {}, {}, kInk, "nothing drawn");
}

TEST(DrawText, BlendsColourByCoverage) {
    TextImage text;
    text.width = 4;
    text.height = 1;
    text.coverage = {0, 255, 128, 51};
    Canvas c;
    c.resize(6, 1, 0x00204060);  // a transparent background still ends up opaque where inked
    drawText(c, text, 1, 0, 0xffe0a000, {0, 0, 6, 1});
    // 128/255 of (e0,a0,00) over (20,40,60): round((fg*c + bg*(255-c)) / 255) per channel.
    const std::vector<uint32_t> expected = {
        0x00204060,  // left of the text
        0x00204060,  // coverage 0 leaves the pixel alone
        0xffe0a000,  // full coverage is the colour
        0xff807030,  // half coverage: 0x80 = (224*128 + 32*127 + 127) / 255, and so on
        0xff46534d,  // a fifth: (224*51 + 32*204 + 127) / 255 = 0x46
        0x00204060,  // right of the text
    };
    EXPECT_EQ(c.pixels, expected);
}

TEST(DrawText, ClipsAndMapsCoverageRows) {
    TextImage text;
    text.width = 3;
    text.height = 3;
    text.coverage = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    Canvas c = blankCanvas(4, 4);
    drawText(c, text, -1, 0, kInk, {0, 0, 4, 2});
    // Shifted one left and clipped to the top two rows: only (0,1) is inked.
    expectFilledExactly(c, {0, 1, 1, 1}, {0, 0, 4, 4}, kInk, "clipped text");

    Canvas d = blankCanvas(4, 4);
    drawText(d, TextImage{}, 0, 0, kInk, {0, 0, 4, 4});
    TextImage broken;
    broken.width = 8;
    broken.height = 8;
    broken.coverage.assign(3, 255);
    drawText(d, broken, 0, 0, kInk, {0, 0, 4, 4});
    drawText(d, text, INT_MAX, INT_MIN, kInk, {INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    expectFilledExactly(d, {}, {}, kInk, "nothing drawn");
}

}  // namespace
