// Buttons: attributes, size, drawing; text is copied at the call.
#include "platform/toolkit/button.h"

#include "platform/draw/draw.h"
#include "platform/toolkit/bitmap.h"
#include "platform/toolkit/tree_watch.h"
#include "platform/toolkit/window.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

namespace {

Object* makeButton() { return new Button; }
Class buttonClass{"button.gadget", makeButton};

Size pictureSize(Object* image) {
    const Canvas* picture = pictureOf(image);
    if (!picture) return {Button::kCellSize, Button::kCellSize};
    return {picture->width, picture->height};
}

}  // namespace

Class* BUTTON_GetClass() { return &buttonClass; }

bool Button::pressAt(int x, int y) {
    (void)x;
    (void)y;
    pressed = takesPress();
    return pressed;
}

// Held down, the button shows sunk while the pointer is over it and raised while it is not.
bool Button::pointerAt(int x, int y) {
    const bool over = box.contains(x, y);
    if (over == pressed) return false;
    pressed = over;
    return true;
}

bool Button::releaseAt(int x, int y) {
    pressed = false;
    return box.contains(x, y);
}

bool Button::activate() {
    if (!takesPress()) return false;
    if (pushButton) selected = !selected;
    return relVerify;
}

void Button::setAttribute(const TagItem& tag, Window* window) {
    const uintptr_t v = tag.ti_Data;
    switch (tag.ti_Tag) {
    case GA_Text:
        text = v ? reinterpret_cast<const char*>(v) : "";
        textScale = 0;
        if (TreeWatcher* watcher = treeWatcher()) watcher->gadgetChanged(this);
        break;
    case GA_Image:
        image = reinterpret_cast<Object*>(v);
        hasImage = true;
        if (TreeWatcher* watcher = treeWatcher()) watcher->gadgetChanged(this);
        break;
    case GA_SpokenText:
        spokenText = v ? reinterpret_cast<const char*>(v) : "";
        if (TreeWatcher* watcher = treeWatcher()) watcher->gadgetChanged(this);
        return;
    case GA_RelVerify: relVerify = v != 0; return;
    case GA_ReadOnly: readOnly = v != 0; break;
    case GA_Disabled: disabled = v != 0; break;
    case BUTTON_PushButton: pushButton = v != 0; return;
    case BUTTON_Transparent: transparent = v != 0; break;
    case BUTTON_BevelStyle: bevelStyle = static_cast<uint32_t>(v); break;
    case BUTTON_Justification: justification = static_cast<uint32_t>(v); break;
    default: Gadget::setAttribute(tag, window); return;
    }
    changed(window);
}

std::string Button::spokenName() const {
    std::string said = text.empty() ? spokenText : text;
    const std::string picture = hasImage ? spokenNameOf(image) : std::string();
    if (!said.empty() && !picture.empty()) said += ' ';
    return said + picture;
}

bool Button::getAttribute(Tag tag, uint32_t* storage) const {
    switch (tag) {
    case GA_Disabled: *storage = disabled; return true;
    case GA_ReadOnly: *storage = readOnly; return true;
    default: return Gadget::getAttribute(tag, storage);
    }
}

const TextImage& Button::renderedText(int scale) const {
    if (textScale != scale) {
        textImage = renderText(text, scale);
        textScale = scale;
    }
    return textImage;
}

Size Button::padding() const {
    if (bevelStyle != BVS_NONE) return {6, 3};
    return text.empty() ? Size{0, 0} : Size{4, 1};
}

Size Button::contentSize() const {
    Size content{};
    if (!text.empty()) content = {textWidth(text), fontLineHeight()};
    if (hasImage) {
        Size picture = pictureSize(image);
        content.w += picture.w + (text.empty() ? 0 : kTextGap);
        content.h = std::max(content.h, picture.h);
    }
    return content;
}

