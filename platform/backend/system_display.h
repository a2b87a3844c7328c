// The display of the session the program was started in, and how start-up failures are shown there.
#pragma once

#include "platform/backend/display.h"

// PELLMARK_DISPLAY (x11 or wayland) chooses; else Wayland where $WAYLAND_DISPLAY is set and the
// compositor answers, X11 otherwise. Null and one line in *error when none can be reached.
std::unique_ptr<Display> openSystemDisplay(std::string* error);
// Shows a short message in a small window of its own, where a display can be reached, and
// returns once the user has closed it; does nothing without a display.
void showStartupError(const std::string& title, const std::string& message);
