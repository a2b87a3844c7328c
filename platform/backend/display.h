// The narrow seam between the toolkit and a display server: windows and pixels out, events pulled in.
#pragma once

#include "platform/draw/canvas.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// A back end's name for one of its windows; 0 names none.
using DisplayHandle = uint32_t;

// Input and window news, in the window's own pixels, as the toolkit consumes them.
struct DisplayEvent {
    enum Kind {
        MouseDown,  // button 1 left, 2 middle, 3 right (others: 0)
        MouseUp,
        MouseMove,
        PointerLost,   // a press can no longer end in this window (grab taken, focus gone)
        Key,           // a key went down: key, keysym, modifiers, time and text below
        KeyUp,         // a key came up, with the same fields
        FocusIn,       // the window has the keyboard focus now
        FocusOut,      // the window lost the keyboard focus (a press held there ends too)
        CloseRequest,  // the user asked the window to close (frame's close button)
        Expose,        // area must be shown again from the canvas
        Destroyed,     // the window went away without the toolkit asking
        Rescale,       // scale: the window shows best at this scale now (it moved to another screen)
    };
    Kind kind = MouseMove;
    DisplayHandle window = 0;
    int x = 0;
    int y = 0;
    int button = 0;
    uint32_t key = 0;        // the server's hardware code of the key
    uint32_t keysym = 0;     // the key's X keysym as the layout and modifiers make it; 0 unknown
    uint32_t modifiers = 0;  // the server's modifier state when it happened (X11's bits)
    uint32_t time = 0;       // the server's time of it, in milliseconds
    std::string text;        // what the key types, in UTF-8; empty for keys that type nothing
    Rect area;               // for Expose
    int scale = 0;           // for Rescale, in 120ths as every scale here

    bool operator==(const DisplayEvent&) const = default;
};

// An application icon at one size: a view of size × size 0xAARRGGBB pixels that live for the
// whole run (the program's are compiled in), so that nobody keeps a copy.
struct IconImage {
    int size = 0;
    std::span<const uint32_t> pixels;
};

// Every scale at the seam is in 120ths of a pixel per point (kScaleUnit, 120, is one pixel per
// point), from kMinScaleUnits to kMaxScaleUnits: 150 is 1.5. Sizes and positions stay in whole
// pixels.

// What a window asks of the display when it opens. Sizes are in pixels: the toolkit lays out in
// points and draws scale / 120 pixels for each, each point edge rounded to the nearest pixel.
struct WindowSpec {
    std::string title;
    int width = 0;
    int height = 0;
    int scale = kScaleUnit;
    // The program's first window; the others are dialogs that belong to it and stay above it.
    DisplayHandle parent = 0;
};

// One connection to a display server. The toolkit owns it, calls it from one thread and pulls
// events from it; a back end never calls back into the toolkit.
class Display {
public:
    Display() = default;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    virtual ~Display() = default;

    // The scale (120ths of a pixel per point, kMinScaleUnits to kMaxScaleUnits) for a new window
    // of width × height points: what the user's settings or the screen ask for, made smaller
    // where the window would not fit.
    virtual int scaleFor(int width, int height) {
        (void)width;
        (void)height;
        return kScaleUnit;
    }
    // A visible window of the given inner size, centred where the server lets us, not resizable;
    // 0 on failure.
    virtual DisplayHandle openWindow(const WindowSpec& spec) = 0;
    virtual void closeWindow(DisplayHandle window) = 0;
    virtual void raiseWindow(DisplayHandle window) = 0;
    virtual void setTitle(DisplayHandle window, const std::string& title) = 0;
    // A new size in pixels, drawn at the scale (120ths) from the next present on, which shows
    // all of it.
    virtual void resizeWindow(DisplayHandle window, int width, int height, int scale) = 0;
    // Where the window's inside is on the screen, in pixels; false where the server keeps the
    // places of windows to itself.
    virtual bool windowOrigin(DisplayHandle window, int* x, int* y) {
        (void)window;
        (void)x;
        (void)y;
        return false;
    }
    // The icon the server shows for every window opened after this call.
    virtual void setIcons(std::span<const IconImage> icons) { (void)icons; }

    // Memory for an open window's canvas of width × height pixels that the server reads as it
    // is, so that a present copies nothing; null where the display has none to offer, and the
    // canvas then keeps pixels of its own. The memory stays valid for as long as it is held.
    virtual std::shared_ptr<uint32_t> canvasMemory(DisplayHandle window, int width, int height) {
        (void)window;
        (void)width;
        (void)height;
        return nullptr;
    }

    // Puts the given areas of the canvas on the window, as one update. The areas are inside the
    // canvas, which has the window's size.
    virtual void present(DisplayHandle window, const Canvas& canvas, std::span<const Rect> areas) = 0;

    // The descriptor to sleep on: readable when events may have arrived.
    virtual int descriptor() const = 0;
    // A back end whose events come through no descriptor (the page's) sleeps here itself until
    // events may have arrived, and returns true; false (the default) has the toolkit poll the
    // descriptor.
    virtual bool sleepUntilEvents() { return false; }
    // Sends what is buffered; called before every sleep. May read events while it writes.
    virtual void flush() = 0;
    // Part of what was sent is still waiting for the server to take it: the sleep then also
    // wakes when the descriptor can be written, and flushes again.
    virtual bool wantsWrite() const { return false; }
    // Waits until the server has taken everything sent so far; benchmarks use it.
    virtual void sync() {}
    // Takes one event that has arrived, reading the descriptor if needed; never blocks.
    // False when none is left.
    virtual bool nextEvent(DisplayEvent& event) = 0;
    // The sleep saw the descriptor readable (or closed). A back end may read its descriptor
    // only after this, once a read has found it empty: the program wakes for other sources
    // too (the accessibility bus), and a read that finds nothing costs as much as one that
    // finds something. Until then it takes what it has already read.
    virtual void descriptorReadable() {}
    // The connection is gone (server ended, protocol error): nothing more will come.
    virtual bool lost() const = 0;
    // Why it is gone, for the line that reports it ("the compositor closed the connection");
    // empty when the back end cannot tell.
    virtual std::string lostReason() const { return {}; }
    // Names the display, for messages ("X display :0").
    virtual std::string name() const = 0;
};

// Opens the display the session offers; null and one line in *error when there is none.
using DisplayOpener = std::unique_ptr<Display> (*)(std::string* error);

// The toolkit's one display, opened on first use through the opener set at start-up.
void setDisplayOpener(DisplayOpener opener);
// Opens the display once; false when there is none. Later calls report the first outcome.
bool displayStart();
bool displayStarted();
// The open display, or null.
Display* display();
// Closes every window and the display; the next displayStart opens it again.
void displayStop();
