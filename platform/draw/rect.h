// Rectangles and the area lists that windows and back ends keep of what changed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const Rect&) const = default;
};

// The longest side, in pixels, of any window or canvas.
constexpr int kMaxSide = 16384;
// An area list longer than this becomes the one area that holds them all.
constexpr size_t kMaxAreas = 16;

// The smallest rectangle that holds both; an empty one adds nothing.
inline Rect unite(Rect a, Rect b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// What the two have in common; empty (w or h 0) where they do not meet.
inline Rect intersect(Rect a, Rect b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

inline bool within(Rect inner, Rect outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Adds an area to a list of areas to show: one already held adds nothing, and a list that
// would grow past kMaxAreas becomes their union.
inline void addArea(std::vector<Rect>& list, Rect area) {
    if (area.empty()) return;
    for (const Rect& r : list)
        if (within(area, r)) return;
    if (list.size() >= kMaxAreas) {
        for (const Rect& r : list) area = unite(area, r);
        list.clear();
    }
    list.push_back(area);
}
