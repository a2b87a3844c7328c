// Whose turn, game over, the scores, the label text buffer and the three operations.
#pragma once

#include <cstddef>
#include <cstdint>

// 1: X places the next mark; 0: O does. Only a placed mark changes it.
extern int32_t xToMove;
// 1 once the last placed mark completed a line; cell presses are then ignored.
extern int32_t gameOver;
// Games won since the start of the run or the last resetStats.
extern int32_t scoreO;
extern int32_t scoreX;

// Every score and New Game button text is formatted here before it is
// handed to the display; the same buffer is reused for each such call.
// 32 bytes hold "Restart Game" and a score text with any 32-bit score.
inline constexpr std::size_t kLabelTextSize = 32;
extern char labelText[kLabelTextSize];

// A button with gadget `id` was released; ids above 194 name no cell.
void pressCell(uint16_t id);
// Clears the board for a new game; the side to move and the scores stay.
void newGame();
// Sets both scores back to 0 and shows them.
void resetStats();
