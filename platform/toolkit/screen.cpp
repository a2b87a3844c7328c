// The default public screen: locking it opens the display.
#include "platform/backend/display.h"
#include "platform/toolkit/intuition.h"

struct Screen {
    int locks = 0;
};

namespace {
Screen defaultScreen;
}

Screen* LockPubScreen(const char* name) {
    // Only the default public screen exists.
    if (name || !displayStart()) return nullptr;
    ++defaultScreen.locks;
    return &defaultScreen;
}

void UnlockPubScreen(const char* name, Screen* screen) {
    (void)name;
    if (screen == &defaultScreen && defaultScreen.locks > 0) --defaultScreen.locks;
}
