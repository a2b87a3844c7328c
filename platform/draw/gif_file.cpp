// Decodes the first image of a GIF file with giflib, one row at a time and within fixed limits.
#include "platform/draw/gif_file.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/system/file_descriptor.h"

namespace {

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// giflib's input callback: fills the buffer from the descriptor, short only at the end of the
// file or on a read error, which giflib then reports as a failed read.
int readFromDescriptor(GifFileType* gif, GifByteType* buffer, int length) {
    FileDescriptor& file = *static_cast<FileDescriptor*>(gif->UserData);
    int done = 0;
    while (done < length) {
        const ssize_t got = file.read(buffer + done, static_cast<size_t>(length - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<int>(got);
    }
    return done;
}

uint32_t opaque(const GifColorType& colour) { return pixelOf(0xFFu, colour.Red, colour.Green, colour.Blue); }

// Reads the extension that the record type announced, block by block; false when the file ends
// or breaks inside it. A Graphics Control Extension sets `transparent` (-1 when it names none);
// every other kind is skipped and leaves it as it was.
bool readExtension(GifFileType* gif, int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock control{};
        // A control block of the wrong length carries no usable transparency; it is skipped.
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;
    }
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
    return true;
}

// The rows of an image in the order the file stores them.
std::vector<int> storedRowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    // Four passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
    constexpr int kStart[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    return rows;
}

bool sideAllowed(int side) { return side > 0 && side <= kMaxPictureSide; }

std::optional<Canvas> decodeFirstImage(GifFileType* gif) {
    // A logical screen may be 0 × 0 (some encoders write that); only a too large one is refused.
    if (gif->SWidth > kMaxPictureSide || gif->SHeight > kMaxPictureSide) return std::nullopt;

    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) != GIF_OK) return std::nullopt;
        if (record == IMAGE_DESC_RECORD_TYPE) break;
        if (record != EXTENSION_RECORD_TYPE) return std::nullopt;  // the end, with no image
        if (!readExtension(gif, transparent)) return std::nullopt;
    }
    if (DGifGetImageDesc(gif) != GIF_OK) return std::nullopt;

    const GifImageDesc& image = gif->Image;
    if (!sideAllowed(image.Width) || !sideAllowed(image.Height)) return std::nullopt;
    const ColorMapObject* colours = image.ColorMap ? image.ColorMap : gif->SColorMap;
    if (colours == nullptr || colours->Colors == nullptr || colours->ColorCount <= 0) return std::nullopt;

    // The picture is the logical screen with the image placed on it, as viewers show it, when
    // the image lies inside the screen; otherwise the image alone. Uncovered screen is clear.
    const bool onScreen = image.Left + image.Width <= gif->SWidth && image.Top + image.Height <= gif->SHeight;
    const int offsetX = onScreen ? image.Left : 0;
    const int offsetY = onScreen ? image.Top : 0;
    Canvas canvas;
    canvas.resize(onScreen ? gif->SWidth : image.Width, onScreen ? gif->SHeight : image.Height, 0x00000000u);

    std::vector<GifPixelType> line(static_cast<size_t>(image.Width));
    for (int y : storedRowOrder(image.Height, image.Interlace)) {
        if (DGifGetLine(gif, line.data(), image.Width) != GIF_OK) return std::nullopt;
        uint32_t* row = &canvas.at(offsetX, offsetY + y);
        for (int x = 0; x < image.Width; ++x) {
            const int index = line[static_cast<size_t>(x)];
            if (index == transparent) {
                row[x] = 0x00000000u;
            } else if (index < colours->ColorCount) {
                row[x] = opaque(colours->Colors[index]);
            } else {
                return std::nullopt;  // the data names a colour its own table lacks: corrupt
            }
        }
    }
    return canvas;
}

}  // namespace

std::optional<Canvas> loadGifFile(const char* path) {
    if (path == nullptr) return std::nullopt;
    // giflib only reads through the descriptor and never closes it.
    FileDescriptor file = openRegularFile(path);
    if (!file.valid()) return std::nullopt;

    int error = 0;
    GifHandle gif(DGifOpen(&file, readFromDescriptor, &error));
    if (!gif) return std::nullopt;
    return decodeFirstImage(gif.get());
}
