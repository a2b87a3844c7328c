// The X11 back end: windows, input and pixels through xcb.
#pragma once

#include "platform/backend/display.h"

// Connects to the X server named by $DISPLAY; null and one line in *error on failure.
std::unique_ptr<Display> openX11Display(std::string* error);
