// pellmark_geometry: where the main window's cells and buttons are, in pixels, for scripts.
//
// Usage: pellmark_geometry [--json] [--scale S | --units U]
//   --scale S   pixels per point as PELLMARK_SCALE reads it ("1", "1.5"); --units U in 120ths
//   --json      one JSON object instead of shell assignments (the default, for `source`/`eval`)
//
// It runs the game itself on the display in memory, lets it build and lay out its main window,
// and reads the boxes the toolkit gave the gadgets, so the numbers are the layout's own: cells
// that move, a button that grows, a scale that rounds otherwise all show here first. Positions
// are the window's content pixels from its top-left corner, each edge rounded as the window
// draws it; right and bottom are exclusive; x and y are the middles. The side column's buttons
// hold text, so their places depend on the fonts fontconfig offers the tool: run it in the
// environment the game runs in (the tests' pinned FONTCONFIG_FILE).
#include "platform/backend/scale.h"
#include "platform/startup/startup.h"
#include "platform/testing/testing.h"
#include "platform/toolkit/toolkit.h"
#include "ui/handles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

struct Edges {
    int left = 0, top = 0, right = 0, bottom = 0;
    int x() const { return (left + right) / 2; }
    int y() const { return (top + bottom) / 2; }
};

// The side column's gadgets that scripts click or read, by their names in the output.
struct Named {
    const char* name;
    int slot;
};
constexpr Named kButtons[] = {{"new_game", GAD_NEW_GAME}, {"score_o", GAD_SCORE_O},
                              {"score_x", GAD_SCORE_X},   {"reset_stats", GAD_RESET_STATS},
                              {"turn", GAD_TURN},         {"about", GAD_ABOUT},
                              {"quit", GAD_QUIT}};
constexpr int kButtonCount = sizeof kButtons / sizeof kButtons[0];

struct Layout {
    int units = 0;
    int width = 0, height = 0;
    Edges columns[kColumns + 1];  // index 0 unused, as in cells[][]
    Edges rows[kRows];
    Edges side;
    Edges buttons[kButtonCount];
    std::string error;  // what was wrong with the window, if anything
};

Edges edgesOf(Object* gadget, int units) {
    const Rect box = scaled(testGadgetBox(gadget), units);
    return {box.x, box.y, box.x + box.w, box.y + box.h};
}

// Reads the open main window into the layout; cells must form a grid (every cell of a column
// with the same left and right, of a row with the same top and bottom), which is what lets a
// script name a cell by its column's x and its row's y.
void readLayout(Layout& layout) {
    const int units = testWindowScale(mainWindowObject);
    const Canvas shown = testWindowPixels(mainWindowObject);
    layout.units = units;
    layout.width = shown.width;
    layout.height = shown.height;
    for (int row = 0; row < kRows; ++row)
        for (int column = 1; column <= kColumns; ++column) {
            if (!cells[row][column]) {
                layout.error = "cell " + std::to_string(row) + "," + std::to_string(column) + " was not made";
                return;
            }
            const Edges cell = edgesOf(cells[row][column], units);
            if (cell.right <= cell.left || cell.bottom <= cell.top) {
                layout.error = "the cells have no size (are the pictures in gfx/ beside the tool?)";
                return;
            }
            if (row == 0) layout.columns[column] = {cell.left, 0, cell.right, 0};
            if (column == 1) layout.rows[row] = {0, cell.top, 0, cell.bottom};
            const Edges& c = layout.columns[column];
            const Edges& r = layout.rows[row];
            if (cell.left != c.left || cell.right != c.right || cell.top != r.top ||
                cell.bottom != r.bottom) {
                layout.error = "cell " + std::to_string(row) + "," + std::to_string(column) +
                               " is out of line with its row or column";
                return;
            }
        }
    layout.side = edgesOf(sideColumn, units);
    for (int k = 0; k < kButtonCount; ++k) layout.buttons[k] = edgesOf(gadgets[kButtons[k].slot], units);
}

void printShell(const Layout& g) {
    std::printf(
        "# The main window's layout at %d/120 pixels per point, in pixels from its top-left corner.\n",
        g.units);
    std::printf("geometry_units=%d\nwindow_width=%d\nwindow_height=%d\n", g.units, g.width, g.height);
    auto array = [](const char* name, const Edges* edges, int first, int last, int Edges::*field) {
        std::printf("%s=(", name);
        for (int i = first; i <= last; ++i)
            std::printf("%s[%d]=%d", i == first ? "" : " ", i, edges[i].*field);
        std::printf(")\n");
    };
    auto middles = [](const char* name, const Edges* edges, int first, int last, bool across) {
        std::printf("%s=(", name);
        for (int i = first; i <= last; ++i)
            std::printf("%s[%d]=%d", i == first ? "" : " ", i, across ? edges[i].x() : edges[i].y());
        std::printf(")\n");
    };
    array("column_left", g.columns, 1, kColumns, &Edges::left);
    array("column_right", g.columns, 1, kColumns, &Edges::right);
    middles("column_x", g.columns, 1, kColumns, true);
    array("row_top", g.rows, 0, kRows - 1, &Edges::top);
    array("row_bottom", g.rows, 0, kRows - 1, &Edges::bottom);
    middles("row_y", g.rows, 0, kRows - 1, false);
    std::printf("side_left=%d\nside_right=%d\n", g.side.left, g.side.right);
    for (int k = 0; k < kButtonCount; ++k) {
        const Edges& b = g.buttons[k];
        const char* n = kButtons[k].name;
        std::printf("%s_left=%d %s_top=%d %s_right=%d %s_bottom=%d %s_x=%d %s_y=%d\n", n, b.left, n, b.top, n,
                    b.right, n, b.bottom, n, b.x(), n, b.y());
    }
}

