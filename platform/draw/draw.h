// Software drawing into a canvas: fills, bevels, outlines, pictures and text, clipped.
#pragma once

#include "platform/draw/canvas.h"
#include "platform/draw/font.h"

// The calm classic desktop palette.
namespace palette {
constexpr uint32_t background = pixelFromArgb(0xffaaaaaa);   // window background, mid grey
constexpr uint32_t shine = pixelFromArgb(0xffffffff);        // light edge of a raised bevel
constexpr uint32_t shadow = pixelFromArgb(0xff555555);       // dark edge of a raised bevel
constexpr uint32_t pressedFill = pixelFromArgb(0xff949494);  // face of a pressed button
constexpr uint32_t text = pixelFromArgb(0xff000000);
constexpr uint32_t ghost = pixelFromArgb(0xff7a7a7a);    // text of a disabled gadget
constexpr uint32_t outline = pixelFromArgb(0xff666666);  // the thin outline of a button without picture
}  // namespace palette

// Every function clips to the canvas and to the clip rectangle; nothing is drawn outside both.
void fillRect(Canvas& canvas, Rect area, uint32_t colour, Rect clip);
// Raised: light top and left edges, dark bottom and right; recessed swaps them. Edges are
// `thickness` pixels wide (the canvas's scale, for one point).
void drawBevel(Canvas& canvas, Rect area, bool recessed, Rect clip, int thickness = 1);
void drawOutline(Canvas& canvas, Rect area, uint32_t colour, Rect clip, int thickness = 1);
// Copies the picture with its top-left corner at (x, y), each of its pixels as a block of
// scale × scale (nearest neighbour: edges stay hard); pixels with alpha 0 are skipped.
void drawPicture(Canvas& canvas, const Canvas& picture, int x, int y, Rect clip, int scale = 1);
// Draws the picture enlarged to fill the target rectangle (pixels). Where the target is a whole
// multiple of the picture's size this is the block copy above, pixel for pixel. Otherwise each
// pixel of the target takes the colours of the picture's pixels under it, weighted by how much of
// it each covers (the picture enlarged pixel for pixel, looked at through the target's coarser
// grid): inside a picture pixel the colour stays exact, and only the one pixel that straddles an
// edge between two colours mixes them. Transparent parts let what is beneath show in their share.
void drawPicture(Canvas& canvas, const Canvas& picture, Rect target, Rect clip);
// Blends the text's coverage mask in the colour with its top-left corner at (x, y).
void drawText(Canvas& canvas, const TextImage& text, int x, int y, uint32_t colour, Rect clip);
