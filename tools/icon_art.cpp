// Draws the application icon by supersampling exact shape tests, fitted to each size's pixel grid.
//
// The design is the one of data/pellmark.svg (a 48-unit view box): a beige board with a brown
// rounded frame, two brown grid lines making four cells, a blue ring in the top left cell and a
// red round-capped X in the bottom right one. The straight lines are widened to whole pixels
// and put on pixel edges, so that they stay sharp at small sizes; the ring's outline meets pixel
// edges too and its hole stays open, so that the O still reads at 16 pixels. Each pixel is sampled on an 8 ×
// 8 raster; every sample takes the colour of the topmost shape it falls in, or none, and the pixel is their
// mean.
#include "icon_art.h"

#include "tool_common.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace icon_art {
namespace {

constexpr double kViewBox = 48.0;
constexpr int kSamples = 8;  // per pixel edge

using tools::Colour;
using tools::kBlue;
using tools::kBoard;
using tools::kRed;
constexpr Colour kFrame = tools::kLine;

struct Point {
    double x, y;
};

// The design placed on one size's pixels, in pixel units.
struct Layout {
    double boardLo = 0, boardHi = 0;  // outer edges of the frame, the same on both axes
    double frameWidth = 0;
    double cornerRadius = 0;  // of the frame's outer edge
    double gridCentre = 0, gridWidth = 0;
    Point ringCentre{}, crossCentre{};
    double ringOuter = 0, ringInner = 0;  // radii of the ring's two edges
    double crossReach = 0;                // from the X's centre to a stroke's end, along each axis
    double markWidth = 0;
};

// A width of at least one pixel, in whole pixels, so that its edges can lie on pixel edges.
double wholePixels(double width) { return std::max(1.0, std::round(width)); }

// The centre of a line of the given whole width nearest to the wanted centre with pixel-edge sides;
// of two as near, the one before. At 16 px that leaves the O a cell of 6 pixels, where a ring of
// 4 fits with a pixel to spare around it, and the X a cell of 7, where its strokes run through
// pixel centres.
double alignedCentre(double wanted, double width) { return std::ceil(wanted - width / 2 - 0.5) + width / 2; }

// The radius nearest to the wanted one for which a circle about centre meets pixel edges at its
// top, bottom, left and right, so that a small ring's outline is not smeared over two pixels.
double alignedRadius(double centre, double wanted) { return centre - std::round(centre - wanted); }

// Each mark is centred in the free space of its cell and sized by the svg's units, of which that
// space holds 20.25: half of the 42 inside the frame, less half of the 1.5-unit grid line.
void placeMarks(Layout& l, double innerLo, double innerHi) {
    const double gridLo = l.gridCentre - l.gridWidth / 2;
    const double gridHi = l.gridCentre + l.gridWidth / 2;
    const double unit = (innerHi - innerLo - l.gridWidth) / 2 / 20.25;
    const double first = (innerLo + gridLo) / 2;
    const double second = (gridHi + innerHi) / 2;
    l.ringCentre = {first, first};
    l.crossCentre = {second, second};
    l.markWidth = 3.5 * unit;
    l.ringOuter = alignedRadius(first, 7.75 * unit);
    // The hole keeps the svg's share of the ring (4.25 of 7.75), so that the O stays open at 16 px.
    l.ringInner = std::max(l.ringOuter - l.markWidth, l.ringOuter * 0.55);
    l.crossReach = 5.5 * unit;
}

Layout layoutFor(int size) {
    const double scale = size / kViewBox;
    Layout l;
    l.frameWidth = wholePixels(2 * scale);
    l.boardLo = std::round(1 * scale);  // the svg's frame starts 1 unit in: x 2 less half its stroke
    l.boardHi = size - l.boardLo;
    l.cornerRadius = 8 * scale;  // rx 7 plus half the stroke
    l.gridWidth = wholePixels(1.5 * scale);
    l.gridCentre = alignedCentre(size / 2.0, l.gridWidth);
    placeMarks(l, l.boardLo + l.frameWidth, l.boardHi - l.frameWidth);
    return l;
}

double length(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// Signed distance to the edge of the board's outer rounded square: negative inside.
double roundedSquareDistance(const Layout& l, Point p) {
    const double centre = (l.boardLo + l.boardHi) / 2;
    const double straight = (l.boardHi - l.boardLo) / 2 - l.cornerRadius;
    const double qx = std::abs(p.x - centre) - straight;
    const double qy = std::abs(p.y - centre) - straight;
    const double outside = length(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - l.cornerRadius;
}

// Distance from p to the segment from a to b.
double segmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return length(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool inCross(const Layout& l, Point p) {
    const Point c = l.crossCentre;
    const double r = l.crossReach;
    const double half = l.markWidth / 2;
    return segmentDistance(p, {c.x - r, c.y - r}, {c.x + r, c.y + r}) <= half ||
           segmentDistance(p, {c.x + r, c.y - r}, {c.x - r, c.y + r}) <= half;
}

bool inRing(const Layout& l, Point p) {
    const double r = length(p.x - l.ringCentre.x, p.y - l.ringCentre.y);
    return r <= l.ringOuter && r >= l.ringInner;
}

bool inGridLine(const Layout& l, Point p) {
    const double half = l.gridWidth / 2;
    return std::abs(p.x - l.gridCentre) <= half || std::abs(p.y - l.gridCentre) <= half;
}

// The colour of the topmost shape at p, or none outside the board.
std::optional<Colour> colourAt(const Layout& l, Point p) {
    const double edge = roundedSquareDistance(l, p);
    if (edge > 0) return std::nullopt;
    if (edge > -l.frameWidth) return kFrame;
    if (inCross(l, p)) return kRed;
    if (inRing(l, p)) return kBlue;
    if (inGridLine(l, p)) return kFrame;
    return kBoard;
}

// Rounded integer division, for the mean of the samples.
uint32_t share(uint32_t sum, uint32_t count) { return (2 * sum + count) / (2 * count); }

uint32_t drawPixel(const Layout& l, int px, int py) {
    uint32_t r = 0, g = 0, b = 0, covered = 0;
    for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
            const Point p{px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples};
            if (const auto c = colourAt(l, p)) {
                r += c->r;
                g += c->g;
                b += c->b;
                ++covered;
            }
        }
    }
    if (covered == 0) return 0;
    constexpr uint32_t kTotal = kSamples * kSamples;
    const uint32_t alpha = share(covered * 255, kTotal);
    return alpha << 24 | share(r, covered) << 16 | share(g, covered) << 8 | share(b, covered);
}

}  // namespace

std::vector<uint32_t> drawIcon(int size) {
    const Layout l = layoutFor(size);
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) pixels[static_cast<size_t>(y) * size + x] = drawPixel(l, x, y);
    return pixels;
}

std::vector<uint32_t> drawMaskableIcon(int size) {
    // The board's farthest points, on its rounded corners, lie 0.638 × its size from its
    // centre; at 5/8 of the whole size that is 0.399 × the size, inside the kept circle.
    const int inner = size * 5 / 8;
    const int offset = (size - inner) / 2;
    const std::vector<uint32_t> icon = drawIcon(inner);
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size, kMaskBackground);
    for (int y = 0; y < inner; ++y) {
        for (int x = 0; x < inner; ++x) {
            const uint32_t p = icon[static_cast<size_t>(y) * inner + x];
            const uint32_t a = p >> 24;
            uint32_t out = 0xff000000;
            for (int shift : {16, 8, 0}) {
                const uint32_t over = p >> shift & 0xff, under = kMaskBackground >> shift & 0xff;
                out |= share(over * a + under * (255 - a), 255) << shift;
            }
            pixels[static_cast<size_t>(y + offset) * size + x + offset] = out;
        }
    }
    return pixels;
}

}  // namespace icon_art
