// Tests of cell numbering and the line test over the board.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/line_scan.h"
#include "game_fixture.h"

namespace {

// Column comes first, as in Board[column][row], while cellIdOf takes the row first. The braced
// pairs in the tables below are therefore {column, row}.
struct Cell {
    int32_t column;
    int32_t row;
};

// Writes without a range check, so the cells must lie within the array. A cell that already holds
// a mark is overwritten.
void place(Mark mark, const std::vector<Cell>& cells) {
    for (const Cell& cell : cells) Board[cell.column][cell.row] = mark;
}

// Fills the playing area only; slots outside it, such as column 0 and row 13, keep what they held.
void fillBoard(Mark mark) {
    for (int32_t column = kFirstColumn; column <= kLastColumn; ++column)
        for (int32_t row = kFirstRow; row <= kLastRow; ++row) Board[column][row] = mark;
}

// Both ends are included: columns 11 to 15 give five cells. A last column below the first gives
// none.
std::vector<Cell> rowRun(int32_t row, int32_t firstColumn, int32_t lastColumn) {
    std::vector<Cell> cells;
    for (int32_t column = firstColumn; column <= lastColumn; ++column) cells.push_back({column, row});
    return cells;
}

// Both ends are included here too, so rows 8 to 12 give five cells.
std::vector<Cell> columnRun(int32_t column, int32_t firstRow, int32_t lastRow) {
    std::vector<Cell> cells;
    for (int32_t row = firstRow; row <= lastRow; ++row) cells.push_back({column, row});
    return cells;
}

// `length` cells from (column, row) going down one row and `columnStep` columns per step.
std::vector<Cell> diagonalRun(int32_t column, int32_t row, int32_t columnStep, int32_t length) {
    // Nothing is clipped at the edges, so the caller picks a length that fits. From (5, 0) with
    // step -1 and length 5 the cells run (5, 0), (4, 1), (3, 2), (2, 3), (1, 4).
    std::vector<Cell> cells;
    for (int32_t i = 0; i < length; ++i) cells.push_back({column + i * columnStep, row + i});
    return cells;
}

// --- Cell numbering -------------------------------------------------------

TEST(CellId, NamedCellsMapBothWays) {
    struct Case {
        int32_t id;
        int32_t row;
        int32_t column;
    };
    // Rows count from 0 and columns from 1, so an id is row * 15 + column - 1: row 2, column 8
    // gives 30 + 8 - 1 = 37. Ids 14 and 15 lie on either side of a row's end.
    const Case cases[] = {
        {0, 0, 1}, {14, 0, 15}, {15, 1, 1}, {37, 2, 8}, {194, 12, 15}, {180, 12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id));
        EXPECT_EQ(rowOf(c.id), c.row);
        EXPECT_EQ(columnOf(c.id), c.column);
        EXPECT_EQ(cellIdOf(c.row, c.column), c.id);
    }
    EXPECT_EQ(kLastCellId, 194);
}

// Walks the board with a running counter, so a gap, a repeat or a swapped order shows up at the
// first cell it touches. The assertions stop there, since every later id would probably be off as
// well.
TEST(CellId, NumbersRowByRowLeftToRightCoveringEveryCellOnce) {
    int32_t expected = 0;
    for (int32_t row = kFirstRow; row <= kLastRow; ++row) {
        for (int32_t column = kFirstColumn; column <= kLastColumn; ++column) {
            ASSERT_EQ(cellIdOf(row, column), expected);
            ASSERT_EQ(rowOf(expected), row);
            ASSERT_EQ(columnOf(expected), column);
            ++expected;
        }
    }
    // The counter ends one past the last id: 13 rows of 15 columns make 195.
    EXPECT_EQ(expected, kLastCellId + 1);
}

// --- The line test on chosen boards ---------------------------------------

