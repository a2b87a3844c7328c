// The placement of the page's windows: pure arithmetic on CSS pixels.
#include "platform/backend/page_layout.h"

#include <algorithm>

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
