// The bitmap image class: a picture read from a GIF file, shared by the buttons that show it.
#pragma once

#include "platform/draw/canvas.h"
#include "platform/toolkit/object.h"

#include <optional>
#include <string>

struct BitmapImage : Object {
    std::optional<Canvas> picture;
    bool attempted = false;
    std::string spokenName;  // what it shows, in words; empty when nobody named it

    void setAttribute(const TagItem& tag, Window* window) override;
    bool usable() const override { return picture.has_value(); }
};

// The pixels of a bitmap image object; null for null or any other kind of object.
const Canvas* pictureOf(Object* object);
// The spoken name of a bitmap image object; empty for null, any other kind, or an unnamed one.
std::string spokenNameOf(const Object* object);
