// Draws the three 32 × 32 cell pictures (empty, O, X) and writes them as 0.gif, 1.gif, 2.gif.
//
// Each cell is a light board square framed by a one-pixel darker line on every edge, so that
// cells side by side form the grid. The marks are drawn by coverage: every pixel is sampled on
// an 8 × 8 raster, and the share of samples inside the mark picks one of 16 blends between the
// board colour and the mark colour. The output is the same byte for byte on every run.
#include "tool_common.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 32;
constexpr int kSamples = 8;  // per pixel edge, so 64 samples a pixel
constexpr int kBlendLevels = 16;

using tools::Colour;
using tools::kBlue;
using tools::kBoard;
using tools::kRed;
constexpr Colour kGrid = tools::kLine;

// Palette: 0 board, 1 grid line, 2 + k the mark blended over the board at (k + 1) / 16.
constexpr int kBoardIndex = 0;
constexpr int kGridIndex = 1;
constexpr int kFirstBlend = 2;
constexpr int kPaletteSize = 32;  // 18 used, padded to a power of two

using Shape = bool (*)(double x, double y);

constexpr double kCentre = kSide / 2.0;

// O: a ring about the centre.
bool insideRing(double x, double y) {
    constexpr double kOuter = 11.5;
    constexpr double kInner = 7.0;
    const double r = std::hypot(x - kCentre, y - kCentre);
    return r <= kOuter && r >= kInner;
}

// Distance from (x, y) to the segment from (ax, ay) to (bx, by).
double segmentDistance(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// X: two diagonal strokes with round ends.
bool insideCross(double x, double y) {
    constexpr double kNear = 8.0;
    constexpr double kFar = kSide - kNear;
    constexpr double kHalfWidth = 2.6;
    return segmentDistance(x, y, kNear, kNear, kFar, kFar) <= kHalfWidth ||
           segmentDistance(x, y, kFar, kNear, kNear, kFar) <= kHalfWidth;
}

bool insideNothing(double, double) { return false; }

// Share of a pixel's samples that fall inside the shape, as a level from 0 to kBlendLevels.
int coverageLevel(Shape shape, int px, int py) {
    int inside = 0;
    for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
            if (shape(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples)) ++inside;
    constexpr int kTotal = kSamples * kSamples;
    return (inside * kBlendLevels + kTotal / 2) / kTotal;
}

std::vector<GifPixelType> drawCell(Shape shape) {
    std::vector<GifPixelType> pixels(static_cast<size_t>(kSide) * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool edge = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
            const int level = coverageLevel(shape, x, y);
            int index = kBoardIndex;
            if (edge)
                index = kGridIndex;
            else if (level > 0)
                index = kFirstBlend + level - 1;
            pixels[static_cast<size_t>(y) * kSide + x] = static_cast<GifPixelType>(index);
        }
    }
    return pixels;
}

std::array<GifColorType, kPaletteSize> paletteFor(Colour mark) {
    std::array<GifColorType, kPaletteSize> palette{};
    auto set = [&](int index, Colour c) {
        palette[static_cast<size_t>(index)] = GifColorType{
            static_cast<GifByteType>(c.r), static_cast<GifByteType>(c.g), static_cast<GifByteType>(c.b)};
    };
    set(kBoardIndex, kBoard);
    set(kGridIndex, kGrid);
    auto mix = [](int from, int to, int level) {
        return (from * (kBlendLevels - level) + to * level + kBlendLevels / 2) / kBlendLevels;
    };
    for (int level = 1; level <= kBlendLevels; ++level)
        set(kFirstBlend + level - 1,
            Colour{mix(kBoard.r, mark.r, level), mix(kBoard.g, mark.g, level), mix(kBoard.b, mark.b, level)});
    return palette;
}

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

struct EncoderCloser {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};

int appendBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<GifByteType>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Encodes in memory first, so that a failed encoding leaves no half-written file behind.
bool encodeGif(const std::vector<GifPixelType>& pixels, Colour mark, std::vector<GifByteType>& out) {
    auto colours = paletteFor(mark);
    std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(kPaletteSize, colours.data()));
    if (!map) return false;
    int error = 0;
    std::unique_ptr<GifFileType, EncoderCloser> gif(EGifOpen(&out, appendBytes, &error));
    if (!gif) return false;
    bool ok = EGifPutScreenDesc(gif.get(), kSide, kSide, 8, kBoardIndex, map.get()) == GIF_OK &&
              EGifPutImageDesc(gif.get(), 0, 0, kSide, kSide, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(kSide);
    for (int y = 0; ok && y < kSide; ++y) {
        std::copy(pixels.begin() + y * kSide, pixels.begin() + (y + 1) * kSide, line.begin());
        ok = EGifPutLine(gif.get(), line.data(), kSide) == GIF_OK;
    }
    return EGifCloseFile(gif.release(), &error) == GIF_OK && ok;
}

bool writeGif(const std::string& path, const std::vector<GifPixelType>& pixels, Colour mark) {
    std::vector<GifByteType> bytes;
    if (!encodeGif(pixels, mark, bytes)) {
        std::fprintf(stderr, "make_pictures: cannot encode %s\n", path.c_str());
        return false;
    }
    return tools::writeFile("make_pictures", path,
                            {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    struct Cell {
        const char* name;
        Shape shape;
        Colour mark;
    };
    const Cell cells[] = {
        {"0.gif", insideNothing, kBoard}, {"1.gif", insideRing, kBlue}, {"2.gif", insideCross, kRed}};
    for (const Cell& cell : cells)
        if (!writeGif(folder + "/" + cell.name, drawCell(cell.shape), cell.mark)) return 1;
    return 0;
}
