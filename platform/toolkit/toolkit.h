// Opening and closing the toolkit around a run of the program.
#pragma once

#include <string>

// Opens what the program needs that does not depend on a display (the font, the classes).
// False with one line naming what failed.
bool openToolkit(std::string* error);
// Closes the display and the font again.
void closeToolkit();
