// Tests of the match flow: moves, wins, New Game and Reset Stats, as seen by the display.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/commands.h"
#include "game/match.h"
#include "game_fixture.h"
#include "recording_view.h"

namespace {

using Calls = std::vector<std::string>;

uint16_t idOf(int32_t row, int32_t column) { return static_cast<uint16_t>(cellIdOf(row, column)); }

std::string cellCall(int32_t row, int32_t column, Mark mark) {
    return "setCellPicture(" + std::to_string(row) + ", " + std::to_string(column) + ", " +
           std::to_string(mark) + ")";
}

std::string turnCall(Mark mark) { return "setTurnPicture(" + std::to_string(mark) + ")"; }

// From X to move: X plays row 12 columns 1, 3, 5, ... (never a line) while
// O fills `row` columns 1 to 5 and wins with its fifth mark.
void playOWinningRow(int32_t row) {
    for (int32_t i = 0; i < 5; ++i) {
        pressCell(idOf(12, 1 + 2 * i));
        pressCell(idOf(row, 1 + i));
    }
}

class MatchTest : public GameStateTest {};

TEST_F(MatchTest, FirstPressPlacesXThenOAlternates) {
    pressCell(37);
    EXPECT_EQ(viewCallTexts(), (Calls{cellCall(2, 8, MARK_X), turnCall(MARK_O)}));
    EXPECT_EQ(Board[8][2], MARK_X);
    EXPECT_EQ(xToMove, 0);
    EXPECT_EQ(gameOver, 0);

    clearViewCalls();
    pressCell(0);
    EXPECT_EQ(viewCallTexts(), (Calls{cellCall(0, 1, MARK_O), turnCall(MARK_X)}));
    EXPECT_EQ(Board[1][0], MARK_O);
    EXPECT_EQ(xToMove, 1);

    clearViewCalls();
    pressCell(194);
    EXPECT_EQ(viewCallTexts(), (Calls{cellCall(12, 15, MARK_X), turnCall(MARK_O)}));
    EXPECT_EQ(Board[15][12], MARK_X);
}

TEST_F(MatchTest, MovePicturesTheCellBeforeStoringItAndPassesTheTurnBeforeTheIndicator) {
    pressCell(37);
    const std::vector<ViewCall>& calls = viewCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].cellBefore, MARK_EMPTY);  // picture first, then the board
    EXPECT_EQ(calls[0].xToMove, 1);
    EXPECT_EQ(calls[1].xToMove, 0);  // turn passed before the indicator shows it
}

TEST_F(MatchTest, PressOnTakenCellDoesNothing) {
    pressCell(20);  // X
    pressCell(21);  // O
    for (uint16_t taken : {uint16_t{20}, uint16_t{21}}) {
        clearViewCalls();
        pressCell(taken);
        EXPECT_TRUE(viewCalls().empty()) << "cell " << taken;
        EXPECT_EQ(xToMove, 1) << "X keeps the move";
    }
    EXPECT_EQ(Board[6][1], MARK_X);
    EXPECT_EQ(Board[7][1], MARK_O);
}

TEST_F(MatchTest, IdsThatNameNoCellAreIgnored) {
    const uint16_t ids[] = {195, 196, CMD_NEW_GAME, CMD_QUIT, CMD_ABOUT, CMD_RESET_STATS, 1000, 65535};
    pressCell(37);
    clearViewCalls();
    int32_t before[kBoardColumnSlots][kBoardRowSlots];
    std::memcpy(before, Board, sizeof Board);
    for (uint16_t id : ids) {
        pressCell(id);
        EXPECT_TRUE(viewCalls().empty()) << "id " << id;
    }
    EXPECT_EQ(std::memcmp(before, Board, sizeof Board), 0);
    EXPECT_EQ(xToMove, 0);
    EXPECT_EQ(gameOver, 0);
}

// --- Winning ---------------------------------------------------------------

