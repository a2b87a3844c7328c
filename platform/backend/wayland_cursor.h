// The pointer's look on Wayland: which cursor theme, at which size, shown at which buffer scale.
// Pure: no connection involved.
#pragma once

#include <string>

struct CursorChoice {
    std::string theme;  // empty: libwayland-cursor's default
    int size = 24;      // pixels: the points asked for times the scale

    bool operator==(const CursorChoice&) const = default;
};

constexpr int kDefaultCursorSize = 24;
constexpr int kMaxCursorSize = 256;  // points: beyond any theme

// The theme from XCURSOR_THEME (the default when unset or empty) and the size from XCURSOR_SIZE
// (a whole number of points, 1 to kMaxCursorSize; else 24), in pixels at the scale (120ths of a
// pixel per point, one pixel or more; rounded half up).
CursorChoice chooseCursor(const char* theme, const char* size, int scale);
// The buffer scale a cursor image of width × height pixels is shown at: the whole scale where
// both divide by it (the compositor refuses a buffer that does not), else 1.
int cursorBufferScale(int width, int height, int scale);
