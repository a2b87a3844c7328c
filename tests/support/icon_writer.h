// Builds icon files of the three forms byte by byte, for tests and fuzzing seeds.
#pragma once

#include "support/temp_folder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace icon_writer {

using Bytes = std::vector<uint8_t>;

// Grown first and then written: GCC 12 warns falsely (-Wstringop-overflow) about push_back at -O3.
inline void put16(Bytes& out, uint32_t value) {
    const size_t at = out.size();
    out.resize(at + 2);
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}

inline void put32(Bytes& out, uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

inline void putBytes(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

inline void set32(Bytes& out, size_t offset, uint32_t value) {
    out.at(offset) = static_cast<uint8_t>(value >> 24);
    out.at(offset + 1) = static_cast<uint8_t>(value >> 16);
    out.at(offset + 2) = static_cast<uint8_t>(value >> 8);
    out.at(offset + 3) = static_cast<uint8_t>(value);
}

// ---- Text icons -------------------------------------------------------------------------

// Each entry followed by the line ending.
inline Bytes textIcon(const std::vector<std::string>& lines, const std::string& ending = "\n") {
    Bytes out;
    for (const std::string& line : lines) {
        putBytes(out, line);
        putBytes(out, ending);
    }
    return out;
}

// ---- Classic binary icons ---------------------------------------------------------------

inline constexpr uint32_t kClassicMagic = 0xE310;
inline constexpr size_t kClassicHeaderSize = 78;
inline constexpr size_t kSecondImageFlagAt = 26;
inline constexpr size_t kDefaultToolFlagAt = 50;
inline constexpr size_t kToolTypesFlagAt = 54;
inline constexpr size_t kDrawerDataFlagAt = 66;
inline constexpr size_t kDrawerDataSize = 56;
inline constexpr size_t kImageHeaderSize = 20;

struct ImageShape {
    uint16_t width = 16;
    uint16_t height = 2;
    uint16_t depth = 2;
};

struct ClassicParts {
    bool drawerData = false;
    ImageShape firstImage;
    std::optional<ImageShape> secondImage;
    std::optional<std::string> defaultTool;
    std::optional<std::vector<std::string>> toolTypes;
    Bytes trailer;  // appended after everything, e.g. data a reader must ignore
};

// Where each part starts in the written file (0 for a part that is absent).
struct ClassicLayout {
    size_t drawerData = 0;
    size_t firstImage = 0;
    size_t secondImage = 0;
    size_t defaultTool = 0;
    size_t toolTypes = 0;
    size_t end = 0;  // the end of the tool types, where the trailer begins
};

inline size_t imageDataSize(const ImageShape& image) {
    return size_t{image.depth} * image.height * ((image.width + 15u) / 16u) * 2u;
}

inline void putImage(Bytes& out, const ImageShape& image) {
    // Position and plane fields hold filler; only width, height and depth are meaningful.
    Bytes header;
    for (size_t i = 0; i < kImageHeaderSize; ++i) header.push_back(static_cast<uint8_t>(0x50 + i));
    header[4] = static_cast<uint8_t>(image.width >> 8);
    header[5] = static_cast<uint8_t>(image.width);
    header[6] = static_cast<uint8_t>(image.height >> 8);
    header[7] = static_cast<uint8_t>(image.height);
    header[8] = static_cast<uint8_t>(image.depth >> 8);
    header[9] = static_cast<uint8_t>(image.depth);
    out.insert(out.end(), header.begin(), header.end());
    for (size_t i = 0; i < imageDataSize(image); ++i) out.push_back(static_cast<uint8_t>(i * 37));
}

// A stored string: length counting the terminating zero, the text, the zero.
inline void putClassicString(Bytes& out, const std::string& text) {
    put32(out, static_cast<uint32_t>(text.size() + 1));
    putBytes(out, text);
    out.push_back(0);
}

inline Bytes classicIcon(const ClassicParts& parts, ClassicLayout* layout = nullptr) {
    ClassicLayout where;
    Bytes out;
    put16(out, kClassicMagic);
    put16(out, 1);  // version
    // The other header fields hold non-zero filler, which a reader must not take for
    // any of the four presence flags.
    while (out.size() < kClassicHeaderSize) out.push_back(static_cast<uint8_t>(0xA0 + out.size()));
    set32(out, kSecondImageFlagAt, 0);
    set32(out, kDefaultToolFlagAt, 0);
    set32(out, kToolTypesFlagAt, 0);
    set32(out, kDrawerDataFlagAt, 0);
    if (parts.secondImage) set32(out, kSecondImageFlagAt, 0x00021A28);
    if (parts.defaultTool) set32(out, kDefaultToolFlagAt, 0x00021B40);
    if (parts.toolTypes) set32(out, kToolTypesFlagAt, 0x00021C58);
    if (parts.drawerData) set32(out, kDrawerDataFlagAt, 0x00021D70);

    if (parts.drawerData) {
        where.drawerData = out.size();
        for (size_t i = 0; i < kDrawerDataSize; ++i) out.push_back(static_cast<uint8_t>(i + 1));
    }
    where.firstImage = out.size();
    putImage(out, parts.firstImage);
    if (parts.secondImage) {
        where.secondImage = out.size();
        putImage(out, *parts.secondImage);
    }
    if (parts.defaultTool) {
        where.defaultTool = out.size();
        putClassicString(out, *parts.defaultTool);
    }
    if (parts.toolTypes) {
        where.toolTypes = out.size();
        put32(out, static_cast<uint32_t>((parts.toolTypes->size() + 1) * 4));
        for (const std::string& entry : *parts.toolTypes) putClassicString(out, entry);
    }
    where.end = out.size();
    out.insert(out.end(), parts.trailer.begin(), parts.trailer.end());
    if (layout != nullptr) *layout = where;
    return out;
}

// A tool's icon with every optional part: drawer data, two images, a default tool and
// three tool types.
inline ClassicParts fullToolIcon() {
    ClassicParts parts;
    parts.drawerData = true;
    parts.firstImage = ImageShape{20, 6, 3};
    parts.secondImage = ImageShape{17, 5, 2};
    parts.defaultTool = "SYS:Utilities/MultiView";
    parts.toolTypes = std::vector<std::string>{"GRAPHICSDIR=pics", "(DONOTWAIT)", "HOWMANYTOWIN=4"};
    return parts;
}

// ---- PNG icons --------------------------------------------------------------------------

inline constexpr uint32_t kAttrToolWindow = 0x80001008;
inline constexpr uint32_t kAttrDefaultTool = 0x8000100A;
inline constexpr uint32_t kAttrToolType = 0x8000100B;

// One attribute: a string tag carries text, every other tag a 4-byte value.
struct PngAttribute {
    uint32_t tag = 0;
    std::optional<std::string> text;
    uint32_t value = 0;
};

inline PngAttribute toolType(const std::string& entry) { return {kAttrToolType, entry, 0}; }
inline PngAttribute stringAttribute(uint32_t tag, const std::string& text) { return {tag, text, 0}; }
inline PngAttribute valueAttribute(uint32_t tag, uint32_t value) { return {tag, std::nullopt, value}; }

inline Bytes pngSignature() { return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}; }

inline uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Length, type, data and a correct CRC over type and data.
inline Bytes pngChunk(const std::string& type, const Bytes& data) {
    Bytes out;
    put32(out, static_cast<uint32_t>(data.size()));
    Bytes typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, crc32(typed.data(), typed.size()));
    return out;
}

