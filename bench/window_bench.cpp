// A move and New Game, timed from the button's release to the changed pixels presented, counting presents.
//
// The game's windows are built and opened as the program opens them, on the display in memory
// ("headless") or, with PELLMARK_BENCH_DISPLAY=x11, on the X server $DISPLAY names, through the
// program's own back end. A release reaches the window as the program receives it: on the
// display in memory it is queued there and taken by deliverDisplayEvents(); on X11 it goes to the
// window object's deliver() as the back end's nextEvent() would hand it over, the call Wait makes.
// PELLMARK_SCALE sets the scale on either display (on X11, as the program reads it).
// The timed step is then what the event loop does for it: the main window's queue is drained
// into the match, Wait's next pass takes what else arrived and presents every window's changes,
// and on X11 the server is waited for until it has taken them (Display::sync). The press before
// the release and the set-up after it are not timed. "presents" counts the presents of the timed
// step; "presents_after" those that follow from what the display sends back afterwards.
#include "game/board.h"
#include "game/commands.h"
#include "game/match.h"
#include "game/match_view.h"
#include "platform/backend/display.h"
#include "platform/backend/scale.h"
#include "platform/backend/x11_display.h"
#include "platform/backend/x11_pixels.h"
#include "platform/testing/memory_display.h"
#include "platform/testing/testing.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/window.h"
#include "ui/dialogs.h"
#include "ui/dispose.h"
#include "ui/handles.h"
#include "ui/main_window.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Opens the toolkit, its display and the main window once for the whole benchmark program.
class Game {
public:
    static Game& get() {
        static Game game;
        return game;
    }
    const std::string& failure() const { return failure_; }
    bool onX11() const { return x11_; }

    ~Game() {
        if (!opened_) return;
        disposeAll();
        closeToolkit();
    }

private:
    Game() {
        const char* wanted = std::getenv("PELLMARK_BENCH_DISPLAY");
        x11_ = wanted && std::strcmp(wanted, "x11") == 0;
        if (wanted && *wanted && !x11_ && std::strcmp(wanted, "memory") != 0) {
            failure_ = "PELLMARK_BENCH_DISPLAY names no display: use x11 or memory";
            return;
        }
        if (x11_) {
            setDisplayOpener(openX11Display);
            if (!displayStart()) {
                failure_ = "cannot open the X display";
                return;
            }
        } else {
            testUseMemoryDisplay();
            if (std::optional<int> scale = scaleOverride()) testSetScale(*scale);
        }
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
    }

    static void resetMatch() {
        std::memset(Board, 0, sizeof Board);
        winLength = kDefaultWinLength;
        xToMove = 1;
        gameOver = 0;
    }