TEST_F(MatchTest, OWinAnnouncesInOrderAndFreezesTheBoard) {
    for (int32_t i = 0; i < 4; ++i) {
        pressCell(idOf(12, 1 + 2 * i));
        pressCell(idOf(0, 1 + i));
    }
    pressCell(idOf(12, 9));
    clearViewCalls();
    pressCell(idOf(0, 5));  // O completes row 0, columns 1 to 5

    EXPECT_EQ(viewCallTexts(), (Calls{
                                   cellCall(0, 5, MARK_O),
                                   turnCall(MARK_X),
                                   "setResultText(\"Player O Wins!\")",
                                   "setScoreLabel(1, \"player O: 1\")",
                                   "setNewGameLabel(\"New Game\")",
                                   "openResult()",
                               }));
    const std::vector<ViewCall>& calls = viewCalls();
    EXPECT_EQ(calls[2].gameOver, 1);
    EXPECT_EQ(calls[2].scoreO, 0) << "score rises after the result text";
    EXPECT_EQ(calls[3].scoreO, 1);
    EXPECT_EQ(calls[3].textPointer, labelText);
    EXPECT_EQ(calls[4].textPointer, labelText);
    EXPECT_EQ(scoreO, 1);
    EXPECT_EQ(scoreX, 0);
    EXPECT_EQ(gameOver, 1);
    EXPECT_EQ(xToMove, 1) << "the side that did not win holds the turn";

    // The finished board stays as it is until New Game.
    clearViewCalls();
    int32_t before[kBoardColumnSlots][kBoardRowSlots];
    std::memcpy(before, Board, sizeof Board);
    for (uint16_t id : {uint16_t{100}, uint16_t{idOf(0, 6)}, uint16_t{194}, CMD_NEW_GAME}) pressCell(id);
    EXPECT_TRUE(viewCalls().empty());
    EXPECT_EQ(std::memcmp(before, Board, sizeof Board), 0);
    EXPECT_EQ(xToMove, 1);
    EXPECT_EQ(gameOver, 1);
}

TEST_F(MatchTest, XWinAnnouncesWithCapitalP) {
    // X down column 15 rows 0..4, O scattered on row 12.
    for (int32_t i = 0; i < 4; ++i) {
        pressCell(idOf(i, 15));
        pressCell(idOf(12, 1 + 2 * i));
    }
    clearViewCalls();
    pressCell(idOf(4, 15));
    EXPECT_EQ(viewCallTexts(), (Calls{
                                   cellCall(4, 15, MARK_X),
                                   turnCall(MARK_O),
                                   "setResultText(\"Player X Wins!\")",
                                   "setScoreLabel(2, \"Player X: 1\")",
                                   "setNewGameLabel(\"New Game\")",
                                   "openResult()",
                               }));
    EXPECT_EQ(scoreX, 1);
    EXPECT_EQ(scoreO, 0);
    EXPECT_EQ(xToMove, 0);
}

struct WinLengthMatchCase {
    int32_t winLength;
    bool firstMoveWins;
    bool rowOfFifteenWins;
    bool fullColumnWins;
};

class WinLengthMatchTest : public GameStateTest, public ::testing::WithParamInterface<WinLengthMatchCase> {};

