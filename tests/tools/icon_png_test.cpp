// The icon's PNG writer read back by a decoder of the test's own, the drawing's shape, and the built-in copy.
#include "platform/backend/display.h"
#include "tools/icon_art.h"
#include "tools/png_write.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

// Defined in the source make_icon --source generates.
std::span<const IconImage> programIcons();

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint32_t kBoard = 0xffecdcb0;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

struct Chunks {
    std::string first;   // the type of the first chunk
    Bytes header;        // IHDR's data
    Bytes data;          // every IDAT's data, in order
    bool ended = false;  // IEND was the last chunk
};

uint32_t bigEndian(const Bytes& bytes, size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// Checks the length and the CRC of the chunk at `at` and files its data; its end, or none.
std::optional<size_t> readChunk(const Bytes& file, size_t at, Chunks& chunks) {
    if (file.size() - at < 12 || file.size() - at - 12 < bigEndian(file, at)) {
        ADD_FAILURE() << "chunk at " << at << " runs past the end";
        return std::nullopt;
    }
    const uint32_t length = bigEndian(file, at);
    const std::string type(file.begin() + at + 4, file.begin() + at + 8);
    const uLong crc = crc32(0L, file.data() + at + 4, length + 4);
    if (crc != bigEndian(file, at + 8 + length)) {
        ADD_FAILURE() << type << " has a wrong CRC";
        return std::nullopt;
    }
    const auto body = file.begin() + at + 8;
    if (chunks.first.empty()) chunks.first = type;
    if (type == "IHDR") chunks.header.assign(body, body + length);
    if (type == "IDAT") chunks.data.insert(chunks.data.end(), body, body + length);
    chunks.ended = type == "IEND";
    return at + 12 + length;
}

std::optional<Chunks> readChunks(const Bytes& file) {
    if (file.size() < sizeof kSignature ||
        !std::equal(std::begin(kSignature), std::end(kSignature), file.begin())) {
        ADD_FAILURE() << "no PNG signature";
        return std::nullopt;
    }
    Chunks chunks;
    size_t at = sizeof kSignature;
    while (at < file.size() && !chunks.ended) {
        const auto next = readChunk(file, at, chunks);
        if (!next) return std::nullopt;
        at = *next;
    }
    if (!chunks.ended || at != file.size() || chunks.first != "IHDR") {
        ADD_FAILURE() << "chunks do not run from IHDR to IEND at the file's end";
        return std::nullopt;
    }
    return chunks;
}

// Only what the writer promises: 8-bit RGBA, no interlace.
bool headerFits(const Bytes& header, Image& image) {
    const Bytes kRest = {8, 6, 0, 0, 0};  // depth, colour type, compression, filter, interlace
    if (header.size() != 13 || !std::equal(kRest.begin(), kRest.end(), header.begin() + 8)) {
        ADD_FAILURE() << "IHDR is not 8-bit RGBA without interlace";
        return false;
    }
    image.width = static_cast<int>(bigEndian(header, 0));
    image.height = static_cast<int>(bigEndian(header, 4));
    return image.width > 0 && image.height > 0;
}

std::optional<Bytes> inflateRows(const Bytes& data, const Image& image) {
    const size_t expected = static_cast<size_t>(image.height) * (1 + 4 * static_cast<size_t>(image.width));
    Bytes raw(expected + 1);  // one spare byte, so that surplus data shows
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK ||
        size != expected) {
        ADD_FAILURE() << "IDAT does not inflate to " << expected << " bytes";
        return std::nullopt;
    }
    raw.resize(size);
    return raw;
}

bool unfilterRows(const Bytes& raw, Image& image) {
    const size_t stride = 1 + 4 * static_cast<size_t>(image.width);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = raw.data() + y * stride;
        if (row[0] != 0) {
            ADD_FAILURE() << "row " << y << " has filter type " << int{row[0]};
            return false;
        }
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = row + 1 + 4 * x;
            image.argb.push_back(uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
        }
    }
    return true;
}

std::optional<Image> decode(const Bytes& file) {
    const auto chunks = readChunks(file);
    Image image;
    if (!chunks || !headerFits(chunks->header, image)) return std::nullopt;
    const auto raw = inflateRows(chunks->data, image);
    if (!raw || !unfilterRows(*raw, image)) return std::nullopt;
    return image;
}

void expectReadsBack(int width, int height, const std::vector<uint32_t>& argb) {
    const auto image = decode(png_write::encode(width, height, argb));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, width);
    EXPECT_EQ(image->height, height);
    EXPECT_TRUE(image->argb == argb);
}

uint32_t at(const std::vector<uint32_t>& pixels, int size, int x, int y) {
    return pixels[static_cast<size_t>(y) * size + x];
}

int channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xff); }

// How many opaque pixels of the quarter from (x0, y0) are clearly blue, and how many clearly red.
std::pair<int, int> marksIn(const std::vector<uint32_t>& pixels, int size, int x0, int y0) {
    int blue = 0, red = 0;
    for (int y = y0; y < y0 + size / 2; ++y) {
        for (int x = x0; x < x0 + size / 2; ++x) {
            const uint32_t p = at(pixels, size, x, y);
            if (channel(p, 24) != 255) continue;
            if (channel(p, 0) > channel(p, 16) + 60) ++blue;
            if (channel(p, 16) > channel(p, 0) + 60 && channel(p, 16) > channel(p, 8) + 60) ++red;
        }
    }
    return {blue, red};
}

