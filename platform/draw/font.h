// The one text font of the toolkit: found through fontconfig, rendered by FreeType.
#pragma once

#include "platform/draw/canvas.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A line of text as a coverage mask: 0 background, 255 full ink.
struct TextImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
};

// Opens fontconfig's sans-serif fonts, best first among those that have the Latin letters. Text
// is rendered at 13 pixels per em times the scale, rounded to a whole number of pixels. Scales
// are in 120ths of a pixel per point (kScaleUnit, the default, is one; kMinScaleUnits to
// kMaxScaleUnits, others are clamped). Each character
// is drawn from the first of them that has it; one that none has is drawn as a box and named
// once on standard error.
// Returns false and fills *error with one line naming what failed.
bool openFont(std::string* error);
void closeFont();
bool fontIsOpen();

// The height of a line of text in pixels at the scale (0 while no font is open).
int fontLineHeight(int scale = kScaleUnit);
// The text rendered on one line at the scale; an empty image for empty text or no open font.
TextImage renderText(std::string_view text, int scale = kScaleUnit);
// The width the text takes in pixels at the scale, without rendering it.
int textWidth(std::string_view text, int scale = kScaleUnit);

// The font file that draws the character and the face's index in it; an empty file where no
// installed font has it or no font is open.
struct FontSource {
    std::string file;
    int index = 0;
};
FontSource fontForCharacter(char32_t c);
