// Encodes 0xAARRGGBB pixels as an 8-bit RGBA PNG file, compressed with the system's zlib.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png_write {

// The whole file: signature, IHDR, one IDAT with every row unfiltered (filter type 0) and
// compressed at zlib's highest level, IEND. The same pixels give the same bytes on every run.
// Empty when the size does not match the pixels or zlib fails.
std::vector<uint8_t> encode(int width, int height, const std::vector<uint32_t>& argb);

// Writes encode()'s bytes to path; false, with a message on stderr, when that fails.
bool writeFile(const std::string& path, int width, int height, const std::vector<uint32_t>& argb);

}  // namespace png_write
