// The Wayland back end: xdg-shell windows of shared-memory buffers, pointer and keyboard input.
#pragma once

#include "platform/backend/display.h"

// Connects to the compositor named by $WAYLAND_DISPLAY (a name in $XDG_RUNTIME_DIR or a path);
// null and one line in *error when it cannot be reached or lacks what windows need.
std::unique_ptr<Display> openWaylandDisplay(std::string* error);
