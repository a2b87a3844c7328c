// Buttons: attributes, size, drawing; text is copied at the call.
#include "platform/toolkit/button.h"

#include "platform/draw/draw.h"
#include "platform/toolkit/bitmap.h"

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

void Button::setAttribute(const TagItem& tag, Window* window) {
    const uintptr_t v = tag.ti_Data;
    switch (tag.ti_Tag) {
    case GA_Text:
        text = v ? reinterpret_cast<const char*>(v) : "";
        textRendered = false;
        break;
    case GA_Image:
        image = reinterpret_cast<Object*>(v);
        hasImage = true;
        break;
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

bool Button::getAttribute(Tag tag, uint32_t* storage) const {
    switch (tag) {
    case GA_Disabled: *storage = disabled; return true;
    case GA_ReadOnly: *storage = readOnly; return true;
    default: return Gadget::getAttribute(tag, storage);
    }
}

const TextImage& Button::renderedText() const {
    if (!textRendered) {
        textImage = renderText(text);
        textRendered = true;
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

void Button::draw(Canvas& canvas, Rect clip) const {
    const bool sunk = pressed || selected;
    if (!transparent) fillRect(canvas, box, sunk ? palette::pressedFill : palette::background, clip);
    if (bevelStyle != BVS_NONE || sunk) drawBevel(canvas, box, sunk || readOnly, clip);

    Size content = contentSize();
    Size pad = padding();
    int x = justification == BCJ_LEFT ? box.x + pad.w : box.x + (box.w - content.w) / 2;
    if (!text.empty()) {
        const TextImage& rendered = renderedText();
        int y = box.y + (box.h - rendered.height) / 2;
        drawText(canvas, rendered, x, y, disabled ? palette::ghost : palette::text, clip);
        x += rendered.width + kTextGap;
    }
    if (!hasImage) return;
    Size size = pictureSize(image);
    int y = box.y + (box.h - size.h) / 2;
    if (const Canvas* picture = pictureOf(image))
        drawPicture(canvas, *picture, x, y, clip);
    else
        drawOutline(canvas, Rect{x, y, size.w, size.h}, palette::outline, clip);
}
