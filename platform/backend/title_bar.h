// Our own title bar, drawn above a window's content where the compositor draws no frame.
#pragma once

#include "platform/draw/canvas.h"

#include <string>

// Where things are on a window that carries our bar: the strip on top with the close gadget at
// its right end, the content below it at its own size. Coordinates are the buffer's pixels, at
// the window's scale.
struct TitleBar {
    enum class Place { Content, Bar, Close };

    int width = 0;   // the window's: bar and content are equally wide
    int height = 0;  // 0 where the compositor frames the window: the surface is the content
    int scale = 1;   // pixels per point

    // A bar for text of the given line height (pixels at the scale): the line with room for the
    // bevel and a margin, a whole number of points high.
    static TitleBar forText(int width, int lineHeight, int scale = 1);

    // A square inside the bar's right end.
    Rect closeGadget() const;
    // Anything below the bar is content, also beyond the surface while a press holds the pointer.
    Place placeOf(int x, int y) const;
    int contentY(int surfaceY) const { return surfaceY - height; }
};

// The bar in the toolkit's look, filling the canvas (which has the bar's size): grey strip,
// raised bevel, the title cut off before the close gadget, the gadget recessed while pressed.
void drawTitleBar(Canvas& bar, const std::string& title, bool closePressed, int scale = 1);
