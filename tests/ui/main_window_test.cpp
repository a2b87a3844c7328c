// The main window as built: ids, pictures, side column, title, and a row that cannot be made.
#include "ui/driver.h"

#include "game/board.h"
#include "game/match.h"
#include "platform/a11y/accessible_tree.h"
#include "platform/testing/testing.h"
#include "ui/handles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint32_t idOf(Object* gadget) {
    uint32_t id = 0;
    GetAttr(GA_ID, gadget, &id);
    return id;
}

TEST(MainWindow, CellsCarryTheirIdsAndShowTheEmptyPicture) {
    runProgram({check([] {
        for (int row = 0; row < kRows; ++row)
            for (int column = 1; column <= kColumns; ++column) {
                Object* cell = cells[row][column];
                ASSERT_NE(cell, nullptr);
                EXPECT_EQ(idOf(cell), static_cast<uint32_t>(row * 15 + column - 1));
                EXPECT_EQ(testGadgetImage(cell), pictures[IMG_EMPTY]);
            }
        EXPECT_TRUE(gadgetShowsPicture(cells[0][1], pictures[IMG_EMPTY]));
        EXPECT_TRUE(gadgetShowsPicture(cells[12][15], pictures[IMG_EMPTY]));
        std::vector<Object*> rows = testChildren(boardColumn);
        ASSERT_EQ(rows.size(), 13u);
        EXPECT_EQ(testChildren(rows[0]).size(), 15u);
    })});
}

// The main window's push buttons as a screen reader meets them, in the tree's order: name and
// description.
std::vector<std::string> spokenButtons(Object* window) {
    std::vector<std::string> spoken;
    std::vector<a11y::Node> pending{window};
    while (!pending.empty()) {
        a11y::Node node = pending.back();
        pending.pop_back();
        const std::vector<a11y::Node> children = a11y::childrenOf(node);
        pending.insert(pending.end(), children.rbegin(), children.rend());
        if (a11y::roleOf(node) == a11y::RolePushButton)
            spoken.push_back(a11y::nameOf(node) + " / " + a11y::descriptionOf(node));
    }
    return spoken;
}

// All 195 cells as a desktop screen reader reads them, row by row: named by their mark, their
// place as their description; a move renames its cell alone.
TEST(MainWindow, EveryCellIsNamedByItsMarkAndDescribedByItsPlace) {
    auto expected = [](int markedRow, int markedColumn, const std::string& mark) {
        std::vector<std::string> cells;
        for (int row = 1; row <= 13; ++row)
            for (int column = 1; column <= 15; ++column)
                cells.push_back((row == markedRow && column == markedColumn ? mark : std::string("empty")) +
                                " / Row " + std::to_string(row) + ", column " + std::to_string(column));
        for (const char* button : {"New Game", "Reset Stats", "About", "Quit Program"})
            cells.push_back(std::string(button) + " / ");
        return cells;
    };
    runProgram({check([&] { EXPECT_EQ(spokenButtons(mainWindowObject), expected(0, 0, "")); }),
                check([] { pressCell(6 * 15 + 7); }),
                check([&] { EXPECT_EQ(spokenButtons(mainWindowObject), expected(7, 8, "X")); })});
}

TEST(MainWindow, SideColumnTitleAndTurnIndicator) {
    runProgram({check([] {
        std::vector<std::string> texts;
        for (Object* child : testChildren(sideColumn)) texts.push_back(testGadgetText(child));
        EXPECT_EQ(texts, (std::vector<std::string>{"New Game", "Player O: 0", "Player X: 0", "Reset Stats",
                                                   "Turn:", "About", "Quit Program"}));
        EXPECT_EQ(testGadgetImage(gadgets[GAD_TURN]), pictures[IMG_X]);
        EXPECT_EQ(testWindowTitle(mainWindowObject), "\"Pellmark\" v1.1");
        EXPECT_TRUE(testWindowOpen(mainWindowObject));
        EXPECT_FALSE(testWindowOpen(resultWindowObject));
        EXPECT_FALSE(testWindowOpen(aboutWindowObject));
        // The board column comes first, the side column to its right.
        std::vector<Object*> top = testChildren(rootGroup);
        ASSERT_EQ(top.size(), 2u);
        EXPECT_EQ(top[0], boardColumn);
        EXPECT_EQ(top[1], sideColumn);
        EXPECT_GT(testGadgetBox(sideColumn).x, testGadgetBox(cells[0][15]).x);
    })});
}

