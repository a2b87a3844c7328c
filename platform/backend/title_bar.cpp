// Our title bar: its layout, what a point on it means, and its pixels.
#include "platform/backend/title_bar.h"

#include "platform/draw/draw.h"
#include "platform/draw/font.h"

#include <algorithm>

namespace {

constexpr int kMinLine = 12;  // the bar stays usable without a font
constexpr int kPadding = 3;   // bevel and margin above and below the line
constexpr int kTextLeft = 6;
constexpr int kCrossInset = 4;  // between the gadget's edge and its X

}  // namespace

TitleBar TitleBar::forText(int width, int lineHeight, int scale) {
    scale = std::max(scale, 1);
    const int pixels = std::max(lineHeight, kMinLine * scale) + 2 * kPadding * scale;
    return {width, (pixels + scale - 1) / scale * scale, scale};
}

Rect TitleBar::closeGadget() const {
    if (height <= 0) return {};
    const int padding = kPadding * scale;
    const int side = height - 2 * padding + 2 * scale;
    return {width - padding - side, padding - scale, side, side};
}

TitleBar::Place TitleBar::placeOf(int x, int y) const {
    if (y >= height) return Place::Content;
    return closeGadget().contains(x, y) ? Place::Close : Place::Bar;
}

void drawTitleBar(Canvas& bar, const std::string& title, bool closePressed, int scale) {
    const int s = std::max(scale, 1);
    const Rect all{0, 0, bar.width, bar.height};
    fillRect(bar, all, palette::background, all);
    drawBevel(bar, all, false, all, s);

    const Rect gadget = TitleBar{bar.width, bar.height, s}.closeGadget();
    const TextImage text = renderText(title, s * kScaleUnit);
    const int left = kTextLeft * s;
    const Rect textRoom{left, s, std::max(gadget.x - left - kPadding * s, 0), bar.height - 2 * s};
    drawText(bar, text, left, (bar.height - text.height) / 2, palette::text, textRoom);

    if (closePressed) fillRect(bar, gadget, palette::pressedFill, gadget);
    drawBevel(bar, gadget, closePressed, all, s);
    // The X: two diagonals, two points thick, inside the bevel.
    const int inset = kCrossInset * s;
    const int inner = gadget.w - 2 * inset;
    const Rect cross{gadget.x + inset, gadget.y + inset, inner, inner};
    for (int i = 0; i < inner; ++i) {
        fillRect(bar, {cross.x + i, cross.y + i, 2 * s, 1}, palette::text, cross);
        fillRect(bar, {cross.x + inner - 2 * s - i, cross.y + i, 2 * s, 1}, palette::text, cross);
    }
}
