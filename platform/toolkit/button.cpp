// Buttons: attributes, size, drawing; text is copied at the call.
#include "platform/toolkit/button.h"

#include "platform/draw/draw.h"
#include "platform/toolkit/bitmap.h"
#include "platform/toolkit/tree_watch.h"

#include <algorithm>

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
        textImage = renderText(text, std::max(1, scale / kScaleUnit));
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
    return {content.w + 2 * pad.w, content.h + 2 * pad.h};
}

// Everything is placed in whole pixels at the canvas's scale: the box edge by edge, lines,
// margins and the picture's size each rounded from points. The text is rendered at that scale,
// so its width is measured as rendered rather than taken from the layout's points.
void Button::draw(Canvas& canvas, Rect clip) const {
    const int s = canvas.scale;
    const Rect area = scaled(box, s);
    const bool sunk = pressed || selected;
    if (!transparent) fillRect(canvas, area, sunk ? palette::pressedFill : palette::background, clip);
    const int line = std::max(1, pixelLength(1, s));
    if (bevelStyle != BVS_NONE || sunk) drawBevel(canvas, area, sunk || readOnly, clip, line);

    const TextImage* rendered = text.empty() ? nullptr : &renderedText(s);
    const Size points = hasImage ? pictureSize(image) : Size{};
    const Size picture{pixelLength(points.w, s), pixelLength(points.h, s)};
    const int gap = pixelLength(kTextGap, s);
    int contentWidth = hasImage ? picture.w : 0;
    if (rendered) contentWidth += rendered->width + (hasImage ? gap : 0);
    const Size pad = padding();
    int x = justification == BCJ_LEFT ? area.x + pixelLength(pad.w, s) : area.x + (area.w - contentWidth) / 2;
    if (rendered) {
        int y = area.y + (area.h - rendered->height) / 2;
        drawText(canvas, *rendered, x, y, disabled ? palette::ghost : palette::text, clip);
        x += rendered->width + gap;
    }
    if (!hasImage) return;
    int y = area.y + (area.h - picture.h) / 2;
    if (const Canvas* pixels = pictureOf(image))
        drawPicture(canvas, *pixels, Rect{x, y, picture.w, picture.h}, clip);
    else
        drawOutline(canvas, Rect{x, y, picture.w, picture.h}, palette::outline, clip, line);
}
