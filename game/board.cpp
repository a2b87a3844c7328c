// The board, cell numbering, the win length and the line test.
#include "game/board.h"

#include "game/line_scan.h"

int32_t Board[kBoardColumnSlots][kBoardRowSlots] = {};
int32_t winLength = kDefaultWinLength;

namespace {

// The program looks at positions without counting them.
struct Unwatched {
    void visited() {}
};

}  // namespace

bool hasLine(Mark mark) {
    Unwatched watch;
    return findLine(mark, watch);
}
