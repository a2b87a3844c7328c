// Folder locks: the 4-byte values that the start-up message carries for each argument's folder.
#pragma once

#include "platform/startup/workbench.h"

#include <string>

// A lock on the folder (a small number, never 0); the same folder gives the same lock.
BPTR lockFolder(const std::string& folder);