TEST(IconPng, EverySizeReadsBackAsTheDrawnPixels) {
    for (int size : icon_art::kSizes) {
        SCOPED_TRACE(size);
        expectReadsBack(size, size, icon_art::drawIcon(size));
    }
}

// Distinct values in every channel, a transparent pixel that keeps its colour, and a row order
// that a square image of one colour could not show.
TEST(IconPng, KeepsChannelsRowsAndColumnsApartInAWideImage) {
    expectReadsBack(3, 2, {0x01020304, 0xff000000, 0x00ffffff, 0x80ff0000, 0x4000ff00, 0xc00000ff});
}

TEST(IconPng, RefusesPixelsThatDoNotFillTheSize) {
    EXPECT_TRUE(png_write::encode(2, 2, {0, 0, 0}).empty());
    EXPECT_TRUE(png_write::encode(0, 1, {}).empty());
}

TEST(IconArt, BoardIsOpaqueWithTransparentRoundedCorners) {
    for (int size : icon_art::kSizes) {
        SCOPED_TRACE(size);
        const auto pixels = icon_art::drawIcon(size);
        const int last = size - 1;
        for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            EXPECT_LT(channel(at(pixels, size, x, y), 24), 0x40) << x << "," << y;
        EXPECT_EQ(channel(at(pixels, size, size / 2, size / 2), 24), 255);
        // The two empty cells show the bare board at their middles.
        EXPECT_EQ(at(pixels, size, size / 4, 3 * size / 4), kBoard);
        EXPECT_EQ(at(pixels, size, 3 * size / 4, size / 4), kBoard);
        const auto partial = std::count_if(pixels.begin(), pixels.end(),
                                           [](uint32_t p) { return p >> 24 != 0 && p >> 24 != 255; });
        EXPECT_GT(partial, 0) << "the rounded corners are not anti-aliased";
    }
}

TEST(IconArt, BlueOIsTopLeftAndRedXBottomRight) {
    for (int size : icon_art::kSizes) {
        SCOPED_TRACE(size);
        const auto pixels = icon_art::drawIcon(size);
        const int half = size / 2;
        const auto topLeft = marksIn(pixels, size, 0, 0);
        const auto bottomRight = marksIn(pixels, size, half, half);
        EXPECT_GT(topLeft.first, 0);
        EXPECT_EQ(topLeft.second, 0);
        EXPECT_EQ(bottomRight.first, 0);
        EXPECT_GT(bottomRight.second, 0);
        EXPECT_EQ(marksIn(pixels, size, half, 0), std::pair(0, 0));
        EXPECT_EQ(marksIn(pixels, size, 0, half), std::pair(0, 0));
    }
}

// A launcher may cut the icon to any shape that keeps the circle of 0.4 × the size: the grey
// reaches every edge, opaque, and nothing but grey lies outside that circle; the icon inside it
// is the drawing, board and both marks.
TEST(IconArt, MaskableIconLiesWholeInTheKeptCircleOnOpaqueGrey) {
    for (int size : icon_art::kWebSizes) {
        SCOPED_TRACE(size);
        const auto pixels = icon_art::drawMaskableIcon(size);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(size) * size);
        const double centre = size / 2.0, kept = 0.4 * size;
        int outside = 0, opaque = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const uint32_t p = at(pixels, size, x, y);
                opaque += channel(p, 24) == 255;
                // The pixel's nearest point to the centre decides whether any of it lies outside.
                const double dx = std::max(std::abs(x + 0.5 - centre) - 0.5, 0.0);
                const double dy = std::max(std::abs(y + 0.5 - centre) - 0.5, 0.0);
                if (dx * dx + dy * dy > kept * kept && p != icon_art::kMaskBackground) ++outside;
            }
        }
        EXPECT_EQ(opaque, size * size);
        EXPECT_EQ(outside, 0) << "pixels of the icon outside the kept circle";
        EXPECT_EQ(at(pixels, size, size / 2, size / 2) >> 24, 0xffu);
        const auto topLeft = marksIn(pixels, size, 0, 0);
        const auto bottomRight = marksIn(pixels, size, size / 2, size / 2);
        EXPECT_GT(topLeft.first, 0);
        EXPECT_GT(bottomRight.second, 0);
        EXPECT_GT(std::count(pixels.begin(), pixels.end(), kBoard), size * size / 8) << "no board";
    }
}

TEST(ProgramIcon, HoldsTheDrawingAtEverySize) {
    const std::span<const IconImage> icons = programIcons();
    ASSERT_EQ(icons.size(), icon_art::kSizes.size());
    for (size_t i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(icons[i].size);
        EXPECT_EQ(icons[i].size, icon_art::kSizes[i]);
        const std::vector<uint32_t> drawn = icon_art::drawIcon(icon_art::kSizes[i]);
        EXPECT_TRUE(std::equal(icons[i].pixels.begin(), icons[i].pixels.end(), drawn.begin(), drawn.end()));
    }
}

}  // namespace
