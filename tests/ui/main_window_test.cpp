// The main window as built: ids, pictures, side column, title, and a row that cannot be made.
#include "ui/driver.h"

#include "game/match.h"
#include "platform/testing.h"
#include "ui/handles.h"

#include <gtest/gtest.h>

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

TEST(MainWindow, SideColumnTitleAndTurnIndicator) {
    runProgram({check([] {
        std::vector<std::string> texts;
        for (Object* child : testChildren(sideColumn)) texts.push_back(testGadgetText(child));
        EXPECT_EQ(texts, (std::vector<std::string>{"New Game", "Player O: 0", "Player X: 0",
                                                   "Reset Stats", "Turn:", "About",
                                                   "Quit Program"}));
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

TEST(MainWindow, AMainWindowThatCannotOpenIsReportedWithStatus20) {
    testFailCreation("window.class", 1);  // the main window object is the first one made
    RunResult run = runProgram({check([] { ADD_FAILURE() << "the loop ran"; })});
    EXPECT_EQ(run.status, 20);
    EXPECT_EQ(run.output, "couldnt open window!\n");
    EXPECT_EQ(run.stepsRun, 0);
    EXPECT_EQ(mainWindowObject, nullptr);  // everything was disposed
}

}  // namespace
