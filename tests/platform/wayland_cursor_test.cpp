// Tests of the cursor's theme and size from XCURSOR_THEME, XCURSOR_SIZE and the screen's scale.
#include "platform/backend/wayland_cursor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// The tests check two pure calculations from tables: which theme and pixel size to ask for, given
// the two variables' text and the scale, and which buffer scale fits the image that was found.
// Unusable sizes fall back to 24 before scaling. This printer lets a failed comparison show the
// theme and size in words.
void PrintTo(const CursorChoice& c, std::ostream* out) {
    *out << "theme '" << c.theme << "' size " << c.size;
}

namespace {

TEST(WaylandCursor, ThemeAndSizeFromVariablesAtTheScale) {
    struct Case {
        std::string name;
        // Null stands for a variable that is not set, as opposed to one set to an empty text.
        const char* theme;
        const char* size;
        // The size is multiplied by scale / 120 and rounded: 25 at 150 is 31.25 and gives 31, 2 at
        // 210 is 3.5 and gives 4.
        int scale;
        CursorChoice expected;
    };
    // Scales in 120ths of a pixel per point.
    const std::vector<Case> cases{
        {"nothing set", nullptr, nullptr, 120, {"", 24}},
        {"nothing set at scale 2", nullptr, nullptr, 240, {"", 48}},
        {"theme and size", "Adwaita", "32", 120, {"Adwaita", 32}},
        {"theme and size at scale 3", "Adwaita", "32", 360, {"Adwaita", 96}},
        {"empty theme is the default", "", "16", 240, {"", 32}},
        {"empty size", "DMZ-White", "", 120, {"DMZ-White", 24}},
        {"size not a number", nullptr, "large", 240, {"", 48}},
        {"size with a unit", nullptr, "32px", 120, {"", 24}},
        {"size zero", nullptr, "0", 120, {"", 24}},
        {"size negative", nullptr, "-32", 120, {"", 24}},
        {"size fractional", nullptr, "1.5", 120, {"", 24}},
        {"the largest size", nullptr, "256", 240, {"", 512}},
        {"beyond the largest size", nullptr, "257", 120, {"", 24}},
        {"a size that would overflow", nullptr, "99999999999999999999", 120, {"", 24}},
        {"scale below one pixel a point counts as one", nullptr, "30", 0, {"", 30}},
        {"at 1.5", nullptr, nullptr, 180, {"", 36}},
        {"at 1.25, rounded", "Adwaita", "25", 150, {"Adwaita", 31}},
        {"at 1.75, a half rounded up", nullptr, "2", 210, {"", 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseCursor(c.theme, c.size, c.scale), c.expected) << c.name;
}

TEST(WaylandCursor, BufferScaleOnlyWhereTheImageDivides) {
    struct Case {
        int width, height, scale, expected;
    };
    // Both sides must divide by the scale, since Wayland demands buffer sizes that are multiples
    // of it: 48 by 45 at 2 falls back to 1. An empty image or a scale of 0 also gives 1.
    const std::vector<Case> cases{
        {24, 24, 1, 1}, {48, 48, 2, 2}, {72, 72, 3, 3}, {48, 48, 3, 3},
        {32, 32, 3, 1},  // a theme without the size: shown unscaled rather than refused
        {48, 45, 2, 1}, {45, 48, 2, 1}, {0, 0, 2, 1},   {48, 48, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cursorBufferScale(c.width, c.height, c.scale), c.expected)
            << c.width << "x" << c.height << " at " << c.scale;
}

}  // namespace
