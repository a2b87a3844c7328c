// The X server's pixel formats: choosing a TrueColor visual and converting canvas pixels to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// How one visual's pixels lie in an image: channel masks, bits per pixel and byte order.
struct X11PixelFormat {
    uint32_t red = 0xff0000;
    uint32_t green = 0xff00;
    uint32_t blue = 0xff;
    int bitsPerPixel = 32;  // 8, 16, 24 or 32
    bool msbFirst = false;  // the setup's image_byte_order
    uint32_t unused = 0;    // bits of the depth no channel uses (alpha at depth 32): set to ones

    int bytesPerPixel() const { return bitsPerPixel / 8; }
    bool operator==(const X11PixelFormat&) const = default;
};

// A visual as the setup lists it, with the bits per pixel of its depth's pixmap format.
struct X11VisualCandidate {
    uint32_t id = 0;
    uint8_t depth = 0;
    uint8_t visualClass = 0;  // XCB_VISUAL_CLASS_*
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    int bitsPerPixel = 0;
    bool root = false;  // the screen's root visual
};

// The visual windows use: the root visual when it is TrueColor, else the TrueColor visual with
// the most colour (24 bits before 32, where the rest is alpha); none when the screen has none.
std::optional<X11VisualCandidate> chooseX11Visual(std::span<const X11VisualCandidate> visuals);

// The format of a TrueColor visual's images; none for bits per pixel we cannot write.
std::optional<X11PixelFormat> x11PixelFormat(const X11VisualCandidate& visual, bool msbFirst);

// The format 0xAARRGGBB canvas pixels have in this machine's memory, 32 bits each.
bool sameAsCanvas(const X11PixelFormat& format);

// Converts 0xAARRGGBB pixels to the format, each channel rounded to its bits.
class X11PixelConverter {
public:
    explicit X11PixelConverter(const X11PixelFormat& format);

    // One pixel value, as a window's background pixel takes it.
    uint32_t pixel(uint32_t argb) const;
    // A row of `count` pixels into `out`, count × bytesPerPixel bytes, in the image byte order.
    void row(const uint32_t* in, size_t count, uint8_t* out) const;
    const X11PixelFormat& format() const { return format_; }

private:
    X11PixelFormat format_;
    // Each 8-bit channel's bits, already in place: a pixel is the three entries or-ed together.
    uint32_t red_[256];
    uint32_t green_[256];
    uint32_t blue_[256];
};
