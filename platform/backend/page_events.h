// What the page's pointer events mean to the toolkit: positions, buttons, and the routing of
// presses between a window's content and our title bar. Pure: no page involved.
#pragma once

#include "platform/backend/display.h"
#include "platform/backend/title_bar.h"

#include <vector>

// A position on the page comes as CSS pixels in 1/256 steps, relative to the window's canvas.
constexpr int kPageFixedOne = 256;

// The buffer pixel a CSS position lies in, at the window's scale (rounded down, also left of
// or above the canvas, where a captured pointer may go).
int pagePixel(int fixed, int scale);
// The CSS pixel a position lies in (rounded down).
int pageCssPixel(int fixed);
// The toolkit's button for a DOM `button` value: main 1, middle 2, secondary 3, any other 0.
int pageButton(int domButton);

// One pointer event as the page's handlers record it.
struct PagePointer {
    enum Kind { Down, Up, Move, Cancel };
    Kind kind = Move;
    DisplayHandle window = 0;
    int pointer = 0;  // the DOM pointerId: a mouse, a pen, one finger
    int x = 0;        // 1/256 CSS pixels from the canvas's corner
    int y = 0;
    int pageX = 0;   // 1/256 CSS pixels from the page's corner: a dragged window moves under the
    int pageY = 0;   // pointer, so its own corner is no fixed point
    int button = 0;  // DOM numbering, for Down and Up
};

// One thing the back end does for a pointer event.
struct PageAction {
    enum Kind {
        Report,     // hand `event` to the toolkit
        StartDrag,  // the bar was taken at (x, y), CSS pixels on the page
        DragTo,     // the pointer that holds the bar is at (x, y), CSS pixels on the page
        CloseLook,  // draw the close gadget pressed (`pressed`) or raised again
    };
    Kind kind = Report;
    DisplayEvent event;
    bool pressed = false;
    int x = 0;
    int y = 0;

    bool operator==(const PageAction&) const = default;
};

// Follows the one pointer that holds a press. A press belongs to where it began: one on the
// content is reported with the moves and the release that end it, in content pixels (the page
// captures the pointer, so those arrive also from outside the window); one on our bar drags the
// window or works the close gadget and never reaches the toolkit. Other pointers that go down
// meanwhile (a second finger) are ignored until the first lets go.
class PageRoute {
public:
    // The bar and scale are those of the window the event names.
    std::vector<PageAction> handle(const PagePointer& input, const TitleBar& bar);
    // The window is gone: whatever the pointer did over it ends without news.
    void forget(DisplayHandle window);

    bool holding() const { return press_.owner() != BarPress::Owner::None; }

private:
    PageAction report(DisplayEvent::Kind kind, const PagePointer& input, const TitleBar& bar) const;
    std::vector<PageAction> press(const PagePointer& input, const TitleBar& bar);
    std::vector<PageAction> release(const PagePointer& input, const TitleBar& bar);
    std::vector<PageAction> cancel(const PagePointer& input, const TitleBar& bar);

    DisplayHandle window_ = 0;
    int pointer_ = 0;
    BarPress press_;
    bool dragging_ = false;  // the bar's press was the left button's: the window follows
};
