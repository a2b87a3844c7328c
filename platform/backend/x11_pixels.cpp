// Choosing the visual windows are drawn in, and writing canvas pixels as that visual's images.
#include "platform/backend/x11_pixels.h"

#include <xcb/xproto.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Bits of colour a visual shows, counting at most 8 per channel: 5-6-5 gives 16, 10-10-10 24.
int colourBits(const X11VisualCandidate& v) {
    int bits = 0;
    // Canvas channels have 8 bits, so wider ones show nothing more; 10-10-10 ties with 8-8-8 and
    // the depth decides.
    for (uint32_t mask : {v.red, v.green, v.blue}) bits += std::min(std::popcount(mask), 8);
    return bits;
}

// A run of ones plus one is a power of two: 0xf800 shifts to 0x1f, and 0x20 has a single bit. A
// gap fails, and so does an empty mask.
bool contiguous(uint32_t mask) { return mask && std::has_single_bit((mask >> std::countr_zero(mask)) + 1); }

bool writable(const X11VisualCandidate& v) {
    const bool bpp =
        v.bitsPerPixel == 8 || v.bitsPerPixel == 16 || v.bitsPerPixel == 24 || v.bitsPerPixel == 32;
    // The contiguous masks matter to channel(), which scales to one run of bits and needs a mask
    // that isn't zero.
    return v.visualClass == XCB_VISUAL_CLASS_TRUE_COLOR && bpp && v.depth <= v.bitsPerPixel &&
           contiguous(v.red) && contiguous(v.green) && contiguous(v.blue);
}

// The 8-bit channel value c in a channel of this mask: rounded to its width, shifted in place.
uint32_t channel(uint32_t mask, uint32_t c) {
    const int shift = std::countr_zero(mask);
    const uint32_t top = mask >> shift;  // 2^width - 1
    // Adding 127 rounds to nearest: 128 in mask 0xf800 gives (128 * 31 + 127) / 255 = 16, shifted
    // to 0x8000.
    return ((c * top + 127) / 255) << shift;
}

}  // namespace

std::optional<X11VisualCandidate> chooseX11Visual(std::span<const X11VisualCandidate> visuals) {
    const X11VisualCandidate* best = nullptr;
    for (const X11VisualCandidate& v : visuals) {
        if (!writable(v)) continue;
        // A writable root visual ends the search, even if a later one has more colour.
        if (v.root) return v;
        // More colour wins; at equal colour the shallower depth, which has no alpha to mind.
        if (!best || colourBits(v) > colourBits(*best) ||
            (colourBits(v) == colourBits(*best) && v.depth < best->depth))
            best = &v;
    }
    if (!best) return std::nullopt;
    return *best;
}

std::optional<X11PixelFormat> x11PixelFormat(const X11VisualCandidate& visual, bool msbFirst) {
    if (!writable(visual)) return std::nullopt;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. Depth 32 with 8-8-8
    // masks leaves 0xff000000 unused; depth 24 leaves 0.
    const uint32_t depthBits = visual.depth >= 32 ? 0xffffffffu : (1u << visual.depth) - 1;
    return X11PixelFormat{visual.red,  visual.green,
                          visual.blue, visual.bitsPerPixel,
                          msbFirst,    depthBits & ~(visual.red | visual.green | visual.blue)};
}

bool sameAsCanvas(const X11PixelFormat& f) {
    // The byte order counts as well as the masks, since canvas pixels are stored in the machine's
    // own order.
    return f.red == 0xff0000 && f.green == 0xff00 && f.blue == 0xff && f.bitsPerPixel == 32 &&
           f.msbFirst == (std::endian::native == std::endian::big);
}

X11PixelConverter::X11PixelConverter(const X11PixelFormat& format) : format_(format) {
    for (uint32_t c = 0; c < 256; ++c) {
        // The unused ones ride in the red table alone; every pixel takes one red entry, so each
        // gets them without another step.
        red_[c] = channel(format.red, c) | format.unused;
        green_[c] = channel(format.green, c);
        blue_[c] = channel(format.blue, c);
    }
}

uint32_t X11PixelConverter::pixel(uint32_t argb) const {
    // The canvas alpha is dropped: 0xff00ff00 becomes 0x07e0 in 5-6-5.
    return red_[argb >> 16 & 0xff] | green_[argb >> 8 & 0xff] | blue_[argb & 0xff];
}

void X11PixelConverter::row(const uint32_t* in, size_t count, uint8_t* out) const {
    // Used for 32 and 16 bits only; the 24-bit case orders its bytes by shifting, and a single
    // byte has no order.
    const bool swap = format_.msbFirst != (std::endian::native == std::endian::big);
    switch (format_.bitsPerPixel) {
    case 32:
        for (size_t i = 0; i < count; ++i, out += 4) {
            uint32_t p = pixel(in[i]);
            if (swap) p = __builtin_bswap32(p);
            // memcpy lets `out` have any alignment.
            std::memcpy(out, &p, 4);
        }
        return;
    case 16:
        for (size_t i = 0; i < count; ++i, out += 2) {
            auto p = static_cast<uint16_t>(pixel(in[i]));
            if (swap) p = __builtin_bswap16(p);
            std::memcpy(out, &p, 2);
        }
        return;
    case 24:
        for (size_t i = 0; i < count; ++i, out += 3) {
            const uint32_t p = pixel(in[i]);
            // For 0x112233 the bytes are 11 22 33 with the most significant first, else 33 22 11.
            for (int b = 0; b < 3; ++b)
                out[b] = static_cast<uint8_t>(p >> (format_.msbFirst ? 16 - 8 * b : 8 * b));
        }
        return;
    // Formats from x11PixelFormat reach this only with 8 bits per pixel.
    default:
        for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(pixel(in[i]));
        return;
    }
}