struct LineCase {
    const char* name;
    int32_t winLength;
    Mark mark;  // placed on `cells`
    std::vector<Cell> cells;
    Mark other;  // placed on `otherCells`
    // May be empty; the check on `other` then runs against a mark that is nowhere on the board.
    std::vector<Cell> otherCells;
    bool expectMark;  // hasLine(mark)
};

// The fixture empties the board and restores the default win length before each case, so no case
// sees the marks of another.
class LineTest : public GameStateTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, FindsExactlyTheLinesThatAreThere) {
    const LineCase& c = GetParam();
    // hasLine reads this global, so it has to be set before the checks.
    winLength = c.winLength;
    place(c.mark, c.cells);
    // Placed second, so `other` would win a cell named in both lists.
    place(c.other, c.otherCells);
    EXPECT_EQ(hasLine(c.mark), c.expectMark);
    // The other side's few marks never form a line in these cases.
    EXPECT_FALSE(hasLine(c.other));
}

std::vector<Cell> joined(std::vector<Cell> a, const std::vector<Cell>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Several cases guard against treating neighbouring ids as neighbouring cells: row 3, columns 12
// to 15 are ids 56 to 59 and row 4, column 1 is id 60, yet the five form no line. With 13 rows, no
// column or diagonal is longer than 13, so at 14 and 15 only a row can win.
const LineCase kLineCases[] = {
    {"RowEndingAtRightEdge", 5, MARK_O, rowRun(12, 11, 15), MARK_X, {}, true},
    {"FourAtRightEdgeOnly", 5, MARK_O, rowRun(12, 12, 15), MARK_X, {}, false},
    {"SixInARow", 5, MARK_O, rowRun(6, 3, 8), MARK_X, {}, true},
    {"RowStartingAtLeftEdge", 5, MARK_X, rowRun(0, 1, 5), MARK_O, {}, true},
    {"RowDoesNotWrapIntoNextRow", 5, MARK_O, joined(rowRun(3, 12, 15), {{1, 4}}), MARK_X, {}, false},
    {"ColumnDoesNotWrapIntoNextColumn", 5, MARK_O, joined(columnRun(6, 9, 12), {{7, 0}}), MARK_X, {}, false},
    {"ColumnOfFive", 5, MARK_X, columnRun(15, 8, 12), MARK_O, {}, true},
    {"BrokenByOtherMarkReachesThree",
     4,
     MARK_O,
     {{1, 5}, {2, 5}, {3, 5}, {5, 5}, {6, 5}},
     MARK_X,
     {{4, 5}},
     false},
    {"BrokenByOtherMarkStillHasThree",
     3,
     MARK_O,
     {{1, 5}, {2, 5}, {3, 5}, {5, 5}, {6, 5}},
     MARK_X,
     {{4, 5}},
     true},
    {"BrokenByEmptyCell", 5, MARK_O, {{4, 2}, {4, 3}, {4, 4}, {4, 6}, {4, 7}, {4, 8}}, MARK_X, {}, false},
    {"DownRightAtTopRightCorner", 5, MARK_O, diagonalRun(11, 0, +1, 5), MARK_X, {}, true},
    {"DownLeftAtTopLeftCorner", 5, MARK_O, diagonalRun(5, 0, -1, 5), MARK_X, {}, true},
    {"DownRightAtBottomRightCorner", 5, MARK_O, diagonalRun(11, 8, +1, 5), MARK_X, {}, true},
    {"DownLeftAtBottomLeftCorner", 5, MARK_O, diagonalRun(5, 8, -1, 5), MARK_X, {}, true},
    {"DownLeftAtTopRightCorner", 5, MARK_X, diagonalRun(15, 0, -1, 5), MARK_O, {}, true},
    {"DownRightAtBottomLeftCorner", 5, MARK_X, diagonalRun(1, 8, +1, 5), MARK_O, {}, true},
    {"FourOnDiagonalAgainstLeftEdge", 5, MARK_O, diagonalRun(4, 1, -1, 4), MARK_X, {}, false},
    {"FourOnDiagonalAgainstRightEdge", 5, MARK_O, diagonalRun(12, 0, +1, 4), MARK_X, {}, false},
    {"DiagonalBrokenByOtherMark",
     5,
     MARK_O,
     joined(diagonalRun(2, 2, +1, 3), diagonalRun(6, 6, +1, 3)),
     MARK_X,
     {{5, 5}},
     false},
    {"FullColumnAtThirteen", 13, MARK_O, columnRun(9, 0, 12), MARK_X, {}, true},
    {"LongDiagonalAtThirteen", 13, MARK_X, diagonalRun(1, 0, +1, 13), MARK_O, {}, true},
    {"LongDownLeftDiagonalAtThirteen", 13, MARK_X, diagonalRun(15, 0, -1, 13), MARK_O, {}, true},
    {"TwelveOnDiagonalAtThirteen", 13, MARK_O, diagonalRun(2, 0, +1, 12), MARK_X, {}, false},
    {"FourteenInRowAtFourteen", 14, MARK_X, rowRun(7, 2, 15), MARK_O, {}, true},
    {"ThirteenInRowAtFourteen", 14, MARK_X, rowRun(7, 2, 14), MARK_O, {}, false},
    {"FullColumnAtFourteen", 14, MARK_X, columnRun(1, 0, 12), MARK_O, {}, false},
    {"FullDiagonalAtFourteen", 14, MARK_O, diagonalRun(3, 0, +1, 13), MARK_X, {}, false},
    {"FullRowAtFifteen", 15, MARK_O, rowRun(12, 1, 15), MARK_X, {}, true},
    {"FourteenInRowAtFifteen", 15, MARK_O, rowRun(12, 1, 14), MARK_X, {}, false},
    {"TwoAtTwo", 2, MARK_O, {{8, 5}, {9, 6}}, MARK_X, {}, true},
    {"TwoApartAtTwo", 2, MARK_O, {{8, 5}, {10, 5}}, MARK_X, {{9, 5}}, false},
    {"OneAnywhereAtOne", 1, MARK_X, {{15, 12}}, MARK_O, {}, true},
};

INSTANTIATE_TEST_SUITE_P(Board, LineTest, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// --- What winLength does on its own ---------------------------------------

class WinLengthTest : public GameStateTest {};

TEST_F(WinLengthTest, EmptyBoardHasNoLineExceptAtZero) {
    // Covers both signs and both extremes, so zero is shown to be the one exception and not the
    // edge of a range.
    const int32_t lengths[] = {0, 1, 2, 5, 13, 14, 15, 16, 100, -1, INT32_MIN};
    for (int32_t length : lengths) {
        winLength = length;
        SCOPED_TRACE("winLength " + std::to_string(length));
        // A run of no marks already satisfies a length of 0, for either side.
        EXPECT_EQ(hasLine(MARK_O), length == 0);
        EXPECT_EQ(hasLine(MARK_X), length == 0);
    }
}

TEST_F(WinLengthTest, ZeroIsTrueEvenOnABoardFullOfTheMark) {
    // Rows, columns and on-board diagonals all hold the mark; only the walks
    // starting off the board's right side reach a position without it.
    winLength = 0;
    fillBoard(MARK_X);
    EXPECT_TRUE(hasLine(MARK_X));
    EXPECT_TRUE(hasLine(MARK_O));
}

TEST_F(WinLengthTest, OneIsTrueForAMarkOnAnyCell) {
    winLength = 1;
    for (int32_t id = 0; id <= kLastCellId; ++id) {
        // Clears the cell of the previous pass, so exactly one mark is on the board and the answer
        // must come from that cell.
        std::memset(Board, 0, sizeof Board);
        Board[columnOf(id)][rowOf(id)] = MARK_O;
        ASSERT_TRUE(hasLine(MARK_O)) << "cell " << id;
        ASSERT_FALSE(hasLine(MARK_X)) << "cell " << id;
    }
}

// The longest straight run on the board is a full row of 15, so 16 is the first length that cannot
// be met. The largest 32-bit value also shows that arithmetic on the length does not turn into a
// false line.
TEST_F(WinLengthTest, SixteenAndMoreNeverFindALineEvenOnAFullBoard) {
    fillBoard(MARK_O);
    const int32_t lengths[] = {16, 17, 195, 1000000, INT32_MAX};
    for (int32_t length : lengths) {
        winLength = length;
        EXPECT_FALSE(hasLine(MARK_O)) << "winLength " << length;
    }
}

// Counts the positions the line test looks at: the work it does, bounded without a clock.
struct VisitCount {
    // Read after findLine returns, so the counter has to be passed by reference; a copy would
    // leave it at 0 and the checks on it would prove nothing.
    uint64_t visits = 0;
    void visited() { ++visits; }
};

TEST_F(WinLengthTest, NegativeNeverFindsALineAndAnswersWithoutWalking) {
    fillBoard(MARK_X);
    const int32_t lengths[] = {-1, -5, -16, -10000000, INT32_MIN};
    for (int32_t length : lengths) {
        winLength = length;
        // One counter serves both searches below, so a total of 0 shows that neither looked at a
        // position.
        VisitCount count;
        EXPECT_FALSE(hasLine(MARK_X)) << "winLength " << length;
        EXPECT_FALSE(findLine(MARK_X, count)) << "winLength " << length;
        EXPECT_FALSE(findLine(MARK_O, count)) << "winLength " << length;
        // Walking the diagonals literally would visit billions of positions at -10000000.
        EXPECT_EQ(count.visits, 0u) << "winLength " << length;
    }
}

// The full scan of an empty board visits each row, column and diagonal walk once: 2,483
// positions at the default length, never more for any length that can be reached.
TEST_F(WinLengthTest, AFullScanIsBounded) {
    // Includes 0, where a line is found even on an empty board; the counting search must agree
    // with hasLine there as well.
    for (int32_t length = 0; length <= 15; ++length) {
        winLength = length;
        VisitCount count;
        EXPECT_EQ(findLine(MARK_X, count), hasLine(MARK_X)) << "winLength " << length;
        // Twice the full scan is a loose ceiling for every length; the exact count is pinned only
        // at 5.
        EXPECT_LE(count.visits, 2 * 2483u) << "winLength " << length;
        if (length == 5) {
            EXPECT_EQ(count.visits, 2483u);
        }
    }
}

TEST_F(WinLengthTest, LineTestChangesNothing) {
    // A fixed seed gives the same board on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int32_t column = 0; column < kBoardColumnSlots; ++column)
        for (int32_t row = 0; row < kBoardRowSlots; ++row)
            if (column >= kFirstColumn && row <= kLastRow)
                Board[column][row] = static_cast<int32_t>(random() % 3);
    int32_t before[kBoardColumnSlots][kBoardRowSlots];
    // Copies the whole array, unused slots included, so a stray write outside the playing area is
    // caught too.
    std::memcpy(before, Board, sizeof Board);
    for (int32_t length = 0; length <= 16; ++length) {
        winLength = length;
        // The answers are dropped on purpose; only side effects matter here.
        hasLine(MARK_O);
        hasLine(MARK_X);
        ASSERT_EQ(winLength, length);
    }
    EXPECT_EQ(std::memcmp(before, Board, sizeof Board), 0);
}

TEST_F(WinLengthTest, PositionsOffThePlayingAreaAreNeverLookedUp) {
    // A down-left walk from column 5, row 0 runs through (1, 4) into (0, 5).
    // Column 0 is never written by the game; a stray mark there must not
    // complete the four on-board cells into a line.
    place(MARK_O, diagonalRun(4, 1, -1, 4));
    // No win length is set here, so the default of 5 applies: counting this slot would turn the
    // four marks into five.
    Board[0][5] = MARK_O;
    // Row slot 13 sits below a column run of four ending at the bottom row.
    place(MARK_X, columnRun(9, 9, 12));
    Board[9][13] = MARK_X;
    // Either check fails if its stray mark is counted, since each side has exactly four in line on
    // the playing area.
    EXPECT_FALSE(hasLine(MARK_O));
    EXPECT_FALSE(hasLine(MARK_X));
}

// --- Agreement with a plain longest-run count on many boards -------------

int32_t longestRun(Mark mark) {
    // Right, down, down-right and down-left. The opposite directions are not needed, because every
    // cell is tried as a start and one of them is the run's first.
    const int32_t steps[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
    int32_t best = 0;
    for (const auto& step : steps) {
        for (int32_t column = kFirstColumn; column <= kLastColumn; ++column) {
            for (int32_t row = kFirstRow; row <= kLastRow; ++row) {
                int32_t length = 0;
                int32_t c = column;
                int32_t r = row;
                // The range tests come before the board is read, so the walk cannot leave the
                // array. No test for the top row is needed, since no step goes up.
                while (c >= kFirstColumn && c <= kLastColumn && r <= kLastRow && Board[c][r] == mark) {
                    ++length;
                    c += step[0];
                    r += step[1];
                }
                // Starting in the middle of a run gives a shorter count, so keeping the largest
                // yields the full run. Without any such mark the result is 0.
                if (length > best) best = length;
            }
        }
    }
    return best;
}

// Compares hasLine with the simple count above, which looks at every start and shares no code with
// it.
TEST_F(WinLengthTest, FromOneToFifteenAgreesWithTheLongestRunOnRandomBoards) {
    std::mt19937 random(20240601);
    const int32_t directions[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
    for (int trial = 0; trial < 1000; ++trial) {
        std::memset(Board, 0, sizeof Board);
        // From 0 to 59 percent, so the boards range from empty to crowded.
        const uint32_t density = random() % 60;  // percent of cells filled at random
        for (int32_t column = kFirstColumn; column <= kLastColumn; ++column)
            for (int32_t row = kFirstRow; row <= kLastRow; ++row)
                if (random() % 100 < density) Board[column][row] = 1 + static_cast<int32_t>(random() % 2);
        // Plant one straight run of random length and direction, clipped to the board.
        const auto& direction = directions[random() % 4];
        // Gives 1 or 2 and never 0, so the run is made of marks and not of empty cells.
        const Mark planted = 1 + static_cast<int32_t>(random() % 2);
        // The start is always on the board: columns 1 to 15 and rows 0 to 12.
        int32_t column = kFirstColumn + static_cast<int32_t>(random() % 15);
        int32_t row = static_cast<int32_t>(random() % 13);
        // Plants 0 to 15 marks. Random marks alone seldom form long runs, so without this the
        // greater lengths would hardly be tested.
        for (uint32_t n = random() % 16; n > 0; --n) {
            // Stops at the edge: from column 13 going right, at most columns 13, 14 and 15 are
            // filled.
            if (column < kFirstColumn || column > kLastColumn || row > kLastRow) break;
            Board[column][row] = planted;
            column += direction[0];
            row += direction[1];
        }
        // Counted after planting, because the planted run can join marks of its own side and break
        // runs of the other.
        const int32_t runO = longestRun(MARK_O);
        const int32_t runX = longestRun(MARK_X);
        for (int32_t length = 1; length <= 15; ++length) {
            winLength = length;
            // With a longest run of 6, lengths 1 to 6 must find a line and 7 to 15 must not.
            ASSERT_EQ(hasLine(MARK_O), runO >= length) << "trial " << trial << " winLength " << length;
            ASSERT_EQ(hasLine(MARK_X), runX >= length) << "trial " << trial << " winLength " << length;
        }
    }
}

}  // namespace
