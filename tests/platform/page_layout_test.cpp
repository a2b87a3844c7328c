// Tests of where the page puts its windows: centred, over their main window, dragged by the bar.
#include "platform/backend/page_layout.h"

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const PagePlace& p, std::ostream* out) { *out << p.left << "," << p.top; }

namespace {

constexpr PageView kView{800, 600};

TEST(PageLayout, MainWindowCentredInTheView) {
    struct Case {
        const char* name;
        PageView view;
        int width, height;
        PagePlace expected;
    };
    const Case cases[] = {
        {"smaller than the view", kView, 632, 480, {84, 60}},
        {"odd room rounds left and up", kView, 631, 479, {84, 60}},
        {"as large as the view", kView, 800, 600, {0, 0}},
        {"wider than the view starts at the left edge", {400, 600}, 632, 480, {0, 60}},
        {"taller than the view starts at the top", {800, 300}, 632, 480, {84, 0}},
        {"a view of nothing", {0, 0}, 632, 480, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(centredInView(c.view, c.width, c.height), c.expected) << c.name;
}

TEST(PageLayout, DialogCentredOverItsMainWindow) {
    struct Case {
        const char* name;
        PageBox parent;
        int width, height;
        PageView view;
        PagePlace expected;
    };
    const Case cases[] = {
        {"inside", {84, 60, 632, 480}, 200, 100, kView, {300, 250}},
        {"a main window dragged to the left: the dialog stays in view",
         {-500, 60, 632, 480},
         200,
         100,
         kView,
         {0, 250}},
        {"a main window dragged down and right", {700, 550, 632, 480}, 200, 100, kView, {600, 500}},
        {"a dialog larger than the view starts at the corner", {84, 60, 632, 480}, 900, 700, kView, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(centredOver(c.parent, c.width, c.height, c.view), c.expected) << c.name;
}

TEST(PageLayout, DraggedWindowKeepsItsBarInReach) {
    struct Case {
        const char* name;
        PagePlace start;
        int dx, dy;
        PagePlace expected;
    };
    constexpr int kWidth = 200;
    const Case cases[] = {
        {"follows the pointer", {100, 100}, 30, -20, {130, 80}},
        {"never above the page", {100, 100}, 0, -500, {100, 0}},
        {"keeps a grip inside on the left", {100, 100}, -1000, 0, {32 - kWidth, 100}},
        {"keeps a grip inside on the right", {100, 100}, 1000, 0, {800 - 32, 100}},
        {"keeps a grip inside at the bottom", {100, 100}, 0, 1000, {100, 600 - 32}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(draggedTo(c.start, c.dx, c.dy, kWidth, kView), c.expected) << c.name;
}

}  // namespace
