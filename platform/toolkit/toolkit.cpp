// Opening and closing the toolkit around a run of the program.
#include "platform/toolkit/toolkit.h"

#include "platform/backend/display.h"
#include "platform/draw/font.h"
#include "platform/toolkit/intuition.h"

bool openToolkit(std::string* error) {
    // The classes are built in; the font is the one thing that can be missing.
    if (!BITMAP_GetClass() || !LAYOUT_GetClass() || !WINDOW_GetClass()) {
        *error = "cannot open the window classes";
        return false;
    }
    return fontIsOpen() || openFont(error);
}

void closeToolkit() {
    displayStop();
    closeFont();
}
