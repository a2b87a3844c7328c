// Fuzz target: input lines as the tool types of a text icon, applied by readIconToolTypes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "fuzz_support.h"
#include "game/board.h"
#include "support/icon_writer.h"

namespace {

using fuzz_support::check;

// The input cut at each LF; NUL bytes are dropped, since a text icon cannot carry them.
std::vector<std::string> splitLines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else if (data[i] != 0) {
            lines.back().push_back(static_cast<char>(data[i]));
        }
    }
    return lines;
}

// The value of the first line named `name` in any case, followed by "=" or by its end.
// Lines are written with LF endings, so a reader drops one CR that ends a line.
std::optional<std::string> valueOf(const std::vector<std::string>& lines, const std::string& name) {
    for (std::string line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            char c = line[i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            same = c == name[i];
        }
        if (!same) continue;
        if (line.size() == name.size()) return std::string();
        if (line[name.size()] == '=') return line.substr(name.size() + 1);
    }
    return std::nullopt;
}

// The win length a value gives: the C library's decimal conversion, clamped to 32 bits.
int32_t expectedWinLength(const std::string& value) {
    const long long number = std::strtoll(value.c_str(), nullptr, 10);
    if (number > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (number < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

std::string expectedGraphicsDir(const std::string& value) {
    std::string dir = value.substr(0, kGraphicsDirSize - 1);
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir;
}

bool looksBinary(const icon_writer::Bytes& icon) {
    const auto startsWith = [&icon](std::initializer_list<uint8_t> prefix) {
        return icon.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), icon.begin());
    };
    return startsWith({0xE3, 0x10}) || startsWith({0x89, 'P', 'N', 'G'});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = splitLines(data, size);
    const icon_writer::Bytes icon = icon_writer::textIcon(lines);
    const std::string path = fuzz_support::writeFile("tooltypes.info", icon.data(), icon.size());
    std::string name = path.substr(0, path.size() - std::strlen(".info"));

    setDefaultSettings();
    const WBArg argument{0, name.data()};
    const bool read = readIconToolTypes(&argument);

    check(std::memchr(graphicsDir, 0, kGraphicsDirSize) != nullptr, "graphicsDir is not terminated");
    check(std::strlen(graphicsDir) <= kGraphicsDirSize - 1, "graphicsDir is longer than 251");

    // Text that begins like a classic or a PNG icon is taken for one and, having no NUL
    // bytes, refused as damaged; that leaves the settings as they were.
    if (looksBinary(icon)) {
        check(!read, "a damaged binary icon was read");
        check(std::strcmp(graphicsDir, kDefaultGraphicsDir) == 0 && winLength == kDefaultWinLength,
              "a refused icon changed the settings");
        return 0;
    }
    check(read, "a text icon was not read");

    const std::optional<std::string> dir = valueOf(lines, "GRAPHICSDIR");
    check(std::string(graphicsDir) == (dir ? expectedGraphicsDir(*dir) : std::string(kDefaultGraphicsDir)),
          "graphicsDir differs from its tool type");
    const std::optional<std::string> length = valueOf(lines, "HOWMANYTOWIN");
    check(winLength == (length ? expectedWinLength(*length) : kDefaultWinLength),
          "winLength differs from its tool type");
    return 0;
}
