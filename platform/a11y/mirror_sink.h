// Where the page's mirror of the accessible tree goes: elements of the page's DOM, one for each
// window and gadget a screen reader reads, placed over what they stand for. The page build's
// sink writes the DOM; tests record what is asked of it.
#pragma once

#include "platform/backend/display.h"

#include <string>

namespace a11y {

class MirrorSink {
public:
    enum Kind {
        Group,   // holds others; read only where it has a name
        Button,  // the one action, a click
        Text,    // read-only text: a label, a score, the turn
        Close,   // the window's close gadget in its title bar
    };
    // Places in hundredths of a percent of the window's content (10000 is the whole width or
    // height), so that an element stays over its gadget at any scale of the canvas.
    struct Place {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Place&) const = default;
    };

    virtual ~MirrorSink() = default;
    // The layer over a window's content, in the display's element for that window; content
    // is the content's size in pixels, which the page's canvas holds below its title bar.
    virtual void window(int id, DisplayHandle handle, bool dialog, int contentWidth, int contentHeight) = 0;
    virtual void node(int id, int parent, Kind kind, const std::string& name, Place place) = 0;
    virtual void rename(int id, const std::string& name) = 0;
    virtual void remove(int id) = 0;
    // The element takes the focus, so that a screen reader reads it (a dialog: with its text).
    virtual void focus(int id) = 0;
    // The next element the screen reader activated since the last call; false when none.
    virtual bool nextActivation(int* id) = 0;
};

}  // namespace a11y
