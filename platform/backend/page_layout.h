// Where the page puts its windows and at what scale: the main window fitted to the view and
// centred, dialogs over it, bars dragged.
#pragma once

#include <functional>

// A window's top-left corner on the page, in the view's pixels.
struct PagePlace {
    int left = 0;
    int top = 0;

    bool operator==(const PagePlace&) const = default;
};

// A window's place and its size on the page, in the view's pixels.
struct PageBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The visible part of the page. The page display counts it, and places and sizes, in device
// pixels, so that every window's canvas starts and ends on a device pixel.
struct PageView {
    int width = 0;
    int height = 0;
};

// The main window centred in the view; never left of or above the page's corner, so that a
// window larger than the view starts at its top-left and the page scrolls to the rest.
PagePlace centredInView(PageView view, int width, int height);
// A dialog centred over its main window, then moved into the view where it fits there.
PagePlace centredOver(const PageBox& parent, int width, int height, PageView view);
// A window whose bar was taken at `start` and dragged by (dx, dy): it follows the pointer, but
// its bar stays on the page and `grip` pixels of it stay inside the view on each side, so that
// it can always be taken again.
PagePlace draggedTo(PagePlace start, int dx, int dy, int width, PageView view, int grip = 32);

// What the main window is fitted to: the view in device pixels, the page's pixel ratio in
// 120ths (device pixels per CSS pixel), a margin kept free on each side and the most the
// windows may grow, both in CSS pixels.
struct PageFit {
    PageView view;
    int ratio = 120;
    int margin = 8;  // CSS pixels on each side
    int growth = 2;  // at most this many CSS pixels per point, on a large screen
};

// The largest scale, in 120ths of a device pixel per point, at which a window of width × height
// points with a bar of barHeight(scale) device pixels above it lies inside the view less its
// margins: landscape views are limited by their height, portrait ones by their width. Never
// more than growth × the ratio nor 4 pixels per point, never less than 1 (where even that does
// not fit, the window starts at the view's corner and the page scrolls to the rest).
int fittedScale(const PageFit& fit, int width, int height, const std::function<int(int scale)>& barHeight);

// Whether a window of the size lies wholly inside the view.
bool insideView(PagePlace at, int width, int height, PageView view);
// A window moved by the least that brings it inside the view; one larger than the view to its
// top-left corner.
PagePlace keptInView(PagePlace at, int width, int height, PageView view);

// The left edge of what a press takes as the close gadget on a bar `width` pixels wide whose
// gadget starts at `gadgetLeft`: at least `reach` pixels from the bar's right end (a finger's
// width), at most the bar's right half, never less than the gadget itself.
int closeReachLeft(int width, int gadgetLeft, int reach);
