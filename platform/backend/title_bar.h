// Our own title bar, drawn above a window's content where the compositor draws no frame.
#pragma once

#include "platform/draw/canvas.h"

#include <optional>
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
    // Our bar over content of width × contentHeight pixels at a scale in 120ths of a pixel per
    // point: the bar for the font's line at the whole scale at or below it, a whole number of
    // points high; at a fractional scale its pixels are those between the content's bottom edge
    // in points and the window's, so that the whole window is a whole number of points. It is
    // drawn and hit-tested at that whole scale.
    static TitleBar atScale(int width, int contentHeight, int scale);

    // A square inside the bar's right end.
    Rect closeGadget() const;
    // Anything below the bar is content, also beyond the surface while a press holds the pointer.
    Place placeOf(int x, int y) const;
    int contentY(int surfaceY) const { return surfaceY - height; }

    bool operator==(const TitleBar&) const = default;
};

// A press on a window that carries our bar, as the Wayland and the page back ends both follow it:
// where the first button went down decides who owns the press. The close gadget is lit while a
// press that began on it is over it; its release there closes the window.
class BarPress {
public:
    enum class Owner { None, Content, Bar, Close };

    // The first button goes down at (x, y), the window's pixels: the content's below the bar, the
    // close gadget's for the left button (1) on it, else the bar's (a move, for the left button).
    Owner begin(const TitleBar& bar, int x, int y, int button);
    // The pointer is at (x, y) while the press holds: the close gadget's new look (lit or not)
    // where it changes.
    std::optional<bool> follow(const TitleBar& bar, int x, int y);
    // The left button of a press on the close gadget goes up: true where that closes the window
    // (the gadget was lit). The press stays the bar's for any other button still down.
    bool releaseClose();
    // The press ends (all buttons up, the pointer taken, the window gone): true where the gadget
    // was lit and must be drawn raised again.
    bool end();

    Owner owner() const { return owner_; }

private:
    Owner owner_ = Owner::None;
    bool closeLit_ = false;
};

// The bar in the toolkit's look, filling the canvas (which has the bar's size): grey strip,
// raised bevel, the title cut off before the close gadget, the gadget recessed while pressed.
void drawTitleBar(Canvas& bar, const std::string& title, bool closePressed, int scale = 1);
