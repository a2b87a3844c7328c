// The folder that holds the running program, links resolved.
#pragma once

#include <string>

// The folder of /proc/self/exe; "." when it cannot be found.
std::string programFolder();
// The program's own file, links resolved; empty when it cannot be found.
std::string programFile();
// "progdir:" (any case) at the start of a path names the folder that holds the program.
std::string resolveProgdir(const std::string& path);
