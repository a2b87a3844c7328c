// Opening the Wayland back end from its module beside the program.
#pragma once

#include "platform/backend/display.h"

#include <memory>
#include <string>

// Loads the module beside the program once and opens its display; null and one line in *error
// when the module is missing, broken, of another build, or the compositor cannot be reached.
std::unique_ptr<Display> loadWaylandDisplay(std::string* error);
