// What the drawing tools share: the game's colours and writing a finished file.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace tools {

struct Colour {
    int r, g, b;
};

// The board, its lines (the cell pictures' grid, the icon's frame), and the two marks.
inline constexpr Colour kBoard{0xec, 0xdc, 0xb0};
inline constexpr Colour kLine{0x8f, 0x77, 0x4c};
inline constexpr Colour kBlue{0x1f, 0x5f, 0xbf};
inline constexpr Colour kRed{0xc0, 0x39, 0x2b};

// Writes the bytes as the whole file; false, with a line naming the tool and the file on
// stderr, when that fails.
inline bool writeFile(const char* tool, const std::string& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
        return false;
    }
    return true;
}

}  // namespace tools
