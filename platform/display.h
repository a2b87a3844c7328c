// The narrow seam between the toolkit and the display system: windows, pixels out, input in.
#pragma once

#include "platform/canvas.h"

#include <cstdint>
#include <span>
#include <string>

struct DisplayWindow;  // one window on the display, opaque to the toolkit
struct WindowObject;

// Input as the toolkit sees it, already addressed to one window.
struct InputEvent {
    enum Kind { MouseDown, MouseUp, MouseMove, Key, CloseRequest, Expose };
    Kind kind = MouseMove;
    int x = 0;
    int y = 0;
    int button = 1;     // 1 left, 2 middle, 3 right
    uint32_t key = 0;   // a raw key code for Key
};

// Opens the display once; false when there is none. Later calls report the first outcome.
bool displayStart();
bool displayStarted();
// Closes every window and the display.
void displayStop();

// A visible window of the given inner size, centred and not resizable; null on failure.
DisplayWindow* displayOpenWindow(const std::string& title, int width, int height,
                                 WindowObject* owner);
void displayCloseWindow(DisplayWindow* window);
void displayRaiseWindow(DisplayWindow* window);
void displaySetTitle(DisplayWindow* window, const std::string& title);
void displayResizeWindow(DisplayWindow* window, int width, int height);

// Copies the given areas of the canvas to the window and shows them, in one update.
void displayPresent(DisplayWindow* window, const Canvas& canvas, std::span<const Rect> areas);
// What the window shows, read back from the display.
bool displayReadPixels(DisplayWindow* window, Canvas& out);

// Sleeps until input arrives, then hands every queued event to its window (deliverInput)
// and turns a posted break into the break signal.
void displayWaitAndDispatch();
// Safe from any thread: wakes the wait with a break.
void displayPostBreak();
// Shows a one-line error in a message box where a display is available.
void displayShowError(const std::string& title, const std::string& message);