Size Button::minimumSize() const {
    Size content = contentSize();
    Size pad = padding();
    Size size{content.w + 2 * pad.w, content.h + 2 * pad.h};
    // Rendered at the window's scale, text can come out wider or taller than its points times
    // the scale (hinting, sizes rounded to whole pixels). The padding takes that up; where it
    // cannot, the box grows by the points it takes to hold the text whole inside a point's
    // margin on each side (where a bevel's line goes).
    const WindowObject* home = window();
    const int s = home ? home->scale() : kScaleUnit;
    if (s != kScaleUnit && !text.empty()) {
        const auto holding = [s](int pixels) {
            return static_cast<int>((int64_t{pixels} * kScaleUnit + s - 1) / s);
        };
        const int margin = 2 * std::max(1, pixelLength(1, s));
        const int picture = hasImage ? pictureSize(image).w + kTextGap : 0;  // beside the text
        // Measured as it will be rendered (an empty image where the text takes no room), and
        // rendered only when drawn: measuring needs no coverage, and the window can go up first.
        const int width = textWidth(text, s);
        const int height = width > 0 ? fontLineHeight(s) : 0;
        size.w = std::max(size.w, holding(width + margin) + picture);
        size.h = std::max(size.h, holding(height + margin));
    }
    return size;
}

namespace {

// A picture smaller than its box by `points` leaves half of them on each side: in pixels, the
// near side's share rounded down and the far side's rounded up, as an even split of whole pixels
// leaves them. A picture as large as its box covers exactly the box's pixels.
std::pair<int, int> centredIn(int start, int length, int points, int scale) {
    const int64_t half = int64_t{points} * scale;  // twice the pixels of one side, times 120
    const int64_t unit = 2 * kScaleUnit;
    const int64_t nearSide = half >= 0 ? half / unit : -((-half + unit - 1) / unit);
    const int64_t farSide = half >= 0 ? (half + unit - 1) / unit : -(-half / unit);
    return {start + static_cast<int>(nearSide), length - static_cast<int>(nearSide + farSide)};
}

}  // namespace

// Everything is placed in whole pixels at the canvas's scale: the box edge by edge, lines and
// margins rounded from points, and a centred picture within the box's pixels. The text is
// rendered at the scale, so its width is measured as rendered rather than taken from the
// layout's points.
void Button::draw(Canvas& canvas, Rect clip) const {
    const int s = canvas.scale;
    const Rect area = scaled(box, s);
    const bool sunk = pressed || selected;
    if (!transparent) fillRect(canvas, area, sunk ? palette::pressedFill : palette::background, clip);
    const int line = std::max(1, pixelLength(1, s));
    if (bevelStyle != BVS_NONE || sunk) drawBevel(canvas, area, sunk || readOnly, clip, line);

    const TextImage* rendered = text.empty() ? nullptr : &renderedText(s);
    const Size points = hasImage ? pictureSize(image) : Size{};
    const int gap = pixelLength(kTextGap, s);
    const Size pad = padding();
    Rect picture;
    if (hasImage) {
        std::tie(picture.y, picture.h) = centredIn(area.y, area.h, box.h - points.h, s);
        if (!rendered && justification != BCJ_LEFT)
            std::tie(picture.x, picture.w) = centredIn(area.x, area.w, box.w - points.w, s);
        else
            picture.w = pixelLength(points.w, s);
    }
    int contentWidth = picture.w;
    if (rendered) contentWidth += rendered->width + (hasImage ? gap : 0);
    int x = justification == BCJ_LEFT ? area.x + pixelLength(pad.w, s) : area.x + (area.w - contentWidth) / 2;
    if (rendered) {
        int y = area.y + (area.h - rendered->height) / 2;
        drawText(canvas, *rendered, x, y, disabled ? palette::ghost : palette::text, clip);
        x += rendered->width + gap;
    }
    if (!hasImage) return;
    if (rendered || justification == BCJ_LEFT) picture.x = x;
    if (const Canvas* pixels = pictureOf(image))
        drawPicture(canvas, *pixels, picture, clip);
    else
        drawOutline(canvas, picture, palette::outline, clip, line);
}
