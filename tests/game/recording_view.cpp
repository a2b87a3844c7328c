// A display for the match flow's tests: records every call in order.
#include "recording_view.h"

#include "game/board.h"
#include "game/match.h"
#include "game/match_view.h"

namespace {

// One list serves every display function below. Entries pile up until clearViewCalls, so a test
// that compares whole sequences has to clear it first. Growth can move the entries, so a pointer
// to one does not last across display calls.
std::vector<ViewCall> calls;

void record(std::string call, const char* text = nullptr, int32_t cellBefore = -1) {
    ViewCall entry;
    entry.call = std::move(call);
    // Only the address is kept, to tell which buffer was passed. The characters behind it may have
    // changed since, so the text is to be read from `call`.
    entry.textPointer = text;
    entry.cellBefore = cellBefore;
    entry.xToMove = xToMove;
    entry.gameOver = gameOver;
    entry.scoreO = scoreO;
    entry.scoreX = scoreX;
    calls.push_back(std::move(entry));
}

std::string quoted(const char* text) {
    // Null comes out without quotes, which keeps it apart from the text "null".
    if (text == nullptr) return "null";
    std::string out = "\"";  // appended to, not "\"" + ...: GCC 12 warns falsely (-Wrestrict) at -O3
    out += text;
    out += '"';
    return out;
}

bool onBoard(int row, int column) {
    return row >= kFirstRow && row <= kLastRow && column >= kFirstColumn && column <= kLastColumn;
}

}  // namespace

const std::vector<ViewCall>& viewCalls() { return calls; }

std::vector<std::string> viewCallTexts() {
    std::vector<std::string> texts;
    texts.reserve(calls.size());
    for (const ViewCall& entry : calls) texts.push_back(entry.call);
    return texts;
}

void clearViewCalls() { calls.clear(); }

void setCellPicture(int row, int column, int32_t mark) {
    // Board is indexed column first, the call row first: setCellPicture(2, 8, 2) reads
    // Board[8][2]. onBoard is tested before the read, so a cell off the board records -1 instead
    // of indexing outside the array.
    record("setCellPicture(" + std::to_string(row) + ", " + std::to_string(column) + ", " +
               std::to_string(mark) + ")",
           nullptr, onBoard(row, column) ? Board[column][row] : -1);
}

void setTurnPicture(int32_t mark) { record("setTurnPicture(" + std::to_string(mark) + ")"); }

void setNewGameLabel(const char* text) { record("setNewGameLabel(" + quoted(text) + ")", text); }

void setScoreLabel(int32_t player, const char* text) {
    record("setScoreLabel(" + std::to_string(player) + ", " + quoted(text) + ")", text);
}

void setResultText(const char* text) { record("setResultText(" + quoted(text) + ")", text); }

void openResult() { record("openResult()"); }

void closeResult() { record("closeResult()"); }

void refreshMainFrame() { record("refreshMainFrame()"); }
