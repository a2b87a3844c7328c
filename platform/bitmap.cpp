// Bitmap images: loading the picture file named at creation.
#include "platform/bitmap.h"

#include "platform/gif_file.h"
#include "platform/progdir.h"

#include <strings.h>

namespace {

Object* makeBitmap() { return new BitmapImage; }
Class bitmapClass{"images/bitmap.image", makeBitmap};

constexpr const char kProgdir[] = "progdir:";
// Leaves out the terminating zero, so it is 8.
constexpr size_t kProgdirLength = sizeof(kProgdir) - 1;

}  // namespace

Class* BITMAP_GetClass() { return &bitmapClass; }

// The prefix matches in any letter case, and slashes after it are dropped so that just one joins
// the parts: "PROGDIR:/pics/a.gif" gives programFolder() + "/pics/a.gif". Other paths come back
// unchanged.
std::string resolveProgdir(const std::string& path) {
    if (path.size() < kProgdirLength || strncasecmp(path.c_str(), kProgdir, kProgdirLength) != 0)
        return path;
    std::string rest = path.substr(kProgdirLength);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return programFolder() + "/" + rest;
}

void BitmapImage::setAttribute(const TagItem& tag, Window* window) {
    (void)window;
    if (tag.ti_Tag != BITMAP_SourceFile) return;
    // A picture is read once, at creation; a second source changes nothing.
    if (attempted) return;
    // Set before the path is checked, so a null path also uses up the one attempt.
    attempted = true;
    const char* path = reinterpret_cast<const char*>(tag.ti_Data);
    if (path) picture = loadGifFile(resolveProgdir(path).c_str());
}

// Null for a null object, another class or a bitmap without a picture; otherwise it points at the
// bitmap's picture, not a copy.
const Canvas* pictureOf(Object* object) {
    auto* bitmap = dynamic_cast<BitmapImage*>(object);
    return bitmap && bitmap->picture ? &*bitmap->picture : nullptr;
}
