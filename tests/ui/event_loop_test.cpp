// The event loop driven by real input: moves, wins, commands, dialogs, breaks and odd input.
#include "ui/driver.h"

#include "game/board.h"
#include "game/match.h"
#include "platform/testing/testing.h"
#include "ui/handles.h"

#include <gtest/gtest.h>

namespace {

// X plays row 0, columns 1 to 5; O answers in row 1. X's fifth mark wins.
std::vector<Step> xWinsTopRow() {
    std::vector<Step> steps;
    for (int column = 1; column <= 5; ++column) {
        steps.push_back(clickCell(0, column));
        // X gets five clicks and O four, nine steps in all: X's fifth mark ends the game, so a
        // fifth answer would meet a frozen board.
        if (column < 5) steps.push_back(clickCell(1, column));
    }
    return steps;
}

// The first list is taken by value, so appending to it leaves the caller's list as it was. Order
// matters, because the driver runs the steps one by one from the front.
std::vector<Step> concat(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(EventLoop, MovesShowTheMoversPictureAndPassTheTurn) {
    RunResult run = runProgram({
        clickCell(2, 8),
        check([] {
            // The two arrays are indexed the opposite way round: cells by row and then column,
            // Board by column and then row. A click on cells[2][8] therefore lands in Board[8][2].
            // X's mark is stored as 2 and O's as 1.
            EXPECT_EQ(Board[8][2], 2);
            EXPECT_EQ(testGadgetImage(cells[2][8]), pictures[IMG_X]);
            // The line above asks which picture the gadget holds; this one compares the window's
            // pixels, so it also fails if the cell was not redrawn.
            EXPECT_TRUE(gadgetShowsPicture(cells[2][8], pictures[IMG_X]));
            EXPECT_EQ(testGadgetImage(gadgets[GAD_TURN]), pictures[IMG_O]);
        }),
        clickCell(2, 8),  // taken: nothing changes and O keeps the move
        clickCell(3, 3),
        check([] {
            // A 1 here also shows that the click on the taken cell did not use up O's turn;
            // otherwise this mark would be X's 2.
            EXPECT_EQ(Board[3][3], 1);
            EXPECT_TRUE(gadgetShowsPicture(cells[3][3], pictures[IMG_O]));
            EXPECT_EQ(testGadgetImage(gadgets[GAD_TURN]), pictures[IMG_X]);
        }),
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
}

// A click handled by the loop reaches the screen in one present: the cell and the turn indicator
// of a move together, the whole board and the closed result window of New Game together; at
// every scale.
class PresentedOnce : public AtScale {};

// Each action is bracketed by two steps: one notes the present count, the next queues the click,
// and the third runs when the program is idle again and compares. The difference must be exactly
// 1: 0 would mean that nothing reached the screen, 2 that the update was split.
TEST_P(PresentedOnce, AMoveAndNewGame) {
    // Static because the steps run later, inside runProgram, and the mark and the comparison must
    // share one value; it also lets both lambdas use it without a capture.
    static uint64_t before = 0;
    const Step mark = check([] { before = testPresentCount(); });
    const auto presentedOnce = [](const char* what) {
        return check([what] { EXPECT_EQ(testPresentCount() - before, 1u) << what; });
    };
    std::vector<Step> steps = {mark,
                               clickCell(2, 8),
                               presentedOnce("X's move"),
                               mark,
                               clickCell(3, 3),
                               presentedOnce("O's move"),
                               mark,
                               click(&gadgets[GAD_NEW_GAME]),
                               presentedOnce("New Game mid-game")};
    // The winning moves are not counted. They only bring up the result window, and the mark that
    // follows takes a new starting count.
    steps = concat(steps, xWinsTopRow());
    // The address of the handle is passed, not the handle: this list is built before the program
    // starts, and click() reads the gadget only when its step runs.
    steps.insert(steps.end(), {mark, click(&gadgets[GAD_NEW_GAME]), presentedOnce("New Game after a win"),
                               check([scale = GetParam()] {
                                   EXPECT_FALSE(testWindowOpen(resultWindowObject));
                                   EXPECT_TRUE(gadgetShowsPicture(cells[0][1], pictures[IMG_EMPTY]));
                                   // Shows that the window really opened at the scale under test,
                                   // so that the three instances are not the same run repeated.
                                   EXPECT_EQ(testWindowScale(mainWindowObject), scale * kScaleUnit);
                               })});
    runProgram(steps);
}

INSTANTIATE_TEST_SUITE_P(EventLoop, PresentedOnce, ::testing::Values(1, 2, 3), scaleName);

TEST(EventLoop, AWinOpensTheResultWindowAndFreezesTheBoard) {
    runProgram(concat(xWinsTopRow(),
                      {
                          check([] {
                              EXPECT_EQ(gameOver, 1);
                              EXPECT_TRUE(testWindowOpen(resultWindowObject));
                              EXPECT_EQ(testWindowTitle(resultWindowObject), "Game Completed");
                              EXPECT_EQ(testGadgetText(gadgets[GAD_RESULT_LABEL]), "Player X Wins!");
                              // The group must hold the result label and nothing else.
                              EXPECT_EQ(testChildren(resultGroup).size(), 1u);
                              EXPECT_EQ(testGadgetText(gadgets[GAD_SCORE_X]), "Player X: 1");
                              EXPECT_EQ(testGadgetText(gadgets[GAD_NEW_GAME]), "New Game");
                              // The turn passes even on the winning move, which is why O opens the
                              // next game.
                              EXPECT_EQ(testGadgetImage(gadgets[GAD_TURN]), pictures[IMG_O]);
                              EXPECT_GE(testWindowPixels(resultWindowObject).width, 350);
                          }),
                          clickCell(5, 5),
                          check([] { EXPECT_EQ(Board[5][5], 0); }),
                          click(&gadgets[GAD_NEW_GAME]),
                          check([] {
                              EXPECT_FALSE(testWindowOpen(resultWindowObject));
                              // The same gadget carries both texts: "New Game" while the game is
                              // over, "Restart Game" once a new one has begun.
                              EXPECT_EQ(testGadgetText(gadgets[GAD_NEW_GAME]), "Restart Game");
                              for (int column = 1; column <= 5; ++column)
                                  EXPECT_TRUE(gadgetShowsPicture(cells[0][column], pictures[IMG_EMPTY]));
                          }),
                          clickCell(5, 5),  // after X's win, O makes the first move
                          check([] { EXPECT_EQ(Board[5][5], 1); }),
                      }));
}

TEST(EventLoop, ClosingTheResultWindowLeavesTheGameOver) {
    runProgram(concat(xWinsTopRow(), {
                                         check([] { testCloseRequest(resultWindowObject); }),
                                         clickCell(7, 7),
                                         check([] {
                                             EXPECT_FALSE(testWindowOpen(resultWindowObject));
                                             // The board stays frozen because the game is over,
                                             // not because the result window is open: the click on
                                             // row 7, column 7 is refused after that window has
                                             // closed.
                                             EXPECT_EQ(gameOver, 1);
                                             EXPECT_EQ(Board[7][7], 0);
                                             EXPECT_EQ(scoreX, 1);
                                         }),
                                         click(&gadgets[GAD_NEW_GAME]),
                                         clickCell(7, 7),
                                         check([] { EXPECT_EQ(Board[7][7], 1); }),
                                     }));
}

TEST(EventLoop, AWinAfterAWinShowsOneLabelWithTheNewText) {
    std::vector<Step> steps = xWinsTopRow();
    steps.push_back(click(&gadgets[GAD_NEW_GAME]));
    // O moves first now and takes row 2 while X answers in row 3.
    for (int column = 1; column <= 5; ++column) {
        steps.push_back(clickCell(2, column));
        // X answers four times only, since O's fifth mark in row 2 ends this game.
        if (column < 5) steps.push_back(clickCell(3, column));
    }
    steps.push_back(check([] {
        EXPECT_EQ(testGadgetText(gadgets[GAD_RESULT_LABEL]), "Player O Wins!");
        // Still one child after the second win: the first win's label must not remain beside the
        // new one.
        EXPECT_EQ(testChildren(resultGroup).size(), 1u);
        EXPECT_EQ(testGadgetText(gadgets[GAD_SCORE_O]), "player O: 1");
        // X's point from the first game survives New Game.
        EXPECT_EQ(testGadgetText(gadgets[GAD_SCORE_X]), "Player X: 1");
    }));
    runProgram(steps);
}

TEST(EventLoop, QuitThenACellInTheSamePassStillPlacesTheMark) {
    // Both clicks are made inside one step, so the loop meets them in the same pass. As a separate
    // step the second would not run, because the loop ends without going idle again.
    RunResult run = runProgram({check([] {
        testClickGadget(gadgets[GAD_QUIT]);
        testClickGadget(cells[4][4]);
    })});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stepsRun, 1);  // the loop ended without asking for more input
    // Board is global and is cleared only when a run starts, so it can still be read after the
    // program has ended.
    EXPECT_EQ(Board[4][4], 2);
}

TEST(EventLoop, TheCloseGadgetEndsTheRunLikeQuit) {
    RunResult run = runProgram({check([] {
        testCloseRequest(mainWindowObject);
        // Delivered together with the close request, so it must still be handled before the run
        // ends.
        testClickGadget(cells[0][1]);
    })});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stepsRun, 1);
    EXPECT_EQ(Board[1][0], 2);
}

TEST(EventLoop, AboutTwiceLeavesOneAboutWindowAndItsCloseGadgetClosesOnlyIt) {
    runProgram({
        click(&gadgets[GAD_ABOUT]),
        click(&gadgets[GAD_ABOUT]),
        check([] {
            EXPECT_TRUE(testWindowOpen(aboutWindowObject));
            EXPECT_NE(aboutSignals, 0u);
            EXPECT_EQ(testWindowTitle(aboutWindowObject), "About");
            EXPECT_EQ(testGadgetText(gadgets[GAD_ABOUT_LINE1]), "\"Pellmark\" v1.1");
            EXPECT_NE(testGadgetText(gadgets[GAD_ABOUT_LINE1 + 1]).find("five"), std::string::npos);
            Canvas about = testWindowPixels(aboutWindowObject);
            EXPECT_GE(about.width, 200);
            EXPECT_GE(about.height, 100);
            // A single request has to be enough after two clicks on About; the next steps check
            // that the window is gone and that the main one still takes moves.
            testCloseRequest(aboutWindowObject);
        }),
        clickCell(0, 1),
        check([] {
            EXPECT_FALSE(testWindowOpen(aboutWindowObject));
            EXPECT_TRUE(testWindowOpen(mainWindowObject));
            EXPECT_EQ(Board[1][0], 2);
        }),
    });
}

TEST(EventLoop, BreaksKeysAndOtherButtonsChangeNothing) {
    RunResult run = runProgram({
        check([] { testBreak(); }),
        check([] {
            testKey(mainWindowObject, 41);
            Rect box = testGadgetBox(cells[0][1]);
            // Button 3 is pressed and released well inside an empty cell, where an ordinary click
            // would place a mark.
            testPress(mainWindowObject, box.x + 5, box.y + 5, 3);
            testRelease(mainWindowObject, box.x + 5, box.y + 5, 3);
            // Between two cells lies the row group's padding: no gadget is hit.
            Rect next = testGadgetBox(cells[0][2]);
            // Halfway between the first cell's right edge and the second's left edge: with edges
            // at 30 and 34, x is 32.
            int gapX = (box.x + box.w + next.x) / 2;
            testClickAt(mainWindowObject, gapX, box.y + 5);
            // Pressed on one cell, released on another: no release is reported.
            testPress(mainWindowObject, box.x + 5, box.y + 5);
            testMove(mainWindowObject, next.x + 5, next.y + 5);
            testRelease(mainWindowObject, next.x + 5, next.y + 5);
            // A score label is read-only.
            testClickGadget(gadgets[GAD_SCORE_O]);
        }),
        check([] {
            // Row 0 is scanned across columns 1 to 15, which covers both cells the pointer
            // touched.
            for (int column = 1; column <= 15; ++column) EXPECT_EQ(Board[column][0], 0);
            EXPECT_EQ(xToMove, 1);
            EXPECT_TRUE(testWindowOpen(mainWindowObject));
        }),
        // The same input path still plays: the nothing above was not input that went nowhere.
        clickCell(0, 3),
        check([] {
            EXPECT_EQ(Board[3][0], MARK_X);
            EXPECT_EQ(xToMove, 0);
            EXPECT_TRUE(gadgetShowsPicture(cells[0][3], pictures[IMG_X]));
        }),
    });
    EXPECT_EQ(run.status, 0);
}

TEST(EventLoop, ResetStatsAfterAWinKeepsTheResultWindowAndTheGameOver) {
    runProgram(concat(xWinsTopRow(), {
                                         click(&gadgets[GAD_RESET_STATS]),
                                         check([] {
                                             // Only the scores go back to zero; the finished game
                                             // and its window must stay as they were.
                                             EXPECT_EQ(testGadgetText(gadgets[GAD_SCORE_X]), "Player X: 0");
                                             EXPECT_EQ(testGadgetText(gadgets[GAD_SCORE_O]), "player O: 0");
                                             EXPECT_TRUE(testWindowOpen(resultWindowObject));
                                             EXPECT_EQ(gameOver, 1);
                                         }),
                                     }));
}

}  // namespace
