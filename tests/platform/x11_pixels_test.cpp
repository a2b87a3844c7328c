// Tests of the X11 pixel formats: which visual windows use, and canvas pixels as its image bytes.
#include "platform/backend/x11_pixels.h"

#include <gtest/gtest.h>
#include <xcb/xproto.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// In order: the masks of red, green and blue, the bits per pixel, whether the most significant
// byte comes first, and the bits no channel uses that are to be set in each pixel.
constexpr X11PixelFormat kXrgb{0xff0000, 0xff00, 0xff, 32, false, 0};
constexpr X11PixelFormat kRgb565{0xf800, 0x7e0, 0x1f, 16, false, 0};
constexpr X11PixelFormat kRgb30{0x3ff00000, 0xffc00, 0x3ff, 32, false, 0};
constexpr X11PixelFormat kBgr30{0x3ff, 0xffc00, 0x3ff00000, 32, false, 0};
constexpr X11PixelFormat kArgb{0xff0000, 0xff00, 0xff, 32, false, 0xff000000};
// Red sits at the bottom with three bits and blue at the top with only two, so the channels differ
// in width as well as in order.
constexpr X11PixelFormat kRgb332{0x7, 0x38, 0xc0, 8, false, 0};
// The masks are those of kXrgb, but pixels lie three bytes apart, with no padding byte between
// them.
constexpr X11PixelFormat kPacked24{0xff0000, 0xff00, 0xff, 24, false, 0};

// Works on a copy, so the constants keep their byte order.
X11PixelFormat msb(X11PixelFormat f) {
    f.msbFirst = true;
    return f;
}

// The 565 grey, traced: 0xaa is 170, and 170 * 31 / 255 rounds to 21, 170 * 63 / 255 to 42. 21 <<
// 11 | 42 << 5 | 21 is 0xad55, which lies as 55 ad with the least significant byte first and as ad
// 55 the other way.
struct Conversion {
    const char* name;
    X11PixelFormat format;
    uint32_t argb;
    Bytes bytes;  // the pixel as it lies in the image
};

// Known colours in each format and byte order; the grey is the windows' background (0xaa
// rounds to 21 of 31, 42 of 63 and 682 of 1023).
const Conversion kConversions[] = {
    {"xrgb_lsb", kXrgb, 0xff123456, {0x56, 0x34, 0x12, 0x00}},
    {"xrgb_msb", msb(kXrgb), 0xff123456, {0x00, 0x12, 0x34, 0x56}},
    {"rgb565_grey_lsb", kRgb565, 0xffaaaaaa, {0x55, 0xad}},
    {"rgb565_grey_msb", msb(kRgb565), 0xffaaaaaa, {0xad, 0x55}},
    {"rgb565_red", kRgb565, 0xffff0000, {0x00, 0xf8}},
    {"rgb565_green", kRgb565, 0xff00ff00, {0xe0, 0x07}},
    {"rgb565_blue_msb", msb(kRgb565), 0xff0000ff, {0x00, 0x1f}},
    {"rgb565_white", kRgb565, 0xffffffff, {0xff, 0xff}},
    {"rgb30_grey_lsb", kRgb30, 0xffaaaaaa, {0xaa, 0xaa, 0xaa, 0x2a}},
    {"rgb30_grey_msb", msb(kRgb30), 0xffaaaaaa, {0x2a, 0xaa, 0xaa, 0xaa}},
    {"rgb30_red", kRgb30, 0xffff0000, {0x00, 0x00, 0xf0, 0x3f}},
    {"bgr30_red", kBgr30, 0xffff0000, {0xff, 0x03, 0x00, 0x00}},
    {"bgr30_blue_msb", msb(kBgr30), 0xff0000ff, {0x3f, 0xf0, 0x00, 0x00}},
    {"argb_alpha_set", kArgb, 0x00123456, {0x56, 0x34, 0x12, 0xff}},
    {"rgb332_white", kRgb332, 0xffffffff, {0xff}},
    {"rgb332_green", kRgb332, 0xff00ff00, {0x38}},
    {"packed24_lsb", kPacked24, 0xff123456, {0x56, 0x34, 0x12}},
    {"packed24_msb", msb(kPacked24), 0xff123456, {0x12, 0x34, 0x56}},
};

class ConversionTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(ConversionTest, PixelLiesInTheImageAsTheServerReadsIt) {
    const Conversion& c = GetParam();
    const X11PixelConverter converter(c.format);
    // Three pixels in a row: the neighbours must not be overwritten or shifted.
    const uint32_t in[3] = {0xff000000, c.argb, 0xff000000};
    const size_t size = c.bytes.size();
    // One byte more than three pixels need, and a filler that shows whether the last byte was
    // touched.
    Bytes out(3 * size + 1, 0x77);
    converter.row(in, 3, out.data());
    EXPECT_EQ(Bytes(out.begin() + static_cast<long>(size), out.begin() + static_cast<long>(2 * size)),
              c.bytes);
    EXPECT_EQ(out.back(), 0x77) << "wrote past the row";
    // The background pixel is the same value, in the server's numbering rather than its bytes.
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        // Goes from the most significant byte down: for 55 ad in the least-significant-first order
        // it takes ad, then 55, giving 0xad55.
        const size_t at = c.format.msbFirst ? i : size - 1 - i;
        value = value << 8 | c.bytes[at];
    }
    EXPECT_EQ(converter.pixel(c.argb), value);
}

// GoogleTest wants these names unique and made of letters, digits and underscores, hence the
// spelling in the table.
INSTANTIATE_TEST_SUITE_P(Formats, ConversionTest, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

// Every channel value goes to the nearest level of a narrower channel, and 10 bits spread the
// 8 evenly: black stays 0 and full stays full, so no colour drifts.
TEST(PixelConverter, ChannelsRoundToTheNearestLevel) {
    const X11PixelConverter narrow(kRgb565), wide(kRgb30);
    for (uint32_t c = 0; c < 256; ++c) {
        // Red is the top channel of 565, so shifting by 11 leaves its five bits alone. For c = 170
        // that is 21, and 21 * 255 - 170 * 31 = 85, within the bound.
        const uint32_t red5 = narrow.pixel(c << 16) >> 11;
        // Within half a level: levels are 255 apart when both sides are scaled to 31 × 255.
        EXPECT_LE(std::abs(static_cast<int>(red5 * 255) - static_cast<int>(c * 31)), 128) << c;
        // 0xaa becomes 682, and 682 >> 2 is 170 again.
        const uint32_t blue10 = wide.pixel(c) & 0x3ff;
        EXPECT_EQ(blue10 >> 2, c) << "10 bits keep the 8 at their top";
    }
    EXPECT_EQ(narrow.pixel(0xff000000), 0u);
    EXPECT_EQ(wide.pixel(0xffffffff), 0x3fffffffu);
}

TEST(PixelFormat, OnlyXrgbInThisMachinesOrderIsTheCanvasItself) {
    // A canvas pixel is a 32-bit number in the machine's own order, so which byte order makes a
    // plain copy possible depends on where the test runs.
    const bool bigEndian = std::endian::native == std::endian::big;
    EXPECT_EQ(sameAsCanvas(kXrgb), !bigEndian);
    EXPECT_EQ(sameAsCanvas(msb(kXrgb)), bigEndian);
    EXPECT_EQ(sameAsCanvas(kArgb), !bigEndian) << "the alpha bits are the canvas's own";
    for (const X11PixelFormat& f : {kRgb565, kRgb30, kBgr30, kPacked24, kRgb332})
        EXPECT_FALSE(sameAsCanvas(f));
}

X11VisualCandidate visual(uint32_t id, uint8_t depth, uint8_t visualClass, uint32_t r, uint32_t g, uint32_t b,
                          int bpp, bool root = false) {
    return {id, depth, visualClass, r, g, b, bpp, root};
}

constexpr uint8_t kTrue = XCB_VISUAL_CLASS_TRUE_COLOR;
constexpr uint8_t kPseudo = XCB_VISUAL_CLASS_PSEUDO_COLOR;

struct Choice {
    const char* name;
    std::vector<X11VisualCandidate> visuals;
    // Ids in the table start at 1, which leaves 0 free for this.
    uint32_t chosen;  // 0: none
};

// The root's visual wins if it is TrueColor and can be written. Otherwise depth 24 goes before 32
// and 16, and a lone TrueColor visual is taken at any depth shown, while DirectColor never counts.
// In the last row the root has 4 bits per pixel and the next visual's red mask 0xff00ff has a gap
// and overlaps blue, so the third is left.
const Choice kChoices[] = {
    {"root_truecolor_wins",
     {visual(1, 32, kTrue, 0xff0000, 0xff00, 0xff, 32), visual(2, 16, kTrue, 0xf800, 0x7e0, 0x1f, 16, true)},
     2},
    {"pseudocolor_root_takes_depth_24_over_32",
     {visual(1, 8, kPseudo, 0, 0, 0, 8, true), visual(2, 32, kTrue, 0xff0000, 0xff00, 0xff, 32),
      visual(3, 24, kTrue, 0xff0000, 0xff00, 0xff, 32), visual(4, 8, kTrue, 0x7, 0x38, 0xc0, 8)},
     3},
    {"pseudocolor_root_takes_the_only_truecolor",
     {visual(1, 8, kPseudo, 0, 0, 0, 8, true), visual(4, 8, kTrue, 0x7, 0x38, 0xc0, 8)},
     4},
    {"no_truecolor_at_all",
     {visual(1, 8, kPseudo, 0, 0, 0, 8, true),
      visual(2, 8, XCB_VISUAL_CLASS_DIRECT_COLOR, 0x7, 0x38, 0xc0, 8)},
     0},
    {"root_packed_24_bits_per_pixel", {visual(1, 24, kTrue, 0xff0000, 0xff00, 0xff, 24, true)}, 1},
    {"pseudocolor_root_takes_packed_24_over_16",
     {visual(1, 8, kPseudo, 0, 0, 0, 8, true), visual(2, 16, kTrue, 0xf800, 0x7e0, 0x1f, 16),
      visual(3, 24, kTrue, 0xff0000, 0xff00, 0xff, 24)},
     3},
    {"unwritable_pixel_sizes_and_masks_are_passed_over",
     {visual(1, 4, kTrue, 0x1, 0x2, 0xc, 4, true), visual(2, 24, kTrue, 0xff00ff, 0xff00, 0xff0000, 32),
      visual(3, 16, kTrue, 0xf800, 0x7e0, 0x1f, 16)},
     3},
};

class VisualChoiceTest : public ::testing::TestWithParam<Choice> {};

TEST_P(VisualChoiceTest, PicksTheVisualWindowsUse) {
    const Choice& c = GetParam();
    const std::optional<X11VisualCandidate> chosen = chooseX11Visual(c.visuals);
    EXPECT_EQ(chosen ? chosen->id : 0u, c.chosen);
    if (chosen) {
        // Choosing and describing must agree: a visual that was chosen but had no pixel format
        // could not be drawn to.
        EXPECT_TRUE(x11PixelFormat(*chosen, false).has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, VisualChoiceTest, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PixelFormat, DepthBitsNoChannelUsesAreSetOnlyWithinTheDepth) {
    // At depth 32 the channels cover bits 0 to 23, so 24 to 31 belong to the pixel and get set. At
    // depth 24 the same bits are mere padding, and at depth 30 the three masks fill all the depth.
    EXPECT_EQ(x11PixelFormat(visual(1, 32, kTrue, 0xff0000, 0xff00, 0xff, 32), false)->unused, 0xff000000u);
    EXPECT_EQ(x11PixelFormat(visual(1, 24, kTrue, 0xff0000, 0xff00, 0xff, 32), false)->unused, 0u);
    EXPECT_EQ(x11PixelFormat(visual(1, 30, kTrue, 0x3ff00000, 0xffc00, 0x3ff, 32), true)->unused, 0u);
    EXPECT_FALSE(x11PixelFormat(visual(1, 8, kPseudo, 0, 0, 0, 8), false).has_value());
}

}  // namespace
