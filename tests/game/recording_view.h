// A display for the match flow's tests: records every call in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One display call, with the game state it saw when it was made.
struct ViewCall {
    // The call as text, e.g. "setCellPicture(2, 8, 2)" or
    // "setScoreLabel(1, \"player O: 1\")"; texts are copied at call time
    // because the label buffer is reused by the next call.
    std::string call;
    // The text argument's address (nullptr for calls without text).
    const char* textPointer = nullptr;
    // Board[column][row] when setCellPicture was called (else -1).
    int32_t cellBefore = -1;
    int32_t xToMove = 0;
    int32_t gameOver = 0;
    int32_t scoreO = 0;
    int32_t scoreX = 0;
};

// Every call since the last clearViewCalls, oldest first.
const std::vector<ViewCall>& viewCalls();
// Just the `call` texts, for comparing whole sequences.
std::vector<std::string> viewCallTexts();
void clearViewCalls();
