// Classic binary icons: a fixed big-endian header, optional parts, then the tool types.
#include "platform/icon/icon_parse.h"

namespace icon_parse {
namespace {

constexpr uint32_t kMagic = 0xE310;
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 78;
constexpr size_t kSecondImageFlagAt = 26;
constexpr size_t kDefaultToolFlagAt = 50;
constexpr size_t kToolTypesFlagAt = 54;
constexpr size_t kDrawerDataFlagAt = 66;
constexpr uint64_t kDrawerDataSize = 56;
constexpr uint64_t kImageHeaderSize = 20;
constexpr uint32_t kMaxImageDepth = 8;
// The shortest stored string: its length word and the terminating zero.
constexpr uint64_t kMinStringSize = 5;

// An image header and its planes; only skipped, but every size is checked.
bool skipImage(Reader& in) {
    Bytes header;
    if (!in.take(kImageHeaderSize, header)) return false;
    uint64_t width = be16At(header, 4);
    uint64_t height = be16At(header, 6);
    uint64_t depth = be16At(header, 8);
    if (depth == 0 || depth > kMaxImageDepth) return false;
    uint64_t dataSize = depth * height * ((width + 15) / 16) * 2;
    return in.skip(dataSize);
}

// A length word that counts the terminating zero, the text, and that zero. A text
// without its zero at the stated end, or with a zero inside it, is inconsistent.
bool readString(Reader& in, std::string& out) {
    uint32_t length = 0;
    Bytes stored;
    if (!in.u32(length) || length == 0 || !in.take(length, stored)) return false;
    Bytes text = stored.first(stored.size() - 1);
    if (stored.back() != 0) return false;
    for (uint8_t b : text) {
        if (b == 0) return false;
    }
    out.assign(text.begin(), text.end());
    return true;
}

}  // namespace

std::optional<ToolTypes> parseClassicIcon(Bytes file) {
    if (file.size() < kHeaderSize) return std::nullopt;
    if (be16At(file, 0) != kMagic || be16At(file, 2) != kVersion) return std::nullopt;
    bool hasSecondImage = be32At(file, kSecondImageFlagAt) != 0;
    bool hasDefaultTool = be32At(file, kDefaultToolFlagAt) != 0;
    bool hasToolTypes = be32At(file, kToolTypesFlagAt) != 0;
    bool hasDrawerData = be32At(file, kDrawerDataFlagAt) != 0;

    Reader in(file);
    in.skip(kHeaderSize);
    if (hasDrawerData && !in.skip(kDrawerDataSize)) return std::nullopt;
    if (!skipImage(in)) return std::nullopt;
    if (hasSecondImage && !skipImage(in)) return std::nullopt;
    if (hasDefaultTool) {
        std::string defaultTool;
        if (!readString(in, defaultTool)) return std::nullopt;
    }

    ToolTypes entries;
    if (hasToolTypes) {
        // The array size of the original, terminator included: (count + 1) * 4.
        uint32_t arraySize = 0;
        if (!in.u32(arraySize) || arraySize == 0 || arraySize % 4 != 0) return std::nullopt;
        uint64_t count = arraySize / 4 - 1;
        // Each entry needs at least kMinStringSize bytes: checked before any allocation.
        if (count > in.remaining() / kMinStringSize) return std::nullopt;
        entries.resize(static_cast<size_t>(count));
        for (std::string& entry : entries) {
            if (!readString(in, entry)) return std::nullopt;
        }
    }
    // Whatever follows the tool types is not ours to read.
    return entries;
}

}  // namespace icon_parse
