// The program's own icon at the sizes desktops ask for; generated at build time by tools/make_icon.
#pragma once

#include "platform/backend/display.h"

#include <span>

// Every size, smallest first; the pixels are compiled in and live for the whole run.
std::span<const IconImage> programIcons();
