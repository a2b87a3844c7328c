// The board, cell numbering, the win length and the line test.
#pragma once

#include <cstdint>

// A cell's content and a player's identity.
using Mark = int32_t;
inline constexpr Mark MARK_EMPTY = 0;
inline constexpr Mark MARK_O = 1;
inline constexpr Mark MARK_X = 2;

// The grid has slots for columns 0..15 and rows 0..13, but only columns
// 1..15 and rows 0..12 are playing cells; column 0 and row slot 13 stay 0.
inline constexpr int32_t kBoardColumnSlots = 16;
inline constexpr int32_t kBoardRowSlots = 14;
inline constexpr int32_t kFirstColumn = 1;
inline constexpr int32_t kLastColumn = 15;
inline constexpr int32_t kFirstRow = 0;
inline constexpr int32_t kLastRow = 12;
inline constexpr int32_t kColumnCount = 15;
inline constexpr int32_t kLastCellId = 194;
inline constexpr int32_t kDefaultWinLength = 5;

// Indexed [column][row]; every cell holds a Mark.
extern int32_t Board[kBoardColumnSlots][kBoardRowSlots];

// Marks in an unbroken line needed to win; used as set, never clamped.
extern int32_t winLength;

// Cells are numbered row by row, left to right: 0 is (row 0, column 1),
// 194 is (row 12, column 15). Cell buttons carry these numbers as ids.
constexpr int32_t cellIdOf(int32_t row, int32_t column) { return row * kColumnCount + column - 1; }
constexpr int32_t rowOf(int32_t id) { return id / kColumnCount; }
constexpr int32_t columnOf(int32_t id) { return id - rowOf(id) * kColumnCount + 1; }

// True when `mark` owns winLength consecutive positions along a row, a
// column or a diagonal walk. Reads Board and winLength only.
bool hasLine(Mark mark);