void printEdges(const Edges& e, bool across, bool down) {
    std::printf("{");
    if (across) std::printf("\"left\": %d, \"right\": %d, \"x\": %d", e.left, e.right, e.x());
    if (across && down) std::printf(", ");
    if (down) std::printf("\"top\": %d, \"bottom\": %d, \"y\": %d", e.top, e.bottom, e.y());
    std::printf("}");
}

void printJson(const Layout& g) {
    std::printf("{\"units\": %d, \"window\": {\"width\": %d, \"height\": %d},\n", g.units, g.width, g.height);
    // Columns from 1, rows from 0, as the game numbers its cells: columns[0] stands empty.
    std::printf(" \"columns\": [null");
    for (int c = 1; c <= kColumns; ++c) {
        std::printf(", ");
        printEdges(g.columns[c], true, false);
    }
    std::printf("],\n \"rows\": [");
    for (int r = 0; r < kRows; ++r) {
        std::printf("%s", r ? ", " : "");
        printEdges(g.rows[r], false, true);
    }
    std::printf("],\n \"side\": ");
    printEdges(g.side, true, true);
    std::printf(",\n \"buttons\": {");
    for (int k = 0; k < kButtonCount; ++k) {
        std::printf("%s\"%s\": ", k ? ",\n  " : "", kButtons[k].name);
        printEdges(g.buttons[k], true, true);
    }
    std::printf("}}\n");
}

// A whole number of 120ths, nothing more or less.
std::optional<int> wholeNumber(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end || errno || value < 0 || value > 100000) return std::nullopt;
    return static_cast<int>(value);
}

int usage(const char* why) {
    std::fprintf(stderr, "pellmark_geometry: %s\nusage: pellmark_geometry [--json] [--scale S | --units U]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool json = false;
    int units = kScaleUnit;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json") {
            json = true;
        } else if ((arg == "--scale" || arg == "--units") && i + 1 < argc) {
            const char* value = argv[++i];
            std::optional<int> read = arg == "--scale" ? scaleFromDecimal(value) : wholeNumber(value);
            if (!read || *read < kMinScaleUnits || *read > kMaxScaleUnits)
                return usage(("not a scale from 1 to 4 pixels per point: " + arg + " " + value).c_str());
            units = *read;
        } else {
            return usage(("unknown argument: " + arg).c_str());
        }
    }

    // The game runs as from a shell, on the display in memory with a screen it fits at any scale.
    testUseMemoryDisplay();
    testSetScale(units, 4 * 4096, 4 * 4096);
    std::string error;
    if (!openToolkit(&error)) {
        std::fprintf(stderr, "pellmark_geometry: the toolkit did not open: %s\n", error.c_str());
        return 1;
    }
    Layout layout;
    bool read = false;
    int idle = 0;
    testSetIdleStep([&] {
        if (!read && mainWindowObject && testWindowOpen(mainWindowObject)) {
            readLayout(layout);
            read = true;
        }
        // Closing the main window ends the game; one that goes on regardless is a fault, not a wait.
        if (++idle > 10) {
            std::fprintf(stderr, "pellmark_geometry: the game did not end when its main window was closed\n");
            std::_Exit(1);
        }
        if (mainWindowObject) testCloseRequest(mainWindowObject);
    });
    static char name[] = "pellmark";
    static char* shellArgs[] = {name, nullptr};
    // The game writes nothing on standard output when it runs well; anything it does write
    // (a window that did not open) is a reason, and goes to standard error.
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(2, 1);
    const int status = programEntry(1, shellArgs);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    testSetIdleStep(nullptr);
    closeToolkit();

    if (!read) {
        std::fprintf(stderr, "pellmark_geometry: the main window did not open (the game ended with %d)\n",
                     status);
        return 1;
    }
    if (!layout.error.empty()) {
        std::fprintf(stderr, "pellmark_geometry: %s\n", layout.error.c_str());
        return 1;
    }
    if (layout.units != units) {
        std::fprintf(stderr, "pellmark_geometry: the window took %d/120 pixels per point, not %d/120\n",
                     layout.units, units);
        return 1;
    }
    if (json)
        printJson(layout);
    else
        printShell(layout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
