// Fuzz target: any bytes as a picture file, decoded by loadGifFile, the result checked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/draw/gif_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz_support::check;
    const std::string path = fuzz_support::writeFile("picture.gif", data, size);

    const std::optional<Canvas> picture = loadGifFile(path.c_str());
    if (!picture) return 0;

    check(picture->width >= 1 && picture->width <= kMaxPictureSide, "width out of range");
    check(picture->height >= 1 && picture->height <= kMaxPictureSide, "height out of range");
    check(
        picture->pixels.size() == static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height),
        "pixel count differs from width x height");
    // Every pixel is a fully opaque colour or the clear pixel 0 (transparent or uncovered).
    for (uint32_t pixel : picture->pixels)
        check((pixel >> 24) == 0xFF || pixel == 0, "pixel neither opaque nor clear");
    return 0;
}