    std::string failure_;
    bool opened_ = false;
    bool x11_ = false;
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

// What Wait does before it sleeps, until nothing more comes back: every window's changes
// presented (and on X11 taken by the server), then whatever the display sent meanwhile (the
// exposure of a window just mapped) taken and presented in turn.
void settle() {
    do {
        presentAllWindows();
        display()->sync();
    } while (deliverDisplayEvents() > 0);
}

// Untimed, right after a timed step: the presents that what the display sent back causes. On an
// X server without a compositor, closing the result window exposes the main window beneath it,
// and the exposed area is drawn and presented again.
uint64_t settled() {
    const uint64_t before = presentCount();
    settle();
    return presentCount() - before;
}

struct Point {
    int x;
    int y;
};

// In the window's pixels, as a display reports a click.
Point centreOf(Object* gadget) {
    Rect box = scaled(testGadgetBox(gadget), testWindowScale(testWindowOf(gadget)));
    return {box.x + box.w / 2, box.y + box.h / 2};
}

// Button 1 at the point of the main window, as the back end translates it from the server.
DisplayEvent buttonEvent(DisplayEvent::Kind kind, Point at) {
    DisplayEvent event;
    event.kind = kind;
    event.window = testWindowHandle(mainWindowObject);
    event.x = at.x;
    event.y = at.y;
    event.button = 1;
    return event;
}

// The press, shown as the program shows it before it sleeps; not timed.
void press(Point at) {
    if (memoryDisplay())
        testPress(mainWindowObject, at.x, at.y);
    else
        static_cast<WindowObject*>(mainWindowObject)->deliver(buttonEvent(DisplayEvent::MouseDown, at));
    settle();
}

// The release and everything it causes, up to the pixels presented; in seconds. On the display
// in memory the release is queued and taken without the present that testRelease() adds before
// the loop has seen the release: the program presents once, after the loop's handling.
double timedRelease(Point at) {
    const Clock::time_point start = Clock::now();
    if (MemoryDisplay* memory = memoryDisplay()) {
        memory->inject(buttonEvent(DisplayEvent::MouseUp, at));
        deliverDisplayEvents();
    } else {
        static_cast<WindowObject*>(mainWindowObject)->deliver(buttonEvent(DisplayEvent::MouseUp, at));
    }
    drainMainWindow();
    deliverDisplayEvents();
    presentAllWindows();
    display()->sync();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A second client of the X server, reading back what the main window shows.
class ServerReader {
public:
    ServerReader() : c_(xcb_connect(nullptr, nullptr)) {}
    ~ServerReader() { xcb_disconnect(c_); }
    ServerReader(const ServerReader&) = delete;
    ServerReader& operator=(const ServerReader&) = delete;

    // The box of the window as the server shows it, 0xRRGGBB; empty when it cannot be read.
    Canvas read(DisplayHandle window, Rect box) {
        Canvas shown;
        if (xcb_connection_has_error(c_)) return shown;
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(box.x),
                          static_cast<int16_t>(box.y), static_cast<uint16_t>(box.w),
                          static_cast<uint16_t>(box.h), ~0u),
            nullptr);
        const size_t count = static_cast<size_t>(box.w) * static_cast<size_t>(box.h);
        if (reply && reply->depth == 24 &&
            static_cast<size_t>(xcb_get_image_data_length(reply)) == count * 4) {
            shown.resize(box.w, box.h, 0);
            std::memcpy(shown.pixels.data(), xcb_get_image_data(reply), count * 4);
            depth_ = 24;
        }
        // At depth 16 the values stay 5-6-5, rows padded to 32 bits; compared through shownValue.
        const size_t stride = (static_cast<size_t>(box.w) * 2 + 3) / 4 * 4;
        if (reply && reply->depth == 16 &&
            static_cast<size_t>(xcb_get_image_data_length(reply)) == stride * static_cast<size_t>(box.h)) {
            shown.resize(box.w, box.h, 0);
            const uint8_t* data = xcb_get_image_data(reply);
            for (int y = 0; y < box.h; ++y)
                for (int x = 0; x < box.w; ++x) {
                    uint16_t value;
                    std::memcpy(&value, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 2,
                                2);
                    shown.at(x, y) = value;
                }
            depth_ = 16;
        }
        std::free(reply);
        return shown;
    }

    // The value the server holds for a canvas pixel at the depth last read.
    uint32_t shownValue(uint32_t argb) const {
        static const X11PixelConverter rgb565(X11PixelFormat{0xf800, 0x7e0, 0x1f, 16, false, 0});
        return depth_ == 16 ? rgb565.pixel(argb) : argb & 0xffffff;
    }

private:
    xcb_connection_t* c_;
    int depth_ = 24;
};

ServerReader& serverReader() {
    static ServerReader reader;
    return reader;
}

int mainScale() { return testWindowScale(mainWindowObject); }

// The pixels of the box (in points) as the display shows them at the main window's scale,
// 0xRRGGBB (what lies above is dropped).
Canvas shownBox(Rect points) {
    const Rect box = scaled(points, mainScale());
    Canvas part;
    if (!memoryDisplay()) {
        part = serverReader().read(testWindowHandle(mainWindowObject), box);
    } else {
        const Canvas shown = testWindowPixels(mainWindowObject);
        if (shown.width < box.x + box.w || shown.height < box.y + box.h) return part;
        part.resize(box.w, box.h, 0);
        for (int y = 0; y < box.h; ++y)
            for (int x = 0; x < box.w; ++x) part.at(x, y) = shown.at(box.x + x, box.y + y);
    }
    for (uint32_t& pixel : part.pixels) pixel &= 0xffffff;
    return part;
}

// Whether the cell shows the picture, centred, wherever the picture is opaque.
bool cellShows(int row, int column, Mark mark) {
    const Canvas* picture = testPicture(pictures[mark]);
    Rect box = testGadgetBox(cells[row][column]);
    if (!picture) return false;
    Canvas shown = shownBox(box);
    if (shown.pixels.empty()) return false;
    if (mainScale() % kScaleUnit != 0) {
        // At a fractional scale the picture is resampled: its centre pixel lands unmixed on the
        // cell's centre (the tests on the display in memory check every pixel).
        const uint32_t want = picture->at(picture->width / 2, picture->height / 2);
        const uint32_t value = memoryDisplay() ? want & 0xffffff : serverReader().shownValue(want);
        return shown.at(shown.width / 2, shown.height / 2) == value;
    }
    const int s = mainScale() / kScaleUnit;
    const int x0 = (box.w - picture->width) * s / 2;
    const int y0 = (box.h - picture->height) * s / 2;
    for (int y = 0; y < picture->height * s; ++y)
        for (int x = 0; x < picture->width * s; ++x) {
            const uint32_t want = picture->at(x / s, y / s);
            const uint32_t value = memoryDisplay() ? want & 0xffffff : serverReader().shownValue(want);
            if ((want >> 24) >= 128 && shown.at(x0 + x, y0 + y) != value) return false;
        }
    return true;
}

