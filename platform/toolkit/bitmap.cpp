// Bitmap images: loading the picture file named at creation.
#include "platform/toolkit/bitmap.h"

#include "platform/draw/gif_file.h"
#include "platform/system/progdir.h"

namespace {

Object* makeBitmap() { return new BitmapImage; }
Class bitmapClass{"images/bitmap.image", makeBitmap};

}  // namespace

Class* BITMAP_GetClass() { return &bitmapClass; }

void BitmapImage::setAttribute(const TagItem& tag, Window* window) {
    (void)window;
    // The spoken name can be set again at any time, and a null pointer clears it; the source below
    // is taken only once.
    if (tag.ti_Tag == BITMAP_SpokenName) {
        const char* name = reinterpret_cast<const char*>(tag.ti_Data);
        spokenName = name ? name : "";
        return;
    }
    if (tag.ti_Tag != BITMAP_SourceFile) return;
    // A picture is read once, at creation; a second source changes nothing.
    if (attempted) return;
    // Set before the load, so a null path or a failed load also uses up the one attempt. The
    // picture then stays empty, usable() answers false, and NewObject deletes the object and
    // returns null.
    attempted = true;
    const char* path = reinterpret_cast<const char*>(tag.ti_Data);
    if (path) picture = loadGifFile(resolveProgdir(path).c_str());
}

// The pointer leads into the object's own picture, so it must not be kept past the bitmap's
// disposal.
const Canvas* pictureOf(Object* object) {
    auto* bitmap = dynamic_cast<BitmapImage*>(object);
    return bitmap && bitmap->picture ? &*bitmap->picture : nullptr;
}

std::string spokenNameOf(const Object* object) {
    auto* bitmap = dynamic_cast<const BitmapImage*>(object);
    return bitmap ? bitmap->spokenName : std::string();
}
