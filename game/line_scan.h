// The line test's walks over the board, generic over what watches each position they visit.
#pragma once

#include "game/board.h"

namespace line_scan {

// Running count of consecutive visited positions holding one mark.
// Positions off the playing area are never looked up: they count as not
// holding the mark, so the count drops to 0 and is still compared with
// winLength (which is why a win length of 0 always finds a "line").
template <class Watch>
class RunCounter {
public:
    RunCounter(Mark mark, Watch& watch) : mark_(mark), watch_(watch) {}

    void startPass() { count_ = 0; }

    // Visits one position; true once the count equals winLength.
    bool visit(int32_t column, int32_t row) {
        watch_.visited();
        if (holdsMark(column, row)) {
            ++count_;
        } else {
            count_ = 0;
        }
        return count_ == winLength;
    }

private:
    bool holdsMark(int32_t column, int32_t row) const {
        const bool onBoard =
            column >= kFirstColumn && column <= kLastColumn && row >= kFirstRow && row <= kLastRow;
        return onBoard && Board[column][row] == mark_;
    }

    Mark mark_;
    Watch& watch_;
    int32_t count_ = 0;
};

template <class Watch>
bool scanRows(RunCounter<Watch>& counter) {
    for (int32_t row = kFirstRow; row <= kLastRow; ++row) {
        counter.startPass();
        for (int32_t column = kFirstColumn; column <= kLastColumn; ++column) {
            if (counter.visit(column, row)) return true;
        }
    }
    return false;
}

template <class Watch>
bool scanColumns(RunCounter<Watch>& counter) {
    for (int32_t column = kFirstColumn; column <= kLastColumn; ++column) {
        counter.startPass();
        for (int32_t row = kFirstRow; row <= kLastRow; ++row) {
            if (counter.visit(column, row)) return true;
        }
    }
    return false;
}

// One walk per start position, each running down to the bottom row
// whatever column it has reached, so walks overlap and leave the board.
template <class Watch>
bool walkDown(RunCounter<Watch>& counter, int32_t startColumn, int32_t columnStep) {
    for (int32_t startRow = kFirstRow; startRow <= kLastRow; ++startRow) {
        counter.startPass();
        int32_t column = startColumn;
        for (int32_t row = startRow; row <= kLastRow; ++row, column += columnStep) {
            if (counter.visit(column, row)) return true;
        }
    }
    return false;
}

template <class Watch>
bool scanDownRight(RunCounter<Watch>& counter) {
    for (int32_t start = kFirstColumn; start <= kBoardColumnSlots - winLength; ++start) {
        if (walkDown(counter, start, +1)) return true;
    }
    return false;
}

template <class Watch>
bool scanDownLeft(RunCounter<Watch>& counter) {
    for (int32_t start = kBoardColumnSlots; start >= winLength; --start) {
        if (walkDown(counter, start, -1)) return true;
    }
    return false;
}

}  // namespace line_scan

// True when `mark` owns winLength consecutive positions along a row, a column or a diagonal
// walk; `watch.visited()` is called for every position looked at.
template <class Watch>
bool findLine(Mark mark, Watch& watch) {
    // A negative win length or one of 16 and more can never be reached
    // (counts start at 0 and no line is longer than 15), so answer at once.
    // Running the diagonal scans for such values would start one walk per
    // column between 16 and winLength: billions of walks for a hugely
    // negative value, and 16 - winLength overflows near INT32_MIN.
    if (winLength < 0 || winLength >= kBoardColumnSlots) return false;

    line_scan::RunCounter<Watch> counter(mark, watch);
    return line_scan::scanRows(counter) || line_scan::scanColumns(counter) ||
           line_scan::scanDownRight(counter) || line_scan::scanDownLeft(counter);
}
