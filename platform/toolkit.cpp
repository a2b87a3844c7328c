// Opening and closing the toolkit around a run of the program.
#include "platform/display.h"
#include "platform/font.h"
#include "platform/intuition.h"
#include "platform/startup.h"

bool openToolkit(std::string* error) {
    // The classes are built in; the font is the one thing that can be missing.
    if (!BITMAP_GetClass() || !LAYOUT_GetClass() || !WINDOW_GetClass()) {
        *error = "cannot open the window classes";
        return false;
    }
    if (fontIsOpen()) return true;
    // Finding and opening the font (fontconfig reads its configuration and caches) and starting
    // the display (SDL and the X server) do not depend on each other and take about as long,
    // so the display starts while a second thread opens the font. A display that does not
    // start is no failure here: the program's first window reports it.
    bool opened = false;
    displayStartAlongside([&opened, error] { opened = openFont(error); });
    return opened;
}

void closeToolkit() {
    displayStop();
    closeFont();
}
