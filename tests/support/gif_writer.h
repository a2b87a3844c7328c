// Builds GIF files in memory for tests and fuzzing seeds, with ways to damage them on purpose.
#pragma once

#include <gif_lib.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace gifwriter {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// What to encode. Pixels are palette indices, width × height of them, row after row, top row
// first; the writer puts them into interlaced order itself when asked.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> palette;  // padded with black to a power of two, 2 to 256 entries
    std::vector<uint8_t> pixels;
    int transparentIndex = -1;  // -1: no Graphics Control Extension is written
    bool interlaced = false;
    bool localPalette = false;       // the palette goes with the image instead of the screen
    std::vector<Rgb> globalPalette;  // with localPalette: an extra screen palette, may stay empty
    int screenWidth = 0;             // 0: the image's own size
    int screenHeight = 0;
    int left = 0;  // the image's place on the screen
    int top = 0;
    bool commentFirst = false;  // a comment extension before the image, to skip over
};

// The bytes and where their parts start, for damaging them afterwards.
struct Encoded {
    std::vector<uint8_t> bytes;
    size_t screenDescriptor = 6;  // width, height, flags, background, aspect: 7 bytes
    size_t imageDescriptor = 0;   // the ',' that opens the image descriptor: 10 bytes
    size_t imageData = 0;         // the LZW minimum code size byte, then the data blocks
    size_t trailer = 0;           // the final ';'
};

namespace detail {

inline int appendBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

inline ColorMapObject* makeColourMap(const std::vector<Rgb>& palette) {
    int count = 2;
    while (count < static_cast<int>(palette.size()) && count < 256) count *= 2;
    std::vector<GifColorType> colours(static_cast<size_t>(count), GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size() && i < colours.size(); ++i)
        colours[i] = GifColorType{palette[i].r, palette[i].g, palette[i].b};
    return GifMakeMapObject(count, colours.data());
}

struct MapHolder {
    ColorMapObject* map = nullptr;
    ~MapHolder() {
        if (map) GifFreeMapObject(map);
    }
};

inline void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("gif writer: ") + what);
}

// The rows in the order an interlaced image stores them: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
inline std::vector<int> rowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass]) rows.push_back(y);
    return rows;
}

}  // namespace detail

inline Encoded encode(const Picture& picture) {
    detail::check(picture.width > 0 && picture.height > 0, "empty picture");
    detail::check(
        picture.pixels.size() == static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height),
        "pixel count does not match the size");
    Encoded result;
    int error = 0;
    GifFileType* gif = EGifOpen(&result.bytes, detail::appendBytes, &error);
    detail::check(gif != nullptr, "EGifOpen failed");
    struct Closer {
        GifFileType*& gif;
        ~Closer() {
            if (gif) EGifCloseFile(gif, nullptr);
        }
    } closer{gif};

    EGifSetGifVersion(gif, true);
    detail::MapHolder screenMap;
    detail::MapHolder imageMap;
    if (!picture.localPalette) {
        screenMap.map = detail::makeColourMap(picture.palette);
    } else {
        imageMap.map = detail::makeColourMap(picture.palette);
        if (!picture.globalPalette.empty()) screenMap.map = detail::makeColourMap(picture.globalPalette);
    }
    const int screenWidth = picture.screenWidth ? picture.screenWidth : picture.width;
    const int screenHeight = picture.screenHeight ? picture.screenHeight : picture.height;
    const int colourBits = screenMap.map ? screenMap.map->BitsPerPixel : 8;
    detail::check(EGifPutScreenDesc(gif, screenWidth, screenHeight, colourBits, 0, screenMap.map) == GIF_OK,
                  "screen descriptor");

    if (picture.commentFirst) detail::check(EGifPutComment(gif, "made for a test") == GIF_OK, "comment");
    if (picture.transparentIndex >= 0) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.UserInputFlag = false;
        control.DelayTime = 0;
        control.TransparentColor = picture.transparentIndex;
        GifByteType block[4];
        EGifGCBToExtension(&control, block);
        detail::check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK, "control block");
    }

    result.imageDescriptor = result.bytes.size();
    detail::check(EGifPutImageDesc(gif, picture.left, picture.top, picture.width, picture.height,
                                   picture.interlaced, imageMap.map) == GIF_OK,
                  "image descriptor");
    result.imageData = result.bytes.size();
    std::vector<GifPixelType> line(static_cast<size_t>(picture.width));
    for (int y : detail::rowOrder(picture.height, picture.interlaced)) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(picture.width);
        for (size_t x = 0; x < line.size(); ++x) line[x] = picture.pixels[at + x];
        detail::check(EGifPutLine(gif, line.data(), picture.width) == GIF_OK, "pixel row");
    }
    GifFileType* closing = gif;
    gif = nullptr;
    detail::check(EGifCloseFile(closing, &error) == GIF_OK, "close");
    result.trailer = result.bytes.size() - 1;
    return result;
}

