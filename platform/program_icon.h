// The program's own icon at the sizes desktops ask for; generated at build time by tools/make_icon.
#pragma once

#include "platform/display.h"

#include <vector>

std::vector<IconImage> programIcons();
