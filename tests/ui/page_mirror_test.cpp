// The page's mirror of the accessible tree on the display in memory: built after the first
// present, a move sends only what it changed, a screen reader's activation plays as a click.
#include "ui/driver.h"

#include "game/board.h"
#include "platform/a11y/page_mirror.h"
#include "platform/testing/testing.h"
#include "ui/handles.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

// What the mirror asked for, in order, and the activations a screen reader would make.
struct RecordingSink : a11y::MirrorSink {
    struct Op {
        char what;  // w window, n node, r rename, x remove, f focus
        int id;
        std::string name;
    };
    std::vector<Op> ops;
    std::map<int, std::string> names;
    std::map<int, Kind> kinds;
    std::deque<int> activations;

    void window(int id, DisplayHandle, bool, int, int) override { ops.push_back({'w', id, ""}); }
    void node(int id, int, Kind kind, const std::string& name, Place) override {
        ops.push_back({'n', id, name});
        names[id] = name;
        kinds[id] = kind;
    }
    void rename(int id, const std::string& name) override {
        ops.push_back({'r', id, name});
        names[id] = name;
    }
    void remove(int id) override { ops.push_back({'x', id, ""}); }
    void focus(int id) override { ops.push_back({'f', id, ""}); }
    bool nextActivation(int* id) override {
        if (activations.empty()) return false;
        *id = activations.front();
        activations.pop_front();
        return true;
    }
    int named(const std::string& prefix) const {
        for (const auto& [id, name] : names)
            if (name.rfind(prefix, 0) == 0) return id;
        return 0;
    }
    int count(Kind kind) const {
        int n = 0;
        for (const auto& [id, k] : kinds) n += k == kind;
        return n;
    }
};

TEST(PageMirror, BuiltAfterTheFirstPresentThenAMoveSendsOnlyItsChanges) {
    RecordingSink sink;
    a11y::PageMirror mirror(sink);
    size_t before = 0;
    int cell = 0;
    RunResult run = runProgram({
        check([&] {
            // The first board is on the display; the mirror waits for the sleep after it.
            EXPECT_GE(testPresentCount(), 1u);
            EXPECT_TRUE(sink.ops.empty());
        }),
        check([&] {
            EXPECT_EQ(sink.count(a11y::MirrorSink::Button) - 4, 195)
                << "cells besides the side column's buttons";
            cell = sink.named("Row 7, column 8,");
            ASSERT_NE(cell, 0);
            before = sink.ops.size();
            sink.activations.push_back(cell);
        }),
        check([&] {
            EXPECT_EQ(Board[8][6], 2) << "the activation did not play";
            std::vector<RecordingSink::Op> since(sink.ops.begin() + before, sink.ops.end());
            int renames = 0, focus = 0;
            for (const auto& op : since) {
                EXPECT_TRUE(op.what == 'r' || op.what == 'f') << "sent again: " << op.what << " " << op.name;
                renames += op.what == 'r';
                focus += op.what == 'f' && op.id == cell;
            }
            // The cell and the turn indicator, and the cell keeps the attention.
            EXPECT_EQ(renames, 2);
            EXPECT_EQ(focus, 1);
            EXPECT_EQ(sink.names[cell], "Row 7, column 8, X");
        }),
    });
    EXPECT_EQ(run.status, 0);
}

// All 195 cells as the page names them for a browser's screen reader, which reads names alone:
// place and mark in one, row by row, before the side column's buttons.
TEST(PageMirror, EveryCellIsNamedByItsPlaceAndMark) {
    RecordingSink sink;
    a11y::PageMirror mirror(sink);
    std::vector<std::string> expected;
    for (int row = 1; row <= 13; ++row)
        for (int column = 1; column <= 15; ++column)
            expected.push_back("Row " + std::to_string(row) + ", column " + std::to_string(column) +
                               ", empty");
    for (const char* button : {"New Game", "Reset Stats", "About", "Quit Program"})
        expected.push_back(button);
    RunResult run = runProgram({check([] {}), check([&] {
                                    std::vector<std::string> buttons;
                                    for (const RecordingSink::Op& op : sink.ops)
                                        if (op.what == 'n' && sink.kinds[op.id] == a11y::MirrorSink::Button)
                                            buttons.push_back(op.name);
                                    EXPECT_EQ(buttons, expected);
                                })});
    EXPECT_EQ(run.status, 0);
}

TEST(PageMirror, AWinOpensTheResultWithTheFocusAndItsCloseClosesIt) {
    RecordingSink sink;
    a11y::PageMirror mirror(sink);
    // The first sleep mirrors the board; clicks that follow one another keep the program awake.
    std::vector<Step> steps{check([] {})};
    for (int column = 1; column <= 5; ++column) {
        steps.push_back(clickCell(0, column));
        if (column < 5) steps.push_back(clickCell(1, column));
    }
    int windows = 0;
    // The won move opened the result window; the mirror follows where the program next sleeps.
    steps.push_back(check([] {}));
    steps.push_back(check([&] {
        const int text = sink.named("Player X Wins!");
        ASSERT_NE(text, 0) << "the result's text is not mirrored";
        // The result window's layer took the focus, so that its title and text are read.
        int layer = 0;
        for (const auto& op : sink.ops) {
            if (op.what == 'w') {
                ++windows;
                layer = op.id;
            }
        }
        EXPECT_EQ(windows, 2);
        bool focused = false;
        for (const auto& op : sink.ops) focused = focused || (op.what == 'f' && op.id == layer);
        EXPECT_TRUE(focused) << "the result window did not take the focus";
        // Its Close, the gadget in the window's bar.
        int close = 0;
        for (const auto& [id, kind] : sink.kinds)
            if (kind == a11y::MirrorSink::Close) close = id;
        ASSERT_NE(close, 0);
        sink.activations.push_back(close);
    }));
    steps.push_back(check([&] {
        EXPECT_EQ(sink.ops.back().what, 'x') << "the result's layer was not removed";
        EXPECT_EQ(testWindowOf(gadgets[GAD_TURN]) != nullptr, true);
    }));
    RunResult run = runProgram(steps);
    EXPECT_EQ(run.status, 0);
}

}  // namespace
