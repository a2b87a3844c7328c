// Pure: the arithmetic of fractional scales on Wayland, in 120ths of a pixel per surface unit
// (the seam's unit and wp_fractional_scale_v1's): buffer pixels of a surface size, the surface
// size of a buffer, damage in surface units.
#pragma once

#include "platform/draw/rect.h"

#include <cstdint>

// A length in surface units as buffer pixels at the scale: units × scale / 120, rounded half
// away from zero.
int bufferPixels(int units, int scale);
// A length in buffer pixels as surface units at the scale, rounded half away from zero: the
// surface size whose bufferPixels is the length (for scales of one pixel per unit or more).
int surfaceUnits(int pixels, int scale);
// An area of buffer pixels in surface units, rounded out so that it covers every pixel.
Rect unitsCovering(Rect pixels, int scale);
// A preferred scale from the compositor, within the scales a window is drawn at (120 to 480).
int preferredScale(uint32_t scale);