inline Bytes icOnData(const std::vector<PngAttribute>& attributes) {
    Bytes out;
    for (const PngAttribute& attribute : attributes) {
        put32(out, attribute.tag);
        if (attribute.text) {
            putBytes(out, *attribute.text);
            out.push_back(0);
        } else {
            put32(out, attribute.value);
        }
    }
    return out;
}

// A 1x1 truecolour image header; enough for a file to look like a PNG.
inline Bytes pngHeaderChunk() {
    Bytes data;
    put32(data, 1);
    put32(data, 1);
    data.insert(data.end(), {8, 2, 0, 0, 0});
    return pngChunk("IHDR", data);
}

// Signature, IHDR, the icOn chunk (when given) and IEND. The image data chunk is left
// out: readers of tool types do not need it.
inline Bytes pngImage(const std::optional<Bytes>& icOn) {
    Bytes out = pngSignature();
    Bytes header = pngHeaderChunk();
    out.insert(out.end(), header.begin(), header.end());
    if (icOn) {
        Bytes chunk = pngChunk("icOn", *icOn);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    Bytes end = pngChunk("IEND", {});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

inline Bytes pngIcon(const std::vector<PngAttribute>& attributes) { return pngImage(icOnData(attributes)); }

// The attributes of a typical tool icon: values, a default tool, three tool types and a
// tool window, ended by a zero tag.
inline std::vector<PngAttribute> typicalPngAttributes() {
    return {
        valueAttribute(0x80001001, 0x80000000),
        valueAttribute(0x80001002, 0x80000000),
        stringAttribute(kAttrDefaultTool, "SYS:Utilities/MultiView"),
        toolType("GRAPHICSDIR=pics"),
        valueAttribute(0x80001009, 3),
        toolType("(DONOTWAIT)"),
        stringAttribute(kAttrToolWindow, "CON:0/0/640/200"),
        toolType("HOWMANYTOWIN=4"),
        valueAttribute(0x80001012, 0),
        valueAttribute(0, 0),
    };
}

// ---- Files ------------------------------------------------------------------------------

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A fresh temporary folder made current for the object's life; the previous current
// folder is restored and the temporary one removed afterwards.
class ScopedTempDir {
public:
    ScopedTempDir() : previous_(std::filesystem::current_path()), folder_("pellmark-icon") {
        std::filesystem::current_path(folder_.path());
    }
    ~ScopedTempDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }

private:
    std::filesystem::path previous_;
    TempFolder folder_;
};

}  // namespace icon_writer