TEST_P(WinLengthMatchTest, DecidesWhichGamesCanBeWon) {
    const WinLengthMatchCase& c = GetParam();
    winLength = c.winLength;

    pressCell(100);
    EXPECT_EQ(gameOver, c.firstMoveWins ? 1 : 0);
    EXPECT_EQ(scoreX, c.firstMoveWins ? 1 : 0);

    // A fresh run: X fills row 0 while O answers on rows 2 and 3.
    resetGameState();
    winLength = c.winLength;
    for (int32_t column = 1; column <= 15 && gameOver == 0; ++column) {
        pressCell(idOf(0, column));
        if (gameOver == 0) pressCell(idOf(column <= 8 ? 2 : 3, column));
    }
    EXPECT_EQ(gameOver, c.rowOfFifteenWins ? 1 : 0);
    EXPECT_EQ(scoreO, 0);

    // A fresh run: X fills column 1 while O answers in columns 3 and 5.
    resetGameState();
    winLength = c.winLength;
    for (int32_t row = 0; row <= 12 && gameOver == 0; ++row) {
        pressCell(idOf(row, 1));
        if (gameOver == 0) pressCell(idOf(row, row <= 5 ? 3 : 5));
    }
    EXPECT_EQ(gameOver, c.fullColumnWins ? 1 : 0);
    EXPECT_EQ(scoreO, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Match, WinLengthMatchTest,
    ::testing::Values(WinLengthMatchCase{0, true, true, true}, WinLengthMatchCase{1, true, true, true},
                      WinLengthMatchCase{5, false, true, true}, WinLengthMatchCase{13, false, true, true},
                      WinLengthMatchCase{14, false, true, false}, WinLengthMatchCase{15, false, true, false},
                      WinLengthMatchCase{16, false, false, false},
                      WinLengthMatchCase{-1, false, false, false},
                      WinLengthMatchCase{INT32_MIN, false, false, false}));

// --- New Game ----------------------------------------------------------------

TEST_F(MatchTest, NewGameRelabelsClearsEveryCellInRowOrderThenClosesAndRedraws) {
    pressCell(37);
    pressCell(0);
    pressCell(194);
    clearViewCalls();
    newGame();

    Calls expected{"setNewGameLabel(\"Restart Game\")"};
    for (int32_t row = 0; row <= 12; ++row)
        for (int32_t column = 1; column <= 15; ++column)
            expected.push_back(cellCall(row, column, MARK_EMPTY));
    expected.push_back("closeResult()");
    expected.push_back("refreshMainFrame()");
    ASSERT_EQ(viewCallTexts(), expected);

    const std::vector<ViewCall>& calls = viewCalls();
    EXPECT_EQ(calls[0].textPointer, labelText);
    // Each cell is pictured empty before it is cleared.
    EXPECT_EQ(calls[1 + 0].cellBefore, MARK_O);    // id 0
    EXPECT_EQ(calls[1 + 37].cellBefore, MARK_X);   // id 37
    EXPECT_EQ(calls[1 + 194].cellBefore, MARK_X);  // id 194
    EXPECT_EQ(calls[1 + 100].cellBefore, MARK_EMPTY);

    for (int32_t column = 0; column < kBoardColumnSlots; ++column)
        for (int32_t row = 0; row < kBoardRowSlots; ++row) EXPECT_EQ(Board[column][row], 0);
    EXPECT_EQ(xToMove, 0) << "New Game leaves the side to move alone: O, after X, O, X";
}

TEST_F(MatchTest, NewGameMidGameKeepsTheSideToMove) {
    pressCell(50);  // X; O is to move
    newGame();
    EXPECT_EQ(xToMove, 0);
    EXPECT_EQ(gameOver, 0);
    clearViewCalls();
    pressCell(50);  // the cleared cell is free again and O takes it
    EXPECT_EQ(viewCallTexts(), (Calls{cellCall(rowOf(50), columnOf(50), MARK_O), turnCall(MARK_X)}));
}

TEST_F(MatchTest, NewGameAfterAWinLetsTheLoserStart) {
    playOWinningRow(4);  // O wins; X holds the turn
    ASSERT_EQ(gameOver, 1);
    newGame();
    EXPECT_EQ(gameOver, 0);
    EXPECT_EQ(viewCalls()[viewCalls().size() - 198].gameOver, 0) << "cleared before the relabel";
    clearViewCalls();
    pressCell(60);
    EXPECT_EQ(Board[columnOf(60)][rowOf(60)], MARK_X);

    // X moved last, so O opens the next game; X wins it on a diagonal and
    // O, the loser, opens the one after.
    newGame();
    for (int32_t i = 0; i < 5; ++i) {
        pressCell(idOf(12, 2 + 2 * i));
        pressCell(idOf(2 + i, 3 + i));
    }
    ASSERT_EQ(gameOver, 1);
    EXPECT_EQ(xToMove, 0);
    newGame();
    clearViewCalls();
    pressCell(7);
    EXPECT_EQ(viewCallTexts(), (Calls{cellCall(0, 8, MARK_O), turnCall(MARK_X)}));
}

TEST_F(MatchTest, ScoresSurviveNewGameAndTwoWinsShowTwo) {
    playOWinningRow(0);
    newGame();
    newGame();
    EXPECT_EQ(scoreO, 1);
    // X is to move (it lost); let X waste a move so O can build row 6 after it.
    pressCell(idOf(11, 15));
    clearViewCalls();
    for (int32_t i = 0; i < 5; ++i) {
        pressCell(idOf(6, 1 + i));
        if (gameOver == 0) pressCell(idOf(12, 1 + 2 * i));
    }
    ASSERT_EQ(gameOver, 1);
    const Calls calls = viewCallTexts();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[calls.size() - 3], "setScoreLabel(1, \"player O: 2\")");
    EXPECT_EQ(scoreO, 2);
    EXPECT_EQ(scoreX, 0);
}

