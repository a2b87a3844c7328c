// A rectangle of 32-bit ARGB pixels: what the toolkit draws into and what pictures decode to.
#pragma once

#include "platform/draw/rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>


// The most pixels per point a window is drawn at.
constexpr int kMaxScale = 4;

// A rectangle in points as pixels at `scale` pixels per point.
inline Rect scaled(Rect r, int scale) { return {r.x * scale, r.y * scale, r.w * scale, r.h * scale}; }

// Pixels are 0xAARRGGBB, row after row; alpha 0 is a transparent pixel of a picture.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    int scale = 1;  // pixels per point of what the toolkit draws on it; pictures decode at 1

    void resize(int w, int h, uint32_t fill) {
        width = w;
        height = h;
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), fill);
    }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    Rect bounds() const { return {0, 0, width, height}; }
};
