// The three icon file parsers and the bounds-checked byte reading they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace icon_parse {

using Bytes = std::span<const uint8_t>;
using ToolTypes = std::vector<std::string>;

// Each parser takes a whole file and gives its tool type entries in order, or nothing
// when the file is not a well-formed icon of that form.
std::optional<ToolTypes> parseTextIcon(Bytes file);
std::optional<ToolTypes> parseClassicIcon(Bytes file);
std::optional<ToolTypes> parsePngIcon(Bytes file);

// Big-endian reads through a cursor that never passes the end; a read that would
// fails and leaves the cursor where it was.
class Reader {
public:
    explicit Reader(Bytes bytes) : bytes_(bytes) {}

    size_t position() const { return pos_; }
    size_t remaining() const { return bytes_.size() - pos_; }
    Bytes rest() const { return bytes_.subspan(pos_); }

    bool skip(uint64_t count) {
        if (count > remaining()) return false;
        pos_ += static_cast<size_t>(count);
        return true;
    }

    bool u16(uint32_t& out) {
        if (remaining() < 2) return false;
        out = (uint32_t{bytes_[pos_]} << 8) | bytes_[pos_ + 1];
        pos_ += 2;
        return true;
    }

    bool u32(uint32_t& out) {
        if (remaining() < 4) return false;
        out = (uint32_t{bytes_[pos_]} << 24) | (uint32_t{bytes_[pos_ + 1]} << 16) |
              (uint32_t{bytes_[pos_ + 2]} << 8) | bytes_[pos_ + 3];
        pos_ += 4;
        return true;
    }

    // The next `count` bytes as a view, consumed.
    bool take(uint64_t count, Bytes& out) {
        if (count > remaining()) return false;
        out = bytes_.subspan(pos_, static_cast<size_t>(count));
        pos_ += static_cast<size_t>(count);
        return true;
    }

private:
    Bytes bytes_;
    size_t pos_ = 0;
};

// Big-endian 16- and 32-bit values at a fixed offset; the caller has checked the size.
inline uint32_t be16At(Bytes bytes, size_t offset) {
    return (uint32_t{bytes[offset]} << 8) | bytes[offset + 1];
}
inline uint32_t be32At(Bytes bytes, size_t offset) {
    return (be16At(bytes, offset) << 16) | be16At(bytes, offset + 2);
}

}  // namespace icon_parse
