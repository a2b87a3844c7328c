// The toolkit's one text font in the page: the browser's own renderer, read back as coverage.
#include "platform/draw/font.h"

#include "platform/draw/canvas.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

// The browser's side, in font_page.js: a 2D context of its own renders at a pixel size.
extern "C" {
int pageTextStart(void);
void pageTextLine(int pixels, int* ascent, int* descent);
int pageTextWidth(const char* text, int pixels);
void pageTextDraw(const char* text, int pixels, int width, int height, int baseline, uint32_t* rgba);
}

namespace {

// 13 pixels per em for each point of scale (rounded): the size the toolkit's layouts were drawn for.
constexpr int kPixelsPerEm = 13;

struct Line {
    int ascent = 0;  // pixels from the top of a line to the baseline
    int height = 0;  // 0 until asked for
};

bool opened = false;
std::array<Line, kPixelsPerEm * kMaxScale + 1> lines{};  // by pixels per em

// The face's ascent and descent at the scale (120ths), each rounded to the nearest pixel, as the
// desktop measures its line (DejaVu Sans gives 12 + 3 = 15 at scale 1); *pixels is the size.
const Line* lineAt(int scale, int* pixels) {
    if (!opened) return nullptr;
    *pixels = pixelLength(kPixelsPerEm, std::clamp(scale, kMinScaleUnits, kMaxScaleUnits));
    Line& line = lines[static_cast<size_t>(*pixels)];
    if (line.height == 0) {
        int ascent = 0;
        int descent = 0;
        pageTextLine(*pixels, &ascent, &descent);
        line.ascent = ascent;
        line.height = std::max(1, ascent + descent);
    }
    return &line;
}

}  // namespace

bool openFont(std::string* error) {
    if (!opened && !pageTextStart()) {
        if (error) *error = "cannot open a font: the page draws no text";
        return false;
    }
    opened = true;
    return true;
}

void closeFont() {
    opened = false;
    lines = {};
}

bool fontIsOpen() { return opened; }

int fontLineHeight(int scale) {
    int pixels = 0;
    const Line* line = lineAt(scale, &pixels);
    return line ? line->height : 0;
}

int textWidth(std::string_view text, int scale) {
    int pixels = 0;
    if (text.empty() || !lineAt(scale, &pixels)) return 0;
    return pageTextWidth(std::string(text).c_str(), pixels);
}

// As wide as the line's advance and one line tall, so callers can place text by its measured
// width; ink past either end is cut off.
TextImage renderText(std::string_view text, int scale) {
    TextImage image;
    int pixels = 0;
    const Line* line = text.empty() ? nullptr : lineAt(scale, &pixels);
    if (!line) return image;
    const std::string terminated(text);
    image.width = pageTextWidth(terminated.c_str(), pixels);
    if (image.width <= 0) return {};
    image.height = line->height;
    // The browser hands back its pixels whole, in one copy; the alpha of black text on a clear
    // canvas is its coverage, the top byte of each little-endian R, G, B, A word.
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<uint32_t> rgba(count);
    pageTextDraw(terminated.c_str(), pixels, image.width, image.height, line->ascent, rgba.data());
    image.coverage.resize(count);
    for (size_t i = 0; i < count; ++i) image.coverage[i] = static_cast<uint8_t>(rgba[i] >> 24);
    return image;
}