// Damage done to good bytes, each for one way a file can lie about itself.

inline void putWord(std::vector<uint8_t>& bytes, size_t at, int value) {
    bytes.at(at) = static_cast<uint8_t>(value & 0xff);
    bytes.at(at + 1) = static_cast<uint8_t>((value >> 8) & 0xff);
}

inline void claimScreenSize(Encoded& gif, int width, int height) {
    putWord(gif.bytes, gif.screenDescriptor, width);
    putWord(gif.bytes, gif.screenDescriptor + 2, height);
}

inline void claimImageSize(Encoded& gif, int width, int height) {
    putWord(gif.bytes, gif.imageDescriptor + 5, width);
    putWord(gif.bytes, gif.imageDescriptor + 7, height);
}

inline void claimImagePlace(Encoded& gif, int left, int top) {
    putWord(gif.bytes, gif.imageDescriptor + 1, left);
    putWord(gif.bytes, gif.imageDescriptor + 3, top);
}

// Halves the screen's colour table in the header and drops its upper half, leaving the image
// data as it was: indices from the upper half then name no colour.
inline void halveScreenPalette(Encoded& gif) {
    uint8_t& flags = gif.bytes.at(gif.screenDescriptor + 4);
    const int bits = (flags & 0x07) + 1;
    if (!(flags & 0x80) || bits < 2) throw std::runtime_error("gif writer: no screen palette to halve");
    flags = static_cast<uint8_t>((flags & ~0x07) | (bits - 2));
    const size_t table = gif.screenDescriptor + 7;
    const size_t half = 3u * (1u << (bits - 1));
    const auto from = gif.bytes.begin() + static_cast<std::ptrdiff_t>(table + half);
    gif.bytes.erase(from, from + static_cast<std::ptrdiff_t>(half));
    gif.imageDescriptor -= half;
    gif.imageData -= half;
    gif.trailer -= half;
}

// Drops every colour table: clears the table flags and cuts the tables out.
inline void dropPalettes(Encoded& gif) {
    uint8_t& imageFlags = gif.bytes.at(gif.imageDescriptor + 9);
    if (imageFlags & 0x80) {
        const size_t size = 3u * (1u << ((imageFlags & 0x07) + 1));
        imageFlags = static_cast<uint8_t>(imageFlags & ~0x87);
        const auto from = gif.bytes.begin() + static_cast<std::ptrdiff_t>(gif.imageDescriptor + 10);
        gif.bytes.erase(from, from + static_cast<std::ptrdiff_t>(size));
        gif.imageData -= size;
        gif.trailer -= size;
    }
    uint8_t& screenFlags = gif.bytes.at(gif.screenDescriptor + 4);
    if (screenFlags & 0x80) {
        const size_t size = 3u * (1u << ((screenFlags & 0x07) + 1));
        screenFlags = static_cast<uint8_t>(screenFlags & ~0x87);
        const auto from = gif.bytes.begin() + static_cast<std::ptrdiff_t>(gif.screenDescriptor + 7);
        gif.bytes.erase(from, from + static_cast<std::ptrdiff_t>(size));
        gif.imageDescriptor -= size;
        gif.imageData -= size;
        gif.trailer -= size;
    }
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("gif writer: cannot write " + path);
}

// A 5 × 11 picture over four colours with every row different, so that a row put in the wrong
// place shows; 11 rows reach all four interlace passes.
inline Picture stripes() {
    Picture picture;
    picture.width = 5;
    picture.height = 11;
    picture.palette = {{0x10, 0x20, 0x30}, {0xff, 0x00, 0x00}, {0x00, 0xff, 0x00}, {0x01, 0x02, 0xfe}};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(static_cast<uint8_t>((x * 3 + y) % 4));
    return picture;
}

}  // namespace gifwriter
