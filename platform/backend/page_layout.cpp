// The placement and the fitted scale of the page's windows: pure arithmetic on pixels.
#include "platform/backend/page_layout.h"

#include <algorithm>
#include <cstdint>

namespace {

// Moves [start, start + size) into [0, room) where it fits, else to 0.
int keptInside(int start, int size, int room) { return std::max(0, std::min(start, room - size)); }

}  // namespace

PagePlace centredInView(PageView view, int width, int height) {
    return {std::max(0, (view.width - width) / 2), std::max(0, (view.height - height) / 2)};
}

PagePlace centredOver(const PageBox& parent, int width, int height, PageView view) {
    const int left = parent.left + (parent.width - width) / 2;
    const int top = parent.top + (parent.height - height) / 2;
    return {keptInside(left, width, view.width), keptInside(top, height, view.height)};
}

PagePlace draggedTo(PagePlace start, int dx, int dy, int width, PageView view, int grip) {
    grip = std::min(grip, width);
    const int left = std::clamp(start.left + dx, grip - width, std::max(grip - width, view.width - grip));
    const int top = std::clamp(start.top + dy, 0, std::max(0, view.height - grip));
    return {left, top};
}

int fittedScale(const PageFit& fit, int width, int height, const std::function<int(int)>& barHeight) {
    constexpr int kUnit = 120, kLeast = kUnit, kMost = 4 * kUnit;
    if (width <= 0 || height <= 0 || fit.ratio <= 0) return kLeast;
    const int64_t margin = int64_t{2} * fit.margin * fit.ratio / kUnit;
    const int64_t roomWidth = fit.view.width - margin, roomHeight = fit.view.height - margin;
    const int most = static_cast<int>(std::clamp<int64_t>(int64_t{fit.growth} * fit.ratio, kLeast, kMost));
    // A point edge lands on round(points × scale / 120), as the toolkit draws it.
    const auto pixels = [](int points, int scale) { return (int64_t{points} * scale + kUnit / 2) / kUnit; };
    const auto fits = [&](int scale) {
        return pixels(width, scale) <= roomWidth && pixels(height, scale) + barHeight(scale) <= roomHeight;
    };
    // The content alone bounds the scale from above; the bar, a few points high, takes a few steps off.
    const int64_t bound = std::min(roomWidth * kUnit / width, roomHeight * kUnit / height) + 1;
    int scale = static_cast<int>(std::clamp<int64_t>(bound, kLeast, most));
    while (scale > kLeast && !fits(scale)) --scale;
    return scale;
}

bool insideView(PagePlace at, int width, int height, PageView view) {
    return at.left >= 0 && at.top >= 0 && at.left + width <= view.width && at.top + height <= view.height;
}

PagePlace keptInView(PagePlace at, int width, int height, PageView view) {
    return {keptInside(at.left, width, view.width), keptInside(at.top, height, view.height)};
}

int closeReachLeft(int width, int gadgetLeft, int reach) {
    return std::min(gadgetLeft, std::max(width - reach, width / 2));
}
