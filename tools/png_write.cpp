// The PNG writer: the chunk framing and CRCs, and the raw rows zlib compresses into IDAT.
#include "png_write.h"
#include "tool_common.h"

#include <zlib.h>

#include <cstdio>

namespace png_write {
namespace {

// Builds the whole PNG in memory and only then passes it to the shared file writer, so a failed
// encoding never touches the disk. encode checks the size, flattens the pixels with rawRows,
// deflates them with compress and frames each part with putChunk, in the order IHDR, IDAT, IEND.
// An empty vector is how encode tells writeFile that it failed; a real result holds at least the
// signature.
constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t kColourTypeRgba = 6;
constexpr uint8_t kFilterNone = 0;

// PNG stores its integers high byte first, and shifting gives that on a host of either byte order:
// 512 becomes 00 00 02 00.
void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Length, type, data, and the CRC of type and data.
void putChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
    // The length counts the data alone, without type or CRC, so IEND writes 0.
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    // Kept as an offset, since the inserts below may move the buffer and leave a pointer dangling.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    putBigEndian(out, static_cast<uint32_t>(crc));
}

std::vector<uint8_t> header(int width, int height) {
    std::vector<uint8_t> data;
    putBigEndian(data, static_cast<uint32_t>(width));
    putBigEndian(data, static_cast<uint32_t>(height));
    // bit depth, colour type, compression, filter method, no interlace
    data.insert(data.end(), {8, kColourTypeRgba, 0, 0, 0});
    return data;
}

// Each row as its filter byte followed by R, G, B, A of every pixel.
std::vector<uint8_t> rawRows(int width, int height, const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> raw;
    // One filter byte and four colour bytes a pixel: a 16 × 16 icon takes 16 × 65 = 1040 bytes.
    raw.reserve(static_cast<size_t>(height) * (1 + 4 * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(kFilterNone);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = argb[static_cast<size_t>(y) * width + x];
            raw.insert(raw.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                   static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)});
        }
    }
    return raw;
}

bool compress(const std::vector<uint8_t>& raw, std::vector<uint8_t>& packed) {
    // size goes in as the room available, here zlib's worst case, and comes back as the length
    // really used, to which packed is then cut.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    packed.resize(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) !=
        Z_OK)
        return false;
    packed.resize(size);
    return true;
}

}  // namespace

std::vector<uint8_t> encode(int width, int height, const std::vector<uint32_t>& argb) {
    // The signs are tested before the casts, which would turn a negative side into a huge count.
    if (width <= 0 || height <= 0 || argb.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return {};
    std::vector<uint8_t> packed;
    if (!compress(rawRows(width, height, argb), packed)) return {};
    std::vector<uint8_t> file(std::begin(kSignature), std::end(kSignature));
    putChunk(file, "IHDR", header(width, height));
    putChunk(file, "IDAT", packed);
    putChunk(file, "IEND", {});
    return file;
}

bool writeFile(const std::string& path, int width, int height, const std::vector<uint32_t>& argb) {
    const std::vector<uint8_t> bytes = encode(width, height, argb);
    if (bytes.empty()) {
        std::fprintf(stderr, "png_write: cannot encode %s\n", path.c_str());
        return false;
    }
    return tools::writeFile("png_write", path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace png_write
