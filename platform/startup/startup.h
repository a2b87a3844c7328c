// What the start-up code opens before the program's entry, and the entry it calls.
#pragma once

#include <string>

// The program's main routine: a count of 0 means a desktop start, and argv is then the
// start-up message (a WBStartup). Defined by the program, not by the toolkit.
int programEntry(int argc, char** argv);

// Opens what the program needs that does not depend on a display (the font, the classes).
// False with one line naming what failed.
bool openToolkit(std::string* error);
// Closes the display and the font again.
void closeToolkit();
