// Fuzz target: any bytes as an icon file, read by GetDiskObject, searched and released.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/icon/icon.h"
#include "platform/icon/icon_parse.h"
#include "support/icon_writer.h"

namespace {

using fuzz_support::check;
using fuzz_support::fail;

// Icons larger than this are refused whatever they hold.
constexpr size_t kMaxIconFileSize = size_t{1} << 20;

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWith(const uint8_t* data, size_t size, const std::vector<uint8_t>& prefix) {
    return size >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

// Bytes that are neither a classic nor a PNG icon and carry no NUL: these are always read
// as a text icon, one entry per line without its LF or CR LF.
bool isTextIcon(const uint8_t* data, size_t size) {
    if (startsWith(data, size, {0xE3, 0x10}) || startsWith(data, size, {0x89, 'P', 'N', 'G'})) return false;
    return std::memchr(data, 0, size) == nullptr;
}

std::vector<std::string> textLines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < size) {
        const void* found = std::memchr(data + start, '\n', size - start);
        const size_t newline = found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - data) : size;
        size_t end = newline;
        if (found && end > start && data[end - 1] == '\r') --end;
        lines.emplace_back(reinterpret_cast<const char*>(data + start), end - start);
        start = found ? newline + 1 : size;
    }
    return lines;
}

// A found value points just past `name` in one entry, after its "=" or at its end, and
// that entry begins with `name` in any case.
void checkFound(char** toolTypes, const char* name, const char* value) {
    if (value == nullptr) return;
    const size_t nameLength = std::strlen(name);
    for (char** entry = toolTypes; *entry != nullptr; ++entry) {
        const char* text = *entry;
        const size_t length = std::strlen(text);
        if (value < text || value > text + length) continue;
        const size_t at = static_cast<size_t>(value - text);
        check(at == nameLength || (at == nameLength + 1 && text[nameLength] == '='),
              "FindToolType value is not just past the name");
        for (size_t i = 0; i < nameLength; ++i)
            check(asciiLower(text[i]) == asciiLower(name[i]), "FindToolType matched another name");
        return;
    }
    fail("FindToolType value points outside every entry");
}

// Whatever entries one form gave, written in the classic and in the PNG form they read back
// the same. Parsed from memory, so that this costs no file writes.
void checkRoundTrip(const std::vector<std::string>& entries) {
    constexpr size_t kMaxEntries = 64;
    if (entries.size() > kMaxEntries) return;
    icon_writer::ClassicParts classic;
    classic.toolTypes = entries;
    const icon_writer::Bytes classicBytes = icon_writer::classicIcon(classic);
    check(icon_parse::parseClassicIcon(classicBytes) == std::optional<std::vector<std::string>>(entries),
          "entries written as a classic icon read back differently");
    std::vector<icon_writer::PngAttribute> attributes;
    for (const std::string& entry : entries) attributes.push_back(icon_writer::toolType(entry));
    const icon_writer::Bytes pngBytes = icon_writer::pngIcon(attributes);
    check(icon_parse::parsePngIcon(pngBytes) == std::optional<std::vector<std::string>>(entries),
          "entries written as a PNG icon read back differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_support::writeFile("icon.info", data, size);
    const std::string name = path.substr(0, path.size() - std::strlen(".info"));

    DiskObject* icon = GetDiskObject(name.c_str());
    if (size > kMaxIconFileSize) check(icon == nullptr, "an oversized icon was read");
    const bool text = size <= kMaxIconFileSize && isTextIcon(data, size);
    if (text) check(icon != nullptr, "a text icon was refused");
    if (icon == nullptr) return 0;

    check(icon->do_ToolTypes != nullptr, "tool type array is null");
    std::vector<std::string> entries;
    for (char** entry = icon->do_ToolTypes; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    if (text) check(entries == textLines(data, size), "text icon entries differ from its lines");

    // The names the game asks for, an empty name, and the name part of the first few
    // entries (each look-up walks the whole array, so not of all of them).
    std::vector<std::string> names = {"GRAPHICSDIR", "HOWMANYTOWIN", "howmanytowin", ""};
    constexpr size_t kOwnNames = 8;
    for (size_t i = 0; i < entries.size() && i < kOwnNames; ++i)
        names.push_back(entries[i].substr(0, entries[i].find('=')));
    for (const std::string& wanted : names) {
        const char* value = FindToolType(icon->do_ToolTypes, wanted.c_str());
        checkFound(icon->do_ToolTypes, wanted.c_str(), value);
    }
    // An entry's own name always finds something: that entry or an earlier one.
    for (size_t i = 4; i < names.size(); ++i)
        check(FindToolType(icon->do_ToolTypes, names[i].c_str()) != nullptr,
              "an entry's own name is not found");
    checkRoundTrip(entries);
    check(FindToolType(nullptr, "GRAPHICSDIR") == nullptr, "null array gave a value");
    check(FindToolType(icon->do_ToolTypes, nullptr) == nullptr, "null name gave a value");

    FreeDiskObject(icon);
    return 0;
}
