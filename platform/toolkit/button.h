// The button class: text and/or picture, plain or bevelled; reports its release.
#pragma once

#include "platform/draw/font.h"
#include "platform/toolkit/gadget.h"

#include <string>

// The button class; programs reach it by its public name "button.gadget".
Class* BUTTON_GetClass();

struct Button : Gadget {
    std::string text;
    std::string spokenText;   // said in place of a text it does not show
    Object* image = nullptr;  // referred to, not owned
    bool hasImage = false;    // an image button, even while its picture is null
    bool relVerify = true;
    bool readOnly = false;
    bool disabled = false;
    bool pushButton = false;  // a toggle: each release flips `selected`
    bool selected = false;
    bool transparent = false;
    uint32_t bevelStyle = BVS_BUTTON;
    uint32_t justification = BCJ_CENTER;
    bool pressed = false;  // held down with the pointer over it: drawn sunk

    static constexpr int kCellSize = 32;  // the box of a picture that could not be loaded
    static constexpr int kTextGap = 4;    // between text and picture

    void setAttribute(const TagItem& tag, Window* window) override;
    bool getAttribute(Tag tag, uint32_t* storage) const override;
    Size minimumSize() const override;
    void draw(Canvas& canvas, Rect clip) const override;
    bool pressAt(int x, int y) override;
    bool pointerAt(int x, int y) override;
    bool releaseAt(int x, int y) override;
    void cancelPress() override { pressed = false; }
    bool activate() override;
    // Whether a press on it is taken at all: read-only and disabled buttons only show.
    bool takesPress() const { return !readOnly && !disabled; }
    // What a screen reader says for it: its text (or spoken text), then its picture's name.
    std::string spokenName() const;

private:
    mutable TextImage textImage;
    mutable int textScale = 0;  // the scale textImage was rendered at; 0 when it must be rendered

    Size contentSize() const;
    Size padding() const;
    const TextImage& renderedText(int scale) const;
};
