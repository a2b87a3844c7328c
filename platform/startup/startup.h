// The entry the start-up code calls once the toolkit is open.
#pragma once

// The program's main routine: a count of 0 means a desktop start, and argv is then the
// start-up message (a WBStartup). Defined by the program, not by the toolkit.
int programEntry(int argc, char** argv);
