// Where the page puts its windows: the main window centred, dialogs over it, bars dragged.
#pragma once

// A window's top-left corner on the page, in CSS pixels.
struct PagePlace {
    int left = 0;
    int top = 0;

    bool operator==(const PagePlace&) const = default;
};

// A window's place and its size on the page, in CSS pixels.
struct PageBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The visible part of the page, in CSS pixels.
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
