// The line test on boards without a line (the full scan) and on a board late in a game.
#include "game/board.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

// Positions one full scan visits at length 5: 195 along the rows, 195 down the columns, and
// 1,001 and 1,092 on the two diagonal walks (which overlap and run off the board).
constexpr int64_t kPositionsPerScan = 2483;

void clearBoard() {
    std::memset(Board, 0, sizeof Board);
    winLength = kDefaultWinLength;
}

// Every cell taken, no five anywhere: runs of two along rows, one down columns, at most two on
// either diagonal.
void fillWithoutLine() {
    clearBoard();
    for (int32_t column = kFirstColumn; column <= kLastColumn; ++column)
        for (int32_t row = kFirstRow; row <= kLastRow; ++row)
            Board[column][row] = ((column + 2 * row) / 2) % 2 ? MARK_X : MARK_O;
}

// A seeded game of 120 marks, X and O in turn on random free cells, where no move completes a
// line: a mark that would is taken back and placed elsewhere.
void playLateGame() {
    clearBoard();
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int32_t> column(kFirstColumn, kLastColumn);
    std::uniform_int_distribution<int32_t> row(kFirstRow, kLastRow);
    Mark mover = MARK_X;
    for (int placed = 0; placed < 120;) {
        const int32_t c = column(random);
        const int32_t r = row(random);
        if (Board[c][r] != MARK_EMPTY) continue;
        Board[c][r] = mover;
        if (hasLine(mover)) {
            Board[c][r] = MARK_EMPTY;
            continue;
        }
        mover = mover == MARK_X ? MARK_O : MARK_X;
        ++placed;
    }
}

void scan(benchmark::State& state, void (*setUp)()) {
    setUp();
    if (hasLine(MARK_X) || hasLine(MARK_O)) {
        state.SkipWithError("the board holds a line");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(hasLine(MARK_X));
    state.SetItemsProcessed(state.iterations() * kPositionsPerScan);
    clearBoard();
}

void BM_HasLine_EmptyBoard(benchmark::State& state) { scan(state, clearBoard); }
void BM_HasLine_FullBoardNoLine(benchmark::State& state) { scan(state, fillWithoutLine); }
void BM_HasLine_LateGame120Marks(benchmark::State& state) { scan(state, playLateGame); }

BENCHMARK(BM_HasLine_EmptyBoard);
BENCHMARK(BM_HasLine_FullBoardNoLine);
BENCHMARK(BM_HasLine_LateGame120Marks);

}  // namespace
