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

TitleBar TitleBar::forText(int width, int lineHeight) {
    return {width, std::max(lineHeight, kMinLine) + 2 * kPadding};
}

Rect TitleBar::closeGadget() const {
    if (height <= 0) return {};
    const int side = height - 2 * kPadding + 2;
    return {width - kPadding - side, kPadding - 1, side, side};
}

TitleBar::Place TitleBar::placeOf(int x, int y) const {
    if (y >= height) return Place::Content;
    return closeGadget().contains(x, y) ? Place::Close : Place::Bar;
}

void drawTitleBar(Canvas& bar, const std::string& title, bool closePressed) {
    const Rect all{0, 0, bar.width, bar.height};
    fillRect(bar, all, palette::background, all);
    drawBevel(bar, all, false, all);

    const Rect gadget = TitleBar{bar.width, bar.height}.closeGadget();
    const TextImage text = renderText(title);
    const Rect textRoom{kTextLeft, 1, std::max(gadget.x - kTextLeft - kPadding, 0), bar.height - 2};
    drawText(bar, text, kTextLeft, (bar.height - text.height) / 2, palette::text, textRoom);

    if (closePressed) fillRect(bar, gadget, palette::pressedFill, gadget);
    drawBevel(bar, gadget, closePressed, all);
    // The X: two diagonals, two pixels thick, inside the bevel.
    const int inner = gadget.w - 2 * kCrossInset;
    const Rect cross{gadget.x + kCrossInset, gadget.y + kCrossInset, inner, inner};
    for (int i = 0; i < inner; ++i) {
        fillRect(bar, {cross.x + i, cross.y + i, 2, 1}, palette::text, cross);
        fillRect(bar, {cross.x + inner - 2 - i, cross.y + i, 2, 1}, palette::text, cross);
    }
}
