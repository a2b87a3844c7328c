// Gadget ids of the main window's command buttons, above every cell id.
#pragma once

#include <cstdint>

inline constexpr uint16_t CMD_NEW_GAME = 300;
inline constexpr uint16_t CMD_QUIT = 301;
inline constexpr uint16_t CMD_ABOUT = 302;
inline constexpr uint16_t CMD_RESET_STATS = 303;
