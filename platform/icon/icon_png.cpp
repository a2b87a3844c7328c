// PNG icons: the tool types are attributes in an "icOn" chunk of the first PNG image.
#include <algorithm>
#include <array>

#include "platform/icon/icon_parse.h"

namespace icon_parse {
namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<uint8_t, 4> kIconChunk = {'i', 'c', 'O', 'n'};
constexpr std::array<uint8_t, 4> kEndChunk = {'I', 'E', 'N', 'D'};

constexpr uint32_t kFirstAttribute = 0x80001001;
constexpr uint32_t kLastAttribute = 0x80001012;
constexpr uint32_t kToolWindowAttribute = 0x80001008;
constexpr uint32_t kDefaultToolAttribute = 0x8000100A;
constexpr uint32_t kToolTypeAttribute = 0x8000100B;

bool sameBytes(Bytes bytes, const std::array<uint8_t, 4>& expected) {
    return std::equal(bytes.begin(), bytes.end(), expected.begin(), expected.end());
}

// A zero-terminated string inside the chunk; one that runs off the chunk's end fails.
bool readString(Reader& in, std::string& out) {
    Bytes rest = in.rest();
    auto zero = std::find(rest.begin(), rest.end(), uint8_t{0});
    if (zero == rest.end()) return false;
    out.assign(rest.begin(), zero);
    return in.skip(out.size() + 1);
}

std::optional<ToolTypes> parseAttributes(Bytes data) {
    ToolTypes entries;
    Reader in(data);
    while (in.remaining() > 0) {
        uint32_t tag = 0;
        if (!in.u32(tag)) return std::nullopt;
        // The end of the list, or something we do not know: keep what was read so far.
        if (tag < kFirstAttribute || tag > kLastAttribute) break;
        if (tag == kToolTypeAttribute || tag == kDefaultToolAttribute || tag == kToolWindowAttribute) {
            std::string text;
            if (!readString(in, text)) return std::nullopt;
            if (tag == kToolTypeAttribute) entries.push_back(std::move(text));
        } else {
            uint32_t value = 0;
            if (!in.u32(value)) return std::nullopt;
        }
    }
    return entries;
}

}  // namespace

std::optional<ToolTypes> parsePngIcon(Bytes file) {
    Reader in(file);
    Bytes signature;
    if (!in.take(kSignature.size(), signature) ||
        !std::equal(signature.begin(), signature.end(), kSignature.begin(), kSignature.end())) {
        return std::nullopt;
    }

    // Every chunk of the first image is walked up to its IEND, so that a cut file is
    // refused wherever it was cut. CRCs are not checked: a damaged byte inside a chunk
    // can at worst change the tool types read, never the bounds of what is read.
    std::optional<Bytes> iconData;
    for (;;) {
        uint32_t length = 0;
        Bytes type;
        Bytes data;
        Bytes crc;
        if (!in.u32(length) || !in.take(4, type) || !in.take(length, data) || !in.take(4, crc)) {
            return std::nullopt;
        }
        if (sameBytes(type, kEndChunk)) break;
        if (!iconData && sameBytes(type, kIconChunk)) iconData = data;
    }
    // Anything after the first image (the selected image of the icon) is not read.
    if (!iconData) return ToolTypes{};
    return parseAttributes(*iconData);
}

}  // namespace icon_parse