TEST(MainWindow, ScoreLabelsChangeOnlyTheirOwnGadget) {
    runProgram({check([] { resetStats(); }), check([] {
                    EXPECT_EQ(testGadgetText(gadgets[GAD_SCORE_O]), "player O: 0");
                    EXPECT_EQ(testGadgetText(gadgets[GAD_SCORE_X]), "Player X: 0");
                    EXPECT_EQ(testGadgetText(gadgets[GAD_NEW_GAME]), "New Game");
                })});
}

TEST(MainWindow, AMissingRowGroupLeavesTheOtherRowsAndIdsAlone) {
    // Layout creations: root, board column, side column, then rows 0, 1, ...; row 5 is the 9th.
    testFailCreation("gadgets/layout.gadget", 9);
    RunResult run = runProgram({
        check([] {
            EXPECT_EQ(rowGroups[5], nullptr);
            EXPECT_EQ(cells[5][1], nullptr);
            EXPECT_EQ(testChildren(boardColumn).size(), 12u);
            EXPECT_EQ(idOf(cells[6][1]), 90u);
            EXPECT_EQ(idOf(cells[4][15]), 74u);
            // Row 6 sits right below row 4 on the screen.
            EXPECT_LT(testGadgetBox(cells[6][1]).y - testGadgetBox(cells[4][1]).y,
                      2 * testGadgetBox(cells[4][1]).h);
        }),
        clickCell(6, 1),
        click(&gadgets[GAD_NEW_GAME]),
        check([] {
            EXPECT_EQ(testGadgetImage(cells[6][1]), pictures[IMG_EMPTY]);
            EXPECT_EQ(testGadgetText(gadgets[GAD_NEW_GAME]), "Restart Game");
        }),
    });
    EXPECT_EQ(run.status, 0);
}

// The turn indicator shows "Turn:" with the next mover's picture to its right, on one line.
TEST(MainWindow, TheTurnIndicatorShowsItsTextAndThePictureSideBySide) {
    const auto expectTurnShows = [](Object* picture) {
        const Canvas shown = testWindowPixels(mainWindowObject);
        const Canvas* image = testPicture(picture);
        const Rect box = testGadgetBox(gadgets[GAD_TURN]);
        ASSERT_NE(image, nullptr);
        ASSERT_GT(box.w, image->width);
        // The picture is the rightmost thing in the box: find it right of the text, centred.
        const int y0 = box.y + (box.h - image->height) / 2;
        int found = -1;
        for (int x = box.x; x + image->width <= box.x + box.w && found < 0; ++x) {
            bool same = true;
            for (int y = 0; y < image->height && same; ++y)
                for (int i = 0; i < image->width && same; ++i)
                    same = shown.at(x + i, y0 + y) == image->at(i, y);
            if (same) found = x;
        }
        ASSERT_GE(found, 0) << "the picture is not in the turn indicator";
        // Dark ink of the text lies left of the picture, on the picture's rows.
        int ink = 0;
        for (int y = y0; y < y0 + image->height; ++y)
            for (int x = box.x; x < found; ++x) ink += (shown.at(x, y) & 0xff) < 0x40;
        EXPECT_GT(ink, 20) << "no text left of the picture";
    };
    runProgram({
        check([&] { expectTurnShows(pictures[IMG_X]); }),
        clickCell(0, 1),
        check([&] { expectTurnShows(pictures[IMG_O]); }),
    });
}

