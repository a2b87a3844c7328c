// Puts the game's module-level state back to a fresh run before each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "game/board.h"
#include "game/match.h"
#include "recording_view.h"

inline void resetGameState() {
    std::memset(Board, 0, sizeof Board);
    winLength = kDefaultWinLength;
    xToMove = 1;
    gameOver = 0;
    scoreO = 0;
    scoreX = 0;
    std::memset(labelText, 0, sizeof labelText);
    clearViewCalls();
}

class GameStateTest : public ::testing::Test {
protected:
    void SetUp() override { resetGameState(); }
    void TearDown() override { resetGameState(); }
};
