// The game's main window as the display in memory draws it, for end-to-end runs to compare a
// real server's pixels with: MEMORY_SHOT names the picture (binary PPM) to write,
// MEMORY_SHOT_CELLS the cells to click first ("row,column row,column"), PELLMARK_SCALE the scale.
#include "platform/backend/scale.h"
#include "platform/testing/testing.h"
#include "ui/driver.h"
#include "ui/handles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

namespace {

bool writePpm(const Canvas& shown, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", shown.width, shown.height);
    for (const uint32_t pixel : shown.pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                      static_cast<unsigned char>(pixel >> 8),
                                      static_cast<unsigned char>(pixel)};
        std::fwrite(rgb, 1, 3, file);
    }
    return std::fclose(file) == 0;
}

TEST(MemoryShot, TheMainWindowAfterTheClicks) {
    const char* path = std::getenv("MEMORY_SHOT");
    if (!path) GTEST_SKIP() << "MEMORY_SHOT names no file";
    if (std::optional<int> scale = scaleOverride()) testSetScale(*scale);
    std::vector<Step> steps{check([] {})};
    std::istringstream cells(std::getenv("MEMORY_SHOT_CELLS") ? std::getenv("MEMORY_SHOT_CELLS") : "");
    int row = 0, column = 0;
    char comma = 0;
    while (cells >> row >> comma >> column) steps.push_back(clickCell(row, column));
    steps.push_back(
        check([path] { ASSERT_TRUE(writePpm(testWindowPixels(mainWindowObject), path)) << path; }));
    runProgram(steps);
}

}  // namespace
