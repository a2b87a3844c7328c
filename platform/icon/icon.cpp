// Icon files: reading the file, telling the three forms apart, and tool type look-up.
#include "platform/icon/icon.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/icon/icon_parse.h"
#include "platform/system/file_descriptor.h"

namespace {

// No real icon comes near this; anything larger is refused before it is read whole.
constexpr size_t kMaxIconFileSize = size_t{1} << 20;

// The whole of a regular file of at most kMaxIconFileSize bytes, or nothing.
std::optional<std::vector<uint8_t>> readIconFile(const std::string& path) {
    uint64_t size = 0;
    FileDescriptor file = openRegularFile(path.c_str(), &size);
    if (!file.valid() || size > kMaxIconFileSize) return std::nullopt;

    // One byte more than the size found is room enough to notice a file that grew
    // while it was read; such a file is refused.
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
    size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = file.read(bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    if (filled > static_cast<size_t>(size)) return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

bool startsWith(icon_parse::Bytes bytes, std::initializer_list<uint8_t> prefix) {
    if (bytes.size() < prefix.size()) return false;
    size_t i = 0;
    for (uint8_t b : prefix) {
        if (bytes[i++] != b) return false;
    }
    return true;
}

std::optional<icon_parse::ToolTypes> parseIcon(icon_parse::Bytes bytes) {
    // A classic icon begins with its 0xE310 magic, a PNG icon with "\x89PNG"; a file that
    // begins so but is damaged is refused rather than taken as text.
    if (startsWith(bytes, {0xE3, 0x10})) return icon_parse::parseClassicIcon(bytes);
    if (startsWith(bytes, {0x89, 'P', 'N', 'G'})) return icon_parse::parsePngIcon(bytes);
    return icon_parse::parseTextIcon(bytes);
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

DiskObject::DiskObject(std::vector<std::string> toolTypes) : entries_(std::move(toolTypes)) {
    pointers_.reserve(entries_.size() + 1);
    for (std::string& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
    do_ToolTypes = pointers_.data();
}

DiskObject* GetDiskObject(const char* name) {
    if (name == nullptr) return nullptr;
    std::optional<std::vector<uint8_t>> file = readIconFile(std::string(name) + ".info");
    if (!file) return nullptr;
    std::optional<icon_parse::ToolTypes> toolTypes = parseIcon(*file);
    if (!toolTypes) return nullptr;
    return std::make_unique<DiskObject>(std::move(*toolTypes)).release();
}

void FreeDiskObject(DiskObject* icon) { delete icon; }

const char* FindToolType(const char* const* toolTypes, const char* name) {
    if (toolTypes == nullptr || name == nullptr) return nullptr;
    for (; *toolTypes != nullptr; ++toolTypes) {
        const char* entry = *toolTypes;
        const char* wanted = name;
        while (*wanted != '\0' && asciiLower(*entry) == asciiLower(*wanted)) {
            ++entry;
            ++wanted;
        }
        if (*wanted != '\0') continue;
        if (*entry == '=') return entry + 1;
        if (*entry == '\0') return entry;
    }
    return nullptr;
}
