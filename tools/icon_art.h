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

// The sizes the web page's manifest lists: a launcher's icon and a splash screen's.
inline constexpr std::array<int, 2> kWebSizes{192, 512};

// The window background's grey, which the page's manifest also names as its colours.
inline constexpr uint32_t kMaskBackground = 0xffaaaaaa;

// size × size opaque pixels for a launcher that cuts icons to its own shape (a circle, a
// squircle): the grey to every edge, and the icon drawn small enough in the middle that all of
// it lies in the circle of 0.4 × size about the centre, which every such shape keeps.
std::vector<uint32_t> drawMaskableIcon(int size);

}  // namespace icon_art
