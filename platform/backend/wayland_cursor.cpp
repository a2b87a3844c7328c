// Chooses the cursor theme and size from XCURSOR_THEME, XCURSOR_SIZE and the screen's scale.
#include "platform/backend/wayland_cursor.h"

#include "platform/draw/canvas.h"

#include <algorithm>

CursorChoice chooseCursor(const char* theme, const char* size, int scale) {
    CursorChoice choice;
    if (theme) choice.theme = theme;
    int points = 0;
    // An unset or empty size is read as "x", whose non-digit leads to the default.
    for (const char* p = size && *size ? size : "x"; *p; ++p) {
        if (*p < '0' || *p > '9') {
            points = 0;
            break;
        }
        points = std::min(points * 10 + (*p - '0'), kMaxCursorSize + 1);  // saturates: no overflow
    }
    if (points < 1 || points > kMaxCursorSize) points = kDefaultCursorSize;
    // Adding half a unit rounds to nearest: 25 points at 180 give (4500 + 60) / 120 = 38 pixels.
    choice.size = (points * std::max(scale, kScaleUnit) + kScaleUnit / 2) / kScaleUnit;
    return choice;
}

int cursorBufferScale(int width, int height, int scale) {
    if (scale <= 1 || width <= 0 || height <= 0) return 1;
    // At scale 2, 48 × 48 keeps 2, while 25 × 25 falls back to 1.
    return width % scale == 0 && height % scale == 0 ? scale : 1;
}
