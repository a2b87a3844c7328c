// A move and New Game, timed from the button's release to the changed pixels handed to the display.
//
// The game's windows are built and opened as the program does at start, headless unless
// SDL_VIDEODRIVER says otherwise. Each timed step is what the event loop does for a release:
// the window takes the input, the main window's queue is drained into the match, and every
// window presents its changes. The press before it and the set-up after it are not timed.
#include "game/board.h"
#include "game/commands.h"
#include "game/match.h"
#include "game/match_view.h"
#include "platform/startup.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "ui/dialogs.h"
#include "ui/handles.h"
#include "ui/main_window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Opens the toolkit and the main window once for the whole benchmark program.
class Game {
public:
    static Game& get() {
        static Game game;
        return game;
    }
    const std::string& failure() const { return failure_; }

    ~Game() {
        if (!opened_) return;
        disposeAll();
        closeToolkit();
    }

private:
    Game() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!openToolkit(&failure_)) return;
        opened_ = true;
        resetMatch();
        buildMainWindow();
        buildResultAndAboutWindows();
        mainWindow = reinterpret_cast<Window*>(IDoMethod(mainWindowObject, WM_OPEN));
        if (!mainWindow) {
            failure_ = "the main window did not open";
            return;
        }
        GetAttr(WINDOW_SigMask, mainWindowObject, &mainSignals);
        presentAllWindows();
    }

    static void resetMatch() {
        std::memset(Board, 0, sizeof Board);
        winLength = kDefaultWinLength;
        xToMove = 1;
        gameOver = 0;
    }

    std::string failure_;
    bool opened_ = false;
};

// What the event loop does with the main window's queue.
void drainMainWindow() {
    uint16_t code = 0;
    while (uint32_t result = static_cast<uint32_t>(IDoMethod(mainWindowObject, WM_HANDLEINPUT, &code))) {
        if ((result & WMHI_CLASSMASK) != WMHI_GADGETUP) continue;
        const auto id = static_cast<uint16_t>(result & WMHI_GADGETMASK);
        pressCell(id);
        if (id == CMD_NEW_GAME) newGame();
    }
}

struct Point {
    int x;
    int y;
};

Point centreOf(Object* gadget) {
    Rect box = testGadgetBox(gadget);
    return {box.x + box.w / 2, box.y + box.h / 2};
}

// The press, shown as the program shows it before it sleeps; not timed.
void press(Point at) {
    testPress(mainWindowObject, at.x, at.y);
    presentAllWindows();
}

// The release and everything it causes, up to the pixels handed to the display; in seconds.
double timedRelease(Point at) {
    const Clock::time_point start = Clock::now();
    testRelease(mainWindowObject, at.x, at.y);
    drainMainWindow();
    presentAllWindows();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The pixels of the box as the display shows them.
Canvas shownBox(Rect box) {
    Canvas shown = testWindowPixels(mainWindowObject);
    Canvas part;
    part.resize(box.w, box.h, 0);
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x) part.at(x, y) = shown.at(box.x + x, box.y + y);
    return part;
}

// Whether the cell shows the picture, centred, wherever the picture is opaque.
bool cellShows(int row, int column, Mark mark) {
    const Canvas* picture = testPicture(pictures[mark]);
    Rect box = testGadgetBox(cells[row][column]);
    if (!picture) return false;
    Canvas shown = shownBox(box);
    const int x0 = (box.w - picture->width) / 2;
    const int y0 = (box.h - picture->height) / 2;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x)
            if ((picture->at(x, y) >> 24) >= 128 && shown.at(x0 + x, y0 + y) != picture->at(x, y)) return false;
    return true;
}

void takeBack(int row, int column) {
    Board[column][row] = MARK_EMPTY;
    setCellPicture(row, column, MARK_EMPTY);
    presentAllWindows();
}

// One mark placed on an empty board: the cell's picture, the turn indicator and the line test.
void BM_Move_ReleaseToPresented(benchmark::State& state) {
    if (!Game::get().failure().empty()) {
        state.SkipWithError(Game::get().failure().c_str());
        return;
    }
    newGame();
    presentAllWindows();
    constexpr int kRow = 6;
    constexpr int kColumn = 8;
    const Point cell = centreOf(cells[kRow][kColumn]);

    // Once, untimed: the move shows the mark and changes the turn indicator, in one update.
    const Mark mover = xToMove ? MARK_X : MARK_O;
    const Canvas turnBefore = shownBox(testGadgetBox(gadgets[GAD_TURN]));
    press(cell);
    const uint64_t before = presentCount();
    timedRelease(cell);
    if (presentCount() - before != 1 || !cellShows(kRow, kColumn, mover) ||
        shownBox(testGadgetBox(gadgets[GAD_TURN])).pixels == turnBefore.pixels) {
        state.SkipWithError("a move did not show its mark and the next turn in one update");
        return;
    }
    takeBack(kRow, kColumn);

    uint64_t presents = 0;
    for (auto _ : state) {
        press(cell);
        const uint64_t start = presentCount();
        state.SetIterationTime(timedRelease(cell));
        presents += presentCount() - start;
        takeBack(kRow, kColumn);
    }
    state.counters["presents"] = benchmark::Counter(static_cast<double>(presents), benchmark::Counter::kAvgIterations);
}

// Marks for the board before New Game: X's row of five (O answering on the next row), or 40
// marks with no line, row after row from the top.
void fillBoard(bool toWin) {
    if (toWin) {
        for (int column = 1; column <= 5; ++column) {
            pressCell(static_cast<uint16_t>(cellIdOf(0, column)));
            if (column < 5) pressCell(static_cast<uint16_t>(cellIdOf(1, column)));
        }
    } else {
        for (uint16_t id = 0; id < 40; ++id) pressCell(id);
    }
    presentAllWindows();
}

// New Game after a win (the result window closes too) or in the middle of a game.
void newGameBenchmark(benchmark::State& state, bool afterWin) {
    if (!Game::get().failure().empty()) {
        state.SkipWithError(Game::get().failure().c_str());
        return;
    }
    newGame();
    presentAllWindows();
    const Point button = centreOf(gadgets[GAD_NEW_GAME]);
    uint64_t presents = 0;
    for (auto _ : state) {
        fillBoard(afterWin);
        if (afterWin != (gameOver == 1)) {
            state.SkipWithError("the board was not set up as planned");
            return;
        }
        press(button);
        const uint64_t start = presentCount();
        state.SetIterationTime(timedRelease(button));
        presents += presentCount() - start;
        if (gameOver != 0 || !cellShows(0, 1, MARK_EMPTY) || testWindowOpen(resultWindowObject)) {
            state.SkipWithError("New Game did not clear the board and close the result window");
            return;
        }
    }
    state.counters["presents"] = benchmark::Counter(static_cast<double>(presents), benchmark::Counter::kAvgIterations);
}

void BM_NewGame_AfterWin(benchmark::State& state) { newGameBenchmark(state, true); }
void BM_NewGame_MidGame(benchmark::State& state) { newGameBenchmark(state, false); }

BENCHMARK(BM_Move_ReleaseToPresented)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewGame_AfterWin)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewGame_MidGame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