// Any object the program makes may fail to be made; the program goes on with what it has.
struct MissingObject {
    const char* name;
    const char* className;
    int n;             // which creation of the class fails
    void (*expect)();  // what the run looks like without it
};

void PrintTo(const MissingObject& m, std::ostream* os) { *os << m.name; }

class MissingObjects : public ::testing::TestWithParam<MissingObject> {};

TEST_P(MissingObjects, TheProgramPlaysOnWithoutIt) {
    testFailCreation(GetParam().className, GetParam().n);
    std::vector<Step> steps;
    for (int column = 1; column <= 5; ++column) {
        steps.push_back(clickCell(0, column));
        if (column < 5) steps.push_back(clickCell(1, column));
    }
    steps.push_back(click(&gadgets[GAD_ABOUT]));
    steps.push_back(check(GetParam().expect));
    steps.push_back(click(&gadgets[GAD_NEW_GAME]));
    steps.push_back(click(&gadgets[GAD_RESET_STATS]));
    RunResult run = runProgram(steps);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
}

const MissingObject kMissingObjects[] = {
    {"PictureOfX", "images/bitmap.image", 3,
     [] {
         EXPECT_EQ(pictures[IMG_X], nullptr);
         EXPECT_EQ(gameOver, 1);  // marks were placed and won, drawn as outlines
         EXPECT_TRUE(testWindowOpen(resultWindowObject));
     }},
    {"FirstCell", "button.gadget", 1,
     [] {
         EXPECT_EQ(cells[0][1], nullptr);
         // Its click goes nowhere, so X keeps the move and takes the next cell clicked.
         EXPECT_EQ(Board[1][0], 0);
         EXPECT_EQ(Board[1][1], 2);
         EXPECT_EQ(Board[2][0], 1);
     }},
    {"NewGameButton", "button.gadget", 196,
     [] {
         EXPECT_EQ(gadgets[GAD_NEW_GAME], nullptr);
         EXPECT_EQ(gameOver, 1);
         EXPECT_EQ(testGadgetText(gadgets[GAD_SCORE_X]), "Player X: 1");
     }},
    {"RootGroup", "gadgets/layout.gadget", 1,
     [] {
         EXPECT_EQ(rootGroup, nullptr);
         EXPECT_TRUE(testWindowOpen(mainWindowObject));
         EXPECT_EQ(gameOver, 0);
     }},
    {"SideColumn", "gadgets/layout.gadget", 3,
     [] {
         EXPECT_EQ(sideColumn, nullptr);
         EXPECT_EQ(gameOver, 1);  // the board plays on without its side column
     }},
    {"ResultGroup", "gadgets/layout.gadget", 17,
     [] {
         EXPECT_EQ(resultGroup, nullptr);
         EXPECT_EQ(gameOver, 1);
         EXPECT_TRUE(testWindowOpen(resultWindowObject));
     }},
    {"ResultWindow", "window.class", 2,
     [] {
         EXPECT_EQ(resultWindowObject, nullptr);
         EXPECT_EQ(gameOver, 1);
         EXPECT_TRUE(testWindowOpen(aboutWindowObject));
     }},
    {"AboutWindow", "window.class", 3,
     [] {
         EXPECT_EQ(aboutWindowObject, nullptr);
         EXPECT_TRUE(testWindowOpen(resultWindowObject));
     }},
};

INSTANTIATE_TEST_SUITE_P(Ui, MissingObjects, ::testing::ValuesIn(kMissingObjects),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainWindow, AMainWindowThatCannotOpenIsReportedWithStatus20) {
    testFailCreation("window.class", 1);  // the main window object is the first one made
    RunResult run = runProgram({check([] { ADD_FAILURE() << "the loop ran"; })});
    EXPECT_EQ(run.status, 20);
    EXPECT_EQ(run.output, "couldnt open window!\n");
    EXPECT_EQ(run.stepsRun, 0);
    EXPECT_EQ(mainWindowObject, nullptr);  // everything was disposed
}

}  // namespace
