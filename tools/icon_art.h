// Draws Pellmark's application icon, the design of data/pellmark.svg, at a given square size.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace icon_art {

// The sizes the program hands to the window manager and installs for the desktop.
inline constexpr std::array<int, 5> kSizes{16, 32, 48, 64, 128};

// size × size pixels, row after row, as 0xAARRGGBB with straight (not premultiplied) alpha.
// Outside the board's rounded corners the pixels are transparent; edges are anti-aliased.
std::vector<uint32_t> drawIcon(int size);

}  // namespace icon_art