TEST_F(MatchTest, NewGameWithResultNeverOpenedStillClosesAndRedraws) {
    newGame();
    const Calls calls = viewCallTexts();
    ASSERT_EQ(calls.size(), 198u);
    EXPECT_EQ(calls[196], "closeResult()");
    EXPECT_EQ(calls[197], "refreshMainFrame()");
}

// --- Reset Stats ---------------------------------------------------------------

TEST_F(MatchTest, ResetStatsAfterAWinZeroesBothScoresAndTouchesNothingElse) {
    scoreX = 3;
    playOWinningRow(2);
    ASSERT_EQ(gameOver, 1);
    int32_t before[kBoardColumnSlots][kBoardRowSlots];
    std::memcpy(before, Board, sizeof Board);
    clearViewCalls();

    resetStats();
    EXPECT_EQ(viewCallTexts(),
              (Calls{"setScoreLabel(1, \"player O: 0\")", "setScoreLabel(2, \"Player X: 0\")"}));
    const std::vector<ViewCall>& calls = viewCalls();
    EXPECT_EQ(calls[0].scoreO, 0);
    EXPECT_EQ(calls[0].scoreX, 3) << "X's score is cleared in the second step";
    EXPECT_EQ(calls[1].scoreX, 0);
    EXPECT_EQ(calls[0].textPointer, labelText);
    EXPECT_EQ(calls[1].textPointer, labelText);
    EXPECT_EQ(scoreO, 0);
    EXPECT_EQ(scoreX, 0);
    EXPECT_EQ(gameOver, 1) << "the game stays over";
    EXPECT_EQ(xToMove, 1);
    EXPECT_EQ(std::memcmp(before, Board, sizeof Board), 0);

    clearViewCalls();
    pressCell(150);
    EXPECT_TRUE(viewCalls().empty());
}

// --- A board filled without a line -------------------------------------------

// X where (column + 2 * row) % 4 is 1 or 2: rows and both diagonals repeat
// in pairs and columns alternate, so nobody ever has three in a line.
Mark drawPattern(int32_t row, int32_t column) {
    const int32_t phase = (column + 2 * row) % 4;
    return phase == 1 || phase == 2 ? MARK_X : MARK_O;
}

