// The graphics folder setting, both defaults, and reading the settings from the start-up icons.
#pragma once

#include <cstddef>

#include "platform/startup/workbench.h"

// The graphics folder: a name of at most 251 characters and its terminating zero.
inline constexpr size_t kGraphicsDirSize = 252;
inline constexpr char kDefaultGraphicsDir[] = "gfx";
extern char graphicsDir[kGraphicsDirSize];

// Sets graphicsDir to "gfx" and winLength (owned by the board) to 5.
void setDefaultSettings();

// Reads the icons of the start-up message's arguments in order, the program's own first;
// stops at the first argument that cannot be read. Null does nothing.
void readStartupToolTypes(const WBStartup* startup);

// Applies GRAPHICSDIR and HOWMANYTOWIN from the icon named by the argument, looked up in
// the current folder; each one found replaces the setting. False, and nothing changed,
// when the argument, its name or its icon is missing.
bool readIconToolTypes(const WBArg* argument);
