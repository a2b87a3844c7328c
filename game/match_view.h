// Display operations the match flow calls; the user interface defines them.
#pragma once

#include <cstdint>

// Show `mark`'s picture on the cell button at row 0..12, column 1..15.
void setCellPicture(int row, int column, int32_t mark);
// Show the picture of the mark that moves next on the turn indicator.
void setTurnPicture(int32_t mark);
// Show `text` on the New Game button.
void setNewGameLabel(const char* text);
// Show `text` on the score label of O (player 1) or X (player 2).
void setScoreLabel(int32_t player, const char* text);
// Replace the result window's label with one carrying `text`.
void setResultText(const char* text);
// Open the result window and let its signal into the event wait.
void openResult();
// Close the result window; asked for even when it is already closed.
void closeResult();
// Redraw the main window's frame.
void refreshMainFrame();
