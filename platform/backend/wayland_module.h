// What the program and its Wayland module share: the module's one entry and what it borrows.
#pragma once

#include "platform/backend/display.h"
#include "platform/draw/font.h"

#include <string>
#include <string_view>

// The font stays the program's: the module draws its title bars with the text and line height
// the program's open font gives, through these.
struct WaylandModuleHost {
    TextImage (*renderText)(std::string_view text, int scale);
    int (*fontLineHeight)(int scale);
};

// The module's file beside the program, and its entry. The entry names the build it belongs to,
// so that a module left over from another version is refused instead of called.
inline constexpr const char* kWaylandModuleFile = "pellmark-wayland.so";
inline constexpr const char* kWaylandModuleEntry = "pellmarkOpenWayland";
// How an error begins when the module itself is at fault.
inline constexpr const char* kWaylandModuleFault = "the Wayland back end cannot be loaded";
using WaylandModuleEntry = Display* (*)(const char* build, const WaylandModuleHost* host, std::string* error);
