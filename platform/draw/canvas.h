// A rectangle of 32-bit ARGB pixels: what the toolkit draws into and what pictures decode to.
#pragma once

#include "platform/draw/rect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The most pixels per point a window is drawn at, as a whole number.
constexpr int kMaxScale = 4;

// Scales are counted in 120ths of a pixel per point (Wayland's unit for fractional scales):
// kScaleUnit is one pixel per point, and a window's scale lies from kMinScaleUnits to
// kMaxScaleUnits (1 to 4 pixels per point, in steps of 1/120).
constexpr int kScaleUnit = 120;
constexpr int kMinScaleUnits = kScaleUnit;
constexpr int kMaxScaleUnits = kMaxScale * kScaleUnit;

// The pixel edge of a point edge at the scale (120ths): the nearest whole pixel, halves
// rounding up. Neighbours share an edge, so areas mapped edge by edge meet without gaps or
// overlaps; at whole scales it is the point times the scale.
inline int pixelEdge(int points, int scale) {
    const int64_t scaled = int64_t{points} * scale + kScaleUnit / 2;
    const int64_t edge = scaled >= 0 ? scaled / kScaleUnit : -((-scaled + kScaleUnit - 1) / kScaleUnit);
    return static_cast<int>(std::clamp<int64_t>(edge, INT32_MIN, INT32_MAX));
}
// The point whose pixels (from its pixelEdge to the next point's) hold the pixel; rounds down,
// also left of the window.
inline int pointAt(int pixel, int scale) {
    if (scale <= 0) return pixel;
    // The largest point p with p × scale + 60 ≤ 120 × pixel + 119.
    const int64_t numerator = int64_t{pixel} * kScaleUnit + kScaleUnit / 2 - 1;
    const int64_t point = numerator >= 0 ? numerator / scale : -((-numerator + scale - 1) / scale);
    return static_cast<int>(std::clamp<int64_t>(point, INT32_MIN, INT32_MAX));
}
// A length of whole points in pixels at the scale, rounded: a line one point thick, a margin.
inline int pixelLength(int points, int scale) { return pixelEdge(points, scale) - pixelEdge(0, scale); }

// A rectangle in points as pixels at the scale (120ths), edge by edge.
inline Rect scaled(Rect r, int scale) {
    const int x0 = pixelEdge(r.x, scale), y0 = pixelEdge(r.y, scale);
    return {x0, y0, pixelEdge(r.x + r.w, scale) - x0, pixelEdge(r.y + r.h, scale) - y0};
}

// A canvas's pixels: a vector of its own, or memory a display lent it (where the server reads
// them without a copy), which it keeps alive while it holds it. Copies always own their pixels.
class CanvasPixels {
public:
    using value_type = uint32_t;
    using iterator = uint32_t*;
    using const_iterator = const uint32_t*;

    CanvasPixels() = default;
    CanvasPixels(std::vector<uint32_t> owned) : owned_(std::move(owned)) {}  // NOLINT: as a vector
    CanvasPixels(const CanvasPixels& other) : owned_(other.begin(), other.end()) {}
    CanvasPixels(CanvasPixels&&) noexcept = default;
    CanvasPixels& operator=(const CanvasPixels& other) {
        if (this != &other) *this = CanvasPixels(other);
        return *this;
    }
    CanvasPixels& operator=(CanvasPixels&&) noexcept = default;

    // Pixels of its own, `count` of them, each `fill`; memory lent before is let go first.
    void assign(size_t count, uint32_t fill) {
        dropLent();
        owned_.assign(count, fill);
    }
    // Lent memory of `count` pixels in place of its own, which it frees.
    void lend(std::shared_ptr<uint32_t> memory, size_t count) {
        std::vector<uint32_t>().swap(owned_);
        lent_ = std::move(memory);
        lentCount_ = lent_ ? count : 0;
    }
    bool lent() const { return lent_ != nullptr; }

    uint32_t* data() { return lent_ ? lent_.get() : owned_.data(); }
    const uint32_t* data() const { return lent_ ? lent_.get() : owned_.data(); }
    size_t size() const { return lent_ ? lentCount_ : owned_.size(); }
    bool empty() const { return size() == 0; }
    uint32_t& operator[](size_t i) { return data()[i]; }
    const uint32_t& operator[](size_t i) const { return data()[i]; }
    uint32_t* begin() { return data(); }
    uint32_t* end() { return data() + size(); }
    const uint32_t* begin() const { return data(); }
    const uint32_t* end() const { return data() + size(); }

    friend bool operator==(const CanvasPixels& a, const CanvasPixels& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    void dropLent() {
        lent_.reset();
        lentCount_ = 0;
    }

    std::vector<uint32_t> owned_;
    std::shared_ptr<uint32_t> lent_;
    size_t lentCount_ = 0;
};

// Pixels are 32-bit words, row after row, with alpha in the top byte; alpha 0 is a transparent
// pixel of a picture. On the desktop a word is 0xAARRGGBB, as the display servers take it. The
// page's canvas reads its memory as the bytes R, G, B, A, a little-endian 0xAABBGGRR, and the
// page build keeps its words so, so that a present hands the browser the canvas itself rather
// than a converted copy. Red and blue are the only channels that move: code that handles every
// channel alike (fills, blends) works in either order, and colours are made by `pixelOf` and
// `pixelFromArgb`.
#ifdef __EMSCRIPTEN__
constexpr int kRedShift = 0;
constexpr int kBlueShift = 16;
#else
constexpr int kRedShift = 16;
constexpr int kBlueShift = 0;
#endif

// The pixel of the given channels, each 0 to 255.
constexpr uint32_t pixelOf(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
    return (alpha << 24) | (red << kRedShift) | (green << 8) | (blue << kBlueShift);
}
// The pixel of a colour written 0xAARRGGBB.
constexpr uint32_t pixelFromArgb(uint32_t argb) {
    return pixelOf(argb >> 24, (argb >> 16) & 0xFFu, (argb >> 8) & 0xFFu, argb & 0xFFu);
}

struct Canvas {
    int width = 0;
    int height = 0;
    CanvasPixels pixels;
    int scale = kScaleUnit;  // 120ths of a pixel per point of what the toolkit draws; pictures decode at one

    void resize(int w, int h, uint32_t fill) {
        width = w;
        height = h;
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), fill);
    }
    // The size for a canvas about to be drawn whole, its pixels not yet written: memory of its
    // own, or lent memory as it is. A colour written first would only be drawn over, and on a
    // large canvas that pass is a good part of a window's first drawing.
    void resizeToDraw(int w, int h) {
        const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
        lendToDraw(std::shared_ptr<uint32_t>(new uint32_t[count], std::default_delete<uint32_t[]>()), w, h);
    }
    void lendToDraw(std::shared_ptr<uint32_t> memory, int w, int h) {
        width = w;
        height = h;
        pixels.lend(std::move(memory), static_cast<size_t>(w) * static_cast<size_t>(h));
    }
    // Lent memory of w × h pixels as the canvas, filled.
    void lend(std::shared_ptr<uint32_t> memory, int w, int h, uint32_t fill) {
        width = w;
        height = h;
        const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
        pixels.lend(std::move(memory), count);
        std::fill_n(pixels.data(), pixels.size(), fill);
    }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    Rect bounds() const { return {0, 0, width, height}; }
};
