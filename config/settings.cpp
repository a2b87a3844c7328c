// The graphics folder setting, both defaults, and reading the settings from the start-up icons.
#include "config/settings.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "game/board.h"
#include "platform/icon/icon.h"

char graphicsDir[kGraphicsDirSize] = "gfx";

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Decimal conversion: leading white space, one optional sign, then digits up to the first
// character that is not one; no digits gives 0. A number beyond 32 bits is clamped to
// the nearest 32-bit value.
int32_t toolTypeNumber(const char* text) {
    while (isSpace(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    // The magnitude stops growing just past the largest that can be represented, so a
    // long run of digits can neither overflow nor change the clamped result.
    constexpr uint64_t kCap = uint64_t{1} << 31;
    uint64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(*text - '0');
        if (magnitude > kCap) magnitude = kCap + 1;
    }
    if (negative) {
        if (magnitude >= kCap) return std::numeric_limits<int32_t>::min();
        return -static_cast<int32_t>(magnitude);
    }
    if (magnitude >= kCap) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(magnitude);
}

// A value longer than the buffer holds is cut to its first 251 characters rather than
// refused. One trailing "/" is then removed; a second one before it stays.
void setGraphicsDir(const char* value) {
    size_t length = std::strlen(value);
    if (length > kGraphicsDirSize - 1) length = kGraphicsDirSize - 1;
    std::memcpy(graphicsDir, value, length);
    graphicsDir[length] = '\0';
    if (length > 0 && graphicsDir[length - 1] == '/') graphicsDir[length - 1] = '\0';
}

}  // namespace

void setDefaultSettings() {
    std::memcpy(graphicsDir, kDefaultGraphicsDir, sizeof kDefaultGraphicsDir);
    winLength = kDefaultWinLength;
}

bool readIconToolTypes(const WBArg* argument) {
    if (argument == nullptr || argument->wa_Name == nullptr || argument->wa_Name[0] == '\0') {
        return false;
    }
    // Looked up by name alone in the current folder; the argument's lock is not used.
    DiskObject* icon = GetDiskObject(argument->wa_Name);
    if (icon == nullptr) return false;

    if (const char* dir = FindToolType(icon->do_ToolTypes, "GRAPHICSDIR")) setGraphicsDir(dir);
    if (const char* length = FindToolType(icon->do_ToolTypes, "HOWMANYTOWIN")) {
        winLength = toolTypeNumber(length);
    }

    FreeDiskObject(icon);
    return true;
}

void readStartupToolTypes(const WBStartup* startup) {
    if (startup == nullptr) return;
    const WBArg* argument = startup->sm_ArgList;
    for (int32_t count = 0; count < startup->sm_NumArgs; ++count, ++argument) {
        if (argument == nullptr || !readIconToolTypes(argument)) return;
    }
}
