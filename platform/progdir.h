// The folder that holds the running program, links resolved.
#pragma once

#include <string>

// The folder of /proc/self/exe; "." when it cannot be found.
std::string programFolder();
// The program's own file, links resolved; empty when it cannot be found.
std::string programFile();