TEST_F(MatchTest, FullBoardWithoutALineStaysInPlay) {
    std::vector<uint16_t> xCells;
    std::vector<uint16_t> oCells;
    for (int32_t id = 0; id <= kLastCellId; ++id)
        (drawPattern(rowOf(id), columnOf(id)) == MARK_X ? xCells : oCells)
            .push_back(static_cast<uint16_t>(id));
    ASSERT_EQ(xCells.size(), 98u);
    ASSERT_EQ(oCells.size(), 97u);

    for (std::size_t i = 0; i < xCells.size(); ++i) {
        pressCell(xCells[i]);
        if (i < oCells.size()) pressCell(oCells[i]);
    }
    EXPECT_EQ(gameOver, 0);
    EXPECT_EQ(xToMove, 0);
    for (int32_t id = 0; id <= kLastCellId; ++id)
        ASSERT_EQ(Board[columnOf(id)][rowOf(id)], drawPattern(rowOf(id), columnOf(id))) << "cell " << id;

    clearViewCalls();
    for (int32_t id = 0; id <= kLastCellId; ++id) pressCell(static_cast<uint16_t>(id));
    EXPECT_TRUE(viewCalls().empty());
    EXPECT_EQ(gameOver, 0);
    EXPECT_EQ(xToMove, 0);

    newGame();
    clearViewCalls();
    pressCell(0);
    EXPECT_EQ(viewCallTexts(), (Calls{cellCall(0, 1, MARK_O), turnCall(MARK_X)}));
}

// --- A whole run, driven only by button ids ---------------------------------

// Hands an id to the match the way the event loop does: every id to
// pressCell first, then the command ids to their operations.
void release(uint16_t id) {
    pressCell(id);
    if (id == CMD_NEW_GAME) newGame();
    if (id == CMD_RESET_STATS) resetStats();
}

TEST_F(MatchTest, WholeRunPlayedThroughButtonIds) {
    // Game 1: X builds the down-left diagonal from (column 9, row 3) while O
    // plays row 10; O presses a taken cell once and the About button once.
    const uint16_t game1[] = {
        idOf(3, 9),
        idOf(10, 1),
        idOf(4, 8),
        idOf(10, 1) /* taken */,
        idOf(10, 2),
        CMD_ABOUT,
        idOf(5, 7),
        idOf(10, 3),
        idOf(6, 6),
        idOf(10, 5),
        idOf(7, 5) /* X wins */,
        idOf(10, 4) /* ignored: game over */,
    };
    for (uint16_t id : game1) release(id);
    EXPECT_EQ(gameOver, 1);
    EXPECT_EQ(scoreX, 1);
    EXPECT_EQ(scoreO, 0);
    EXPECT_EQ(Board[4][10], MARK_EMPTY);
    EXPECT_EQ(Board[5][7], MARK_X);

    // Game 2: O, who lost, opens; O wins with a column.
    clearViewCalls();
    const uint16_t game2[] = {
        CMD_NEW_GAME, idOf(0, 14), idOf(0, 1),  idOf(1, 14), idOf(0, 2),
        idOf(2, 14),  idOf(0, 3),  idOf(3, 14), idOf(0, 4),  idOf(4, 14) /* O wins */,
    };
    for (uint16_t id : game2) release(id);
    EXPECT_EQ(gameOver, 1);
    EXPECT_EQ(scoreO, 1);
    EXPECT_EQ(scoreX, 1);
    EXPECT_EQ(xToMove, 1);
    const Calls calls = viewCallTexts();
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls[0], "setNewGameLabel(\"Restart Game\")");
    EXPECT_EQ(Calls(calls.end() - 6, calls.end()),
              (Calls{cellCall(4, 14, MARK_O), turnCall(MARK_X), "setResultText(\"Player O Wins!\")",
                     "setScoreLabel(1, \"player O: 1\")", "setNewGameLabel(\"New Game\")", "openResult()"}));

    // Reset Stats, then a third game begun by X and abandoned by New Game.
    clearViewCalls();
    const uint16_t game3[] = {CMD_RESET_STATS, CMD_NEW_GAME, idOf(6, 6), CMD_QUIT, CMD_NEW_GAME};
    for (uint16_t id : game3) release(id);
    EXPECT_EQ(scoreO, 0);
    EXPECT_EQ(scoreX, 0);
    EXPECT_EQ(gameOver, 0);
    EXPECT_EQ(xToMove, 0) << "X moved, so O opens after the abandoned game";
    EXPECT_EQ(viewCallTexts().size(), 2u + 198u + 2u + 198u);
    EXPECT_EQ(std::string(labelText), "Restart Game");
}

}  // namespace