void takeBack(int row, int column) {
    Board[column][row] = MARK_EMPTY;
    setCellPicture(row, column, MARK_EMPTY);
    settle();
}

bool failed(benchmark::State& state) {
    if (Game::get().failure().empty()) return false;
    state.SkipWithError(Game::get().failure().c_str());
    return true;
}

// One mark placed on an empty board: the cell's picture, the turn indicator and the line test.
// Every move must reach the display as one present.
void BM_Move_ReleaseToPresented(benchmark::State& state) {
    if (failed(state)) return;
    newGame();
    settle();
    constexpr int kRow = 6;
    constexpr int kColumn = 8;
    const Point cell = centreOf(cells[kRow][kColumn]);

    // Once, untimed: the display shows the mark and the changed turn indicator.
    const Mark mover = xToMove ? MARK_X : MARK_O;
    const Canvas turnBefore = shownBox(testGadgetBox(gadgets[GAD_TURN]));
    press(cell);
    timedRelease(cell);
    if (!cellShows(kRow, kColumn, mover) ||
        shownBox(testGadgetBox(gadgets[GAD_TURN])).pixels == turnBefore.pixels) {
        state.SkipWithError("a move did not show its mark and the next turn");
        return;
    }
    takeBack(kRow, kColumn);

    uint64_t presents = 0;
    uint64_t later = 0;
    for (auto _ : state) {
        press(cell);
        const uint64_t start = presentCount();
        state.SetIterationTime(timedRelease(cell));
        const uint64_t these = presentCount() - start;
        presents += these;
        if (these != 1) {
            state.SkipWithError(("a move was presented " + std::to_string(these) + " times").c_str());
            break;
        }
        later += settled();
        takeBack(kRow, kColumn);
    }
    state.counters["presents"] =
        benchmark::Counter(static_cast<double>(presents), benchmark::Counter::kAvgIterations);
    state.counters["presents_after"] =
        benchmark::Counter(static_cast<double>(later), benchmark::Counter::kAvgIterations);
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
    settle();
}

// New Game after a win (the result window closes too) or in the middle of a game; either way
// the board is cleared in one present.
void newGameBenchmark(benchmark::State& state, bool afterWin) {
    if (failed(state)) return;
    newGame();
    settle();
    const Point button = centreOf(gadgets[GAD_NEW_GAME]);
    uint64_t presents = 0;
    uint64_t later = 0;
    bool checked = false;
    for (auto _ : state) {
        fillBoard(afterWin);
        if (afterWin != (gameOver == 1) || afterWin != testWindowOpen(resultWindowObject)) {
            state.SkipWithError("the board was not set up as planned");
            break;
        }
        press(button);
        const uint64_t start = presentCount();
        state.SetIterationTime(timedRelease(button));
        const uint64_t these = presentCount() - start;
        presents += these;
        if (these != 1) {
            state.SkipWithError(("New Game was presented " + std::to_string(these) + " times").c_str());
            break;
        }
        later += settled();
        // The display's pixels are read back once, untimed: the first cell of the winning row.
        if (gameOver != 0 || testWindowOpen(resultWindowObject) ||
            (!checked && !cellShows(0, 1, MARK_EMPTY))) {
            state.SkipWithError("New Game did not clear the board and close the result window");
            break;
        }
        checked = true;
    }
    state.counters["presents"] =
        benchmark::Counter(static_cast<double>(presents), benchmark::Counter::kAvgIterations);
    state.counters["presents_after"] =
        benchmark::Counter(static_cast<double>(later), benchmark::Counter::kAvgIterations);
}

void BM_NewGame_AfterWin(benchmark::State& state) { newGameBenchmark(state, true); }
void BM_NewGame_MidGame(benchmark::State& state) { newGameBenchmark(state, false); }

BENCHMARK(BM_Move_ReleaseToPresented)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewGame_AfterWin)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewGame_MidGame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
