// Whose turn, game over, the scores, the label text buffer and the three operations.
#include "game/match.h"

#include <cstdio>

#include "game/board.h"
#include "game/match_view.h"

int32_t xToMove = 1;
int32_t gameOver = 0;
int32_t scoreO = 0;
int32_t scoreX = 0;
char labelText[kLabelTextSize] = {};

namespace {

// O's score text starts with a small p while X's has a capital P; the
// start-up label reads "Player O: 0", so O's label changes case on its
// first update. Kept as the game has always shown it.
void showScoreO() {
    std::snprintf(labelText, sizeof labelText, "player O: %i", static_cast<int>(scoreO));
    setScoreLabel(MARK_O, labelText);
}

void showScoreX() {
    std::snprintf(labelText, sizeof labelText, "Player X: %i", static_cast<int>(scoreX));
    setScoreLabel(MARK_X, labelText);
}

void showNewGameLabel(const char* text) {
    std::snprintf(labelText, sizeof labelText, "%s", text);
    setNewGameLabel(labelText);
}

void announceWin(Mark winner) {
    if (winner == MARK_O) {
        setResultText("Player O Wins!");
        ++scoreO;
        showScoreO();
    } else {
        setResultText("Player X Wins!");
        ++scoreX;
        showScoreX();
    }
    showNewGameLabel("New Game");
    openResult();
}

// Places `mover`'s mark, passes the turn before the line test (so after a
// win the indicator already shows the side that did not win), then tests.
void placeMark(int32_t row, int32_t column, Mark mover) {
    const Mark next = mover == MARK_X ? MARK_O : MARK_X;
    setCellPicture(row, column, mover);
    Board[column][row] = mover;
    xToMove = next == MARK_X ? 1 : 0;
    setTurnPicture(next);
    gameOver = hasLine(mover) ? 1 : 0;
    if (gameOver == 1) announceWin(mover);
}

}  // namespace

void pressCell(uint16_t id) {
    if (id > kLastCellId) return;  // command buttons pass through here too
    if (gameOver == 1) return;     // a won game's board stays until newGame
    const int32_t row = rowOf(id);
    const int32_t column = columnOf(id);
    if (Board[column][row] != MARK_EMPTY) return;  // taken: same side keeps the move
    placeMark(row, column, xToMove == 0 ? MARK_O : MARK_X);
}

void newGame() {
    gameOver = 0;
    showNewGameLabel("Restart Game");
    for (int32_t row = kFirstRow; row <= kLastRow; ++row) {
        for (int32_t column = kFirstColumn; column <= kLastColumn; ++column) {
            setCellPicture(row, column, MARK_EMPTY);
            Board[column][row] = MARK_EMPTY;
        }
    }
    closeResult();
    refreshMainFrame();
}

void resetStats() {
    scoreO = 0;
    showScoreO();
    scoreX = 0;
    showScoreX();
}
