// Text icons: one tool type entry per line, as written, without its LF or CR LF ending.
#include <algorithm>

#include "platform/icon/icon_parse.h"

namespace icon_parse {

std::optional<ToolTypes> parseTextIcon(Bytes file) {
    // Entries are C strings, so a NUL byte cannot be carried; such a file is no text icon.
    if (std::find(file.begin(), file.end(), uint8_t{0}) != file.end()) return std::nullopt;

    ToolTypes entries;
    auto lineStart = file.begin();
    while (lineStart != file.end()) {
        auto newline = std::find(lineStart, file.end(), uint8_t{'\n'});
        auto lineEnd = newline;
        if (newline != file.end() && lineEnd != lineStart && *(lineEnd - 1) == '\r') --lineEnd;
        // A last line without a newline is an entry too; an empty file has none.
        entries.emplace_back(lineStart, lineEnd);
        lineStart = (newline == file.end()) ? newline : newline + 1;
    }
    return entries;
}

}  // namespace icon_parse
