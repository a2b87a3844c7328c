// Random play: a long seeded stream of presses, moves, releases, keys, breaks and close requests
// against the real event loop, with the board, labels, turn and windows checked after each event.
#include "ui/driver.h"

#include "game/board.h"
#include "game/match.h"
#include "platform/testing/testing.h"
#include "ui/handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr long kDefaultEvents = 100000;
constexpr long kPixelCheckEvery = 1000;

// Every run plays the same stream, so that a test run's outcome is the code's alone.
// PELLMARK_SEED=N plays another one; PELLMARK_SEED=random a new one each time, for soak runs.
constexpr uint64_t kFixedSeed = 20261215;

uint64_t chooseSeed() {
    const char* text = std::getenv("PELLMARK_SEED");
    if (!text || !*text) return kFixedSeed;
    if (std::string_view(text) != "random") return std::strtoull(text, nullptr, 0);
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) | device();
}

// PELLMARK_EVENTS makes a longer (or shorter) run for a soak test by hand.
long chooseEventCount() {
    if (const char* text = std::getenv("PELLMARK_EVENTS"); text && *text)
        return std::strtol(text, nullptr, 10);
    return kDefaultEvents;
}

enum WindowIndex { MAIN = 0, RESULT = 1, ABOUT = 2 };

Object* windowObject(int index) {
    switch (index) {
    case MAIN: return mainWindowObject;
    case RESULT: return resultWindowObject;
    default: return aboutWindowObject;
    }
}

struct Event {
    enum Kind { Press, Move, Release, Key, Close, Break } kind = Move;
    int window = MAIN;
    int x = 0;
    int y = 0;
    int button = 1;
    uint32_t key = 0;

    std::string describe() const {
        static const char* const kinds[] = {"press", "move", "release", "key", "close", "break"};
        static const char* const windows[] = {"main", "result", "about"};
        std::ostringstream out;
        out << kinds[kind] << '(' << windows[window];
        if (kind == Press || kind == Move || kind == Release) out << ' ' << x << ',' << y;
        if (kind == Press || kind == Release) out << " button " << button;
        if (kind == Key) out << " code " << key;
        out << ')';
        return out.str();
    }
};

// What the game must show, worked out from the input alone.
struct Model {
    int32_t board[kRows][kColumns + 1] = {};  // [row][column], marks as the game stores them
    bool xToMove = true;
    bool gameOver = false;
    int32_t scoreO = 0;
    int32_t scoreX = 0;
    bool scoreOTouched = false;  // O's label is rewritten, with a small p, from the first win or reset
    bool restartLabel = false;
    bool resultOpen = false;
    bool aboutOpen = false;
    int32_t lastWinner = MARK_EMPTY;
    Object* pressed = nullptr;  // the main window's gadget under a held left button
    bool pressedInside = false;
};

struct Coverage {
    long events = 0;
    long bursts = 0;  // steps that injected several events for one pass of the loop
    long winsO = 0;
    long winsX = 0;
    long marks = 0;
    long takenOrFrozenPresses = 0;
    long cancelledClicks = 0;
    long newGames = 0;
    long newGamesAfterWin = 0;
    long resets = 0;
    long aboutOpenings = 0;
    long aboutClosings = 0;
    long resultClosings = 0;
    long closedWindowEvents = 0;
    long breaks = 0;
    long keys = 0;
    long pixelChecks = 0;
};

// Five or more of `mark` through (row, column) along any of the four directions.
bool completesLine(const Model& model, int row, int column, int32_t mark) {
    static const int directions[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
    for (const auto& d : directions) {
        int run = 1;
        for (int sign : {1, -1}) {
            int r = row + sign * d[0];
            int c = column + sign * d[1];
            while (r >= 0 && r < kRows && c >= 1 && c <= kColumns && model.board[r][c] == mark) {
                ++run;
                r += sign * d[0];
                c += sign * d[1];
            }
        }
        if (run >= 5) return true;
    }
    return false;
}

class RandomPlay {
public:
    RandomPlay(uint64_t seed, long events) : seed_(seed), events_(events), random_(seed) {}

    // One step of the script: check what the last events did, then inject the next one or, now
    // and then, a burst of several that the program then takes from its queues in one pass.
    void step() {
        ++steps_;
        if (failed_) return;
        if (!started_ && !start()) return;
        if (std::string problem = mismatch(); !problem.empty()) return fail(problem);
        if (injected_ >= nextPixelCheck_) {
            nextPixelCheck_ += kPixelCheckEvery;
            if (std::string problem = pixelMismatch(); !problem.empty()) return fail(problem);
        }
        if (!finishing_ && injected_ >= events_ && pending_.empty()) planFinish();
        if (finishing_) {
            if (!pending_.empty()) {
                inject(pending_.front());
                pending_.pop_front();
            }
            return;  // once the finish is injected the program should be gone
        }
        int burst = chance(0.1) ? between(2, 6) : 1;
        if (burst > 1) ++coverage_.bursts;
        for (; burst > 0; --burst) {
            if (pending_.empty()) {
                if (injected_ >= events_) break;
                plan();
            }
            inject(pending_.front());
            pending_.pop_front();
        }
        drainQueued();
    }

    // Steps for every event, the last action's overrun and the finish, and more that must never run.
    long stepsWanted() const { return events_ + 16; }
    // The finish's events go one per step, and the last of them ends the loop.
    long stepsExpected() const { return finishStep_ + finishLength_ - 1; }
    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }
    bool endedByQuit() const { return endByQuit_; }
    const Coverage& coverage() const { return coverage_; }

private:
    bool start() {
        started_ = true;
        endByQuit_ = chance(0.5);
        finishLength_ = endByQuit_ ? 3 : 2;
        for (int row = 0; row < kRows; ++row)
            for (int column = 1; column <= kColumns; ++column) pressable_.push_back(cells[row][column]);
        for (int slot : {GAD_NEW_GAME, GAD_RESET_STATS, GAD_ABOUT, GAD_QUIT})
            pressable_.push_back(gadgets[slot]);
        for (Object* picture : pictures)
            if (!picture || !testPicture(picture)) {
                fail("a cell picture did not load");
                return false;
            }
        return true;
    }

    void fail(const std::string& problem) {
        failed_ = true;
        std::ostringstream out;
        out << problem << "\n  after event " << injected_ << " of the run with PELLMARK_SEED=" << seed_
            << "\n  last events:";
        for (const std::string& e : recent_) out << ' ' << e;
        // Reported after the run: while it runs, standard output (where failures go) is captured.
        failure_ = out.str();
    }

    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // The window's size as laid out; a dialog never opened yet has no layout, so guess one.
    Rect windowArea(int index) const {
        Object* group = index == MAIN ? rootGroup : index == RESULT ? resultGroup : aboutGroup;
        Rect area = testGadgetBox(group);
        if (area.empty()) area = {0, 0, 360, 120};
        return area;
    }

    // Anywhere in the window, a little beyond its edges included; rarely very far off.
    void pointIn(const Rect& area, int& x, int& y) {
        if (chance(0.01)) {
            x = chance(0.5) ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
            y = between(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            return;
        }
        x = between(area.x - 8, area.x + area.w + 7);
        y = between(area.y - 8, area.y + area.h + 7);
    }

    void pointInBox(const Rect& box, int& x, int& y) {
        x = between(box.x, box.x + std::max(box.w, 1) - 1);
        y = between(box.y, box.y + std::max(box.h, 1) - 1);
    }

    int randomButton() {
        if (chance(0.9)) return 1;
        return chance(0.5) ? 2 : 3;
    }

    // Often the empty cell that extends a line of the side to move, so that games are won
    // within tens of moves; else mostly any empty cell; sometimes any cell at all.
    Object* randomCell() {
        if (chance(0.5)) {
            if (Object* cell = extendingCell()) return cell;
        }
        if (chance(0.7)) {
            std::vector<Object*> empty;
            for (int row = 0; row < kRows; ++row)
                for (int column = 1; column <= kColumns; ++column)
                    if (model_.board[row][column] == MARK_EMPTY) empty.push_back(cells[row][column]);
            if (!empty.empty())
                return empty[static_cast<size_t>(between(0, static_cast<int>(empty.size()) - 1))];
        }
        return cells[between(0, kRows - 1)][between(1, kColumns)];
    }

    // From a random mark of the side to move, along a random direction, the first cell past
    // its run of marks, when that cell is empty.
    Object* extendingCell() {
        static const int directions[8][2] = {{0, 1},  {1, 0},  {1, 1},   {1, -1},
                                             {0, -1}, {-1, 0}, {-1, -1}, {-1, 1}};
        const int32_t mover = model_.xToMove ? MARK_X : MARK_O;
        std::vector<std::pair<int, int>> own;
        for (int row = 0; row < kRows; ++row)
            for (int column = 1; column <= kColumns; ++column)
                if (model_.board[row][column] == mover) own.emplace_back(row, column);
        if (own.empty()) return nullptr;
        auto [row, column] = own[static_cast<size_t>(between(0, static_cast<int>(own.size()) - 1))];
        const auto& d = directions[between(0, 7)];
        while (row >= 0 && row < kRows && column >= 1 && column <= kColumns &&
               model_.board[row][column] == mover) {
            row += d[0];
            column += d[1];
        }
        if (row < 0 || row >= kRows || column < 1 || column > kColumns) return nullptr;
        return model_.board[row][column] == MARK_EMPTY ? cells[row][column] : nullptr;
    }

    Object* randomCommand() {
        // New Game in the middle of a game is rare: it throws the game away before anyone wins.
        int pick = between(0, 99);
        if (pick < 5) return gadgets[GAD_NEW_GAME];
        if (pick < 40) return gadgets[GAD_RESET_STATS];
        if (pick < 80) return gadgets[GAD_ABOUT];
        return gadgets[GAD_QUIT];  // its release is moved off the button: the run goes on
    }

    // A press on a gadget, a few moves in or out of it, and a release.
    void planClick(Object* target) {
        Rect box = testGadgetBox(target);
        Rect area = windowArea(MAIN);
        Event press{Event::Press, MAIN};
        pointInBox(box, press.x, press.y);
        press.button = randomButton();
        pending_.push_back(press);
        bool inside = true;
        for (int moves = chance(0.4) ? between(1, 3) : 0; moves > 0; --moves) {
            Event move{Event::Move, MAIN};
            inside = chance(0.75);
            if (inside)
                pointInBox(box, move.x, move.y);
            else
                pointIn(area, move.x, move.y);
            pending_.push_back(move);
        }
        Event release{Event::Release, MAIN};
        release.button = chance(0.95) ? press.button : randomButton();
        if (chance(inside ? 0.92 : 0.5))
            pointInBox(box, release.x, release.y);
        else
            pointIn(area, release.x, release.y);
        pending_.push_back(release);
    }

    void planLoneEvent() {
        Event event;
        event.window = between(0, 2);
        Rect area = windowArea(event.window);
        int pick = between(0, 99);
        if (pick < 35) {
            event.kind = Event::Move;
            pointIn(area, event.x, event.y);
        } else if (pick < 50) {
            event.kind = Event::Press;
            pointIn(area, event.x, event.y);
            event.button = randomButton();
        } else if (pick < 65) {
            event.kind = Event::Release;
            pointIn(area, event.x, event.y);
            event.button = randomButton();
        } else if (pick < 75) {
            event.kind = Event::Key;
            event.key = static_cast<uint32_t>(between(0, 0x1ff));
        } else if (pick < 83) {
            event.kind = Event::Break;
        } else {
            event.kind = Event::Close;
            event.window = chance(0.5) ? RESULT : ABOUT;  // the main window's close ends the run
        }
        pending_.push_back(event);
    }

    void plan() {
        if (model_.gameOver) {
            // After a win: sooner or later a New Game, sometimes the result window's close first.
            if (chance(0.2)) return planClick(gadgets[GAD_NEW_GAME]);
            if (model_.resultOpen && chance(0.1)) return pending_.push_back(Event{Event::Close, RESULT});
        }
        int pick = between(0, 99);
        if (pick < 62)
            planClick(randomCell());
        else if (pick < 66)
            planClick(randomCommand());
        else if (pick < 78) {
            // A click anywhere in any window, open or closed.
            int index = between(0, 2);
            Rect area = windowArea(index);
            Event press{Event::Press, index};
            pointIn(area, press.x, press.y);
            press.button = randomButton();
            Event release = press;
            release.kind = Event::Release;
            if (chance(0.3)) pointIn(area, release.x, release.y);
            pending_.push_back(press);
            pending_.push_back(release);
        } else {
            planLoneEvent();
        }
    }

    // Lets go of any held press, then ends the run by Quit or by the main window's close gadget.
    void planFinish() {
        finishing_ = true;
        finishStep_ = steps_;
        pending_.push_back(Event{Event::Release, MAIN, -1, -1, 1});
        if (endByQuit_) {
            Rect box = testGadgetBox(gadgets[GAD_QUIT]);
            Event press{Event::Press, MAIN, box.x + box.w / 2, box.y + box.h / 2, 1};
            Event release = press;
            release.kind = Event::Release;
            pending_.push_back(press);
            pending_.push_back(release);
        } else {
            pending_.push_back(Event{Event::Close, MAIN});
        }
    }

    Object* pressableAt(int x, int y) const {
        for (Object* gadget : pressable_)
            if (testGadgetBox(gadget).contains(x, y)) return gadget;
        return nullptr;
    }

    void inject(Event event) {
        Object* target = windowObject(event.window);
        const bool open = testWindowOpen(target);
        if (!open) ++coverage_.closedWindowEvents;
        // A release on Quit would end the run early: it lands beside the button instead.
        if (event.kind == Event::Release && event.window == MAIN && event.button == 1 &&
            model_.pressed == gadgets[GAD_QUIT] && !finishing_ &&
            testGadgetBox(gadgets[GAD_QUIT]).contains(event.x, event.y))
            event.x = event.y = -1;

        recent_.push_back(event.describe());
        if (recent_.size() > 8) recent_.pop_front();
        ++injected_;
        if (!finishing_) ++coverage_.events;

        switch (event.kind) {
        case Event::Press:
            testPress(target, event.x, event.y, event.button);
            // A new left press ends one whose release never came, without a report.
            if (open && event.window == MAIN && event.button == 1) {
                model_.pressed = pressableAt(event.x, event.y);
                model_.pressedInside = model_.pressed != nullptr;
            }
            break;
        case Event::Move:
            testMove(target, event.x, event.y);
            if (open && event.window == MAIN && model_.pressed)
                model_.pressedInside = testGadgetBox(model_.pressed).contains(event.x, event.y);
            break;
        case Event::Release:
            testRelease(target, event.x, event.y, event.button);
            if (open && event.window == MAIN && event.button == 1 && model_.pressed) {
                Object* gadget = model_.pressed;
                model_.pressed = nullptr;
                model_.pressedInside = false;
                if (testGadgetBox(gadget).contains(event.x, event.y))
                    released_.push_back(gadget);
                else
                    ++coverage_.cancelledClicks;
            }
            break;
        case Event::Key:
            testKey(target, event.key);
            ++coverage_.keys;
            break;
        case Event::Close:
            testCloseRequest(target);
            // Only an open window takes the request; it acts when its queue is drained.
            if (open && event.window == RESULT) closeResultQueued_ = true;
            if (open && event.window == ABOUT) closeAboutQueued_ = true;
            break;
        case Event::Break:
            testBreak();
            ++coverage_.breaks;
            break;
        }
    }

    // What the events of one step lead to once the program drains its windows in one pass:
    // the About window first, then the result window, then the main window's releases in order.
    void drainQueued() {
        if (closeAboutQueued_ && model_.aboutOpen) {
            model_.aboutOpen = false;
            ++coverage_.aboutClosings;
        }
        if (closeResultQueued_ && model_.resultOpen) {
            model_.resultOpen = false;
            ++coverage_.resultClosings;
        }
        closeAboutQueued_ = closeResultQueued_ = false;
        for (Object* gadget : released_) activate(gadget);
        released_.clear();
    }

    // A reported release of a gadget of the main window, as the game must answer it.
    void activate(Object* gadget) {
        for (int row = 0; row < kRows; ++row)
            for (int column = 1; column <= kColumns; ++column)
                if (cells[row][column] == gadget) return pressCellAt(row, column);
        if (gadget == gadgets[GAD_NEW_GAME]) {
            ++coverage_.newGames;
            if (model_.gameOver) ++coverage_.newGamesAfterWin;
            model_.gameOver = false;
            model_.restartLabel = true;
            for (auto& row : model_.board)
                for (int32_t& cell : row) cell = MARK_EMPTY;
            model_.resultOpen = false;
        } else if (gadget == gadgets[GAD_RESET_STATS]) {
            ++coverage_.resets;
            model_.scoreO = model_.scoreX = 0;
            model_.scoreOTouched = true;
        } else if (gadget == gadgets[GAD_ABOUT]) {
            ++coverage_.aboutOpenings;
            model_.aboutOpen = true;
        }
        // Quit is released only in the finish, which ends the run.
    }

    void pressCellAt(int row, int column) {
        if (model_.gameOver || model_.board[row][column] != MARK_EMPTY) {
            ++coverage_.takenOrFrozenPresses;
            return;
        }
        const int32_t mover = model_.xToMove ? MARK_X : MARK_O;
        model_.board[row][column] = mover;
        model_.xToMove = !model_.xToMove;
        ++coverage_.marks;
        if (!completesLine(model_, row, column, mover)) return;
        model_.gameOver = true;
        model_.lastWinner = mover;
        if (mover == MARK_O) {
            ++model_.scoreO;
            model_.scoreOTouched = true;
            ++coverage_.winsO;
        } else {
            ++model_.scoreX;
            ++coverage_.winsX;
        }
        model_.restartLabel = false;
        model_.resultOpen = true;
    }

    // The first difference between what the program holds or shows and the model; empty if none.
    std::string mismatch() const {
        const bool held = model_.pressed && model_.pressedInside;
        for (int row = 0; row < kRows; ++row)
            for (int column = 1; column <= kColumns; ++column) {
                const int32_t mark = model_.board[row][column];
                if (Board[column][row] != mark)
                    return at("Board", row, column) + " holds " + std::to_string(Board[column][row]) +
                           ", expected " + std::to_string(mark);
                if (testGadgetImage(cells[row][column]) != pictures[mark])
                    return at("cell", row, column) + " does not show the picture of mark " +
                           std::to_string(mark);
                if (testGadgetPressed(cells[row][column]) != (held && model_.pressed == cells[row][column]))
                    return at("cell", row, column) + " is drawn pressed wrongly";
            }
        for (int row = 0; row < kBoardRowSlots; ++row)
            if (Board[0][row] != 0) return "column 0 of the board was written";
        for (int column = 0; column < kBoardColumnSlots; ++column)
            if (Board[column][kBoardRowSlots - 1] != 0) return "row slot 13 of the board was written";

        if (xToMove != (model_.xToMove ? 1 : 0)) return "xToMove is " + std::to_string(xToMove);
        if (testGadgetImage(gadgets[GAD_TURN]) != pictures[model_.xToMove ? MARK_X : MARK_O])
            return "the turn indicator does not show the side to move";
        if (gameOver != (model_.gameOver ? 1 : 0)) return "gameOver is " + std::to_string(gameOver);
        if (scoreO != model_.scoreO || scoreX != model_.scoreX)
            return "scores are O " + std::to_string(scoreO) + ", X " + std::to_string(scoreX) +
                   "; expected O " + std::to_string(model_.scoreO) + ", X " + std::to_string(model_.scoreX);

        const std::string wantO =
            (model_.scoreOTouched ? "player O: " : "Player O: ") + std::to_string(model_.scoreO);
        const std::string wantX = "Player X: " + std::to_string(model_.scoreX);
        if (testGadgetText(gadgets[GAD_SCORE_O]) != wantO)
            return "O's score label reads \"" + testGadgetText(gadgets[GAD_SCORE_O]) + "\", expected \"" +
                   wantO + "\"";
        if (testGadgetText(gadgets[GAD_SCORE_X]) != wantX)
            return "X's score label reads \"" + testGadgetText(gadgets[GAD_SCORE_X]) + "\", expected \"" +
                   wantX + "\"";
        const std::string wantNewGame = model_.restartLabel ? "Restart Game" : "New Game";
        if (testGadgetText(gadgets[GAD_NEW_GAME]) != wantNewGame)
            return "the New Game button reads \"" + testGadgetText(gadgets[GAD_NEW_GAME]) + "\"";
        for (int slot : {GAD_NEW_GAME, GAD_RESET_STATS, GAD_ABOUT, GAD_QUIT})
            if (testGadgetPressed(gadgets[slot]) != (held && model_.pressed == gadgets[slot]))
                return "the button \"" + testGadgetText(gadgets[slot]) + "\" is drawn pressed wrongly";

        if (!testWindowOpen(mainWindowObject)) return "the main window closed";
        if (testWindowOpen(resultWindowObject) != model_.resultOpen)
            return model_.resultOpen ? "the result window is closed" : "the result window is open";
        if (model_.resultOpen) {
            const std::string want = model_.lastWinner == MARK_O ? "Player O Wins!" : "Player X Wins!";
            if (testGadgetText(gadgets[GAD_RESULT_LABEL]) != want)
                return "the result window says \"" + testGadgetText(gadgets[GAD_RESULT_LABEL]) + "\"";
            if (testChildren(resultGroup).size() != 1) return "the result window holds more than one label";
        }
        if (testWindowOpen(aboutWindowObject) != model_.aboutOpen)
            return model_.aboutOpen ? "the About window is closed" : "the About window is open";
        return {};
    }

    static std::string at(const char* what, int row, int column) {
        return std::string(what) + " at row " + std::to_string(row) + ", column " + std::to_string(column);
    }

    // Every cell's box in the main window's pixels shows the picture of its mark.
    std::string pixelMismatch() {
        ++coverage_.pixelChecks;
        Canvas shown = testWindowPixels(mainWindowObject);
        if (shown.pixels.empty()) return "the main window's pixels cannot be read";
        for (int row = 0; row < kRows; ++row)
            for (int column = 1; column <= kColumns; ++column) {
                Object* cell = cells[row][column];
                if (model_.pressed == cell && model_.pressedInside) continue;  // drawn sunk
                const int32_t mark = model_.board[row][column];
                const Canvas* image = testPicture(pictures[mark]);
                Rect box = testGadgetBox(cell);
                int x0 = box.x + (box.w - image->width) / 2;
                int y0 = box.y + (box.h - image->height) / 2;
                if (x0 < 0 || y0 < 0 || x0 + image->width > shown.width || y0 + image->height > shown.height)
                    return at("cell", row, column) + " lies outside the window";
                for (int y = 0; y < image->height; ++y)
                    for (int x = 0; x < image->width; ++x) {
                        uint32_t want = image->at(x, y);
                        if ((want >> 24) < 128) continue;  // transparent: the background shows
                        if (shown.at(x0 + x, y0 + y) != want)
                            return at("the pixels of the cell", row, column) + " do not show mark " +
                                   std::to_string(mark);
                    }
            }
        return {};
    }

    const uint64_t seed_;
    const long events_;
    std::mt19937_64 random_;
    bool started_ = false;
    bool failed_ = false;
    bool finishing_ = false;
    bool endByQuit_ = true;
    long finishLength_ = 3;
    long finishStep_ = 0;
    long steps_ = 0;
    long injected_ = 0;
    long nextPixelCheck_ = kPixelCheckEvery;
    std::string failure_;
    std::vector<Object*> pressable_;
    std::vector<Object*> released_;  // releases reported in this step, in order
    bool closeAboutQueued_ = false;
    bool closeResultQueued_ = false;
    std::deque<Event> pending_;
    std::deque<std::string> recent_;
    Model model_;
    Coverage coverage_;
};

TEST(RandomPlay, EveryEventLeavesBoardLabelsTurnAndWindowsConsistent) {
    const uint64_t seed = chooseSeed();
    const long events = chooseEventCount();
    std::printf("random play: seed %llu (PELLMARK_SEED=%llu repeats it), %ld events\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed), events);
    std::fflush(stdout);
    RecordProperty("seed", std::to_string(seed));

    RandomPlay play(seed, events);
    std::vector<Step> steps(static_cast<size_t>(play.stepsWanted()), [&play] { play.step(); });
    const auto started = std::chrono::steady_clock::now();
    RunResult run = runProgram(std::move(steps));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const Coverage& c = play.coverage();
    std::printf(
        "random play: %ld events (%ld bursts) in %.1f s; wins X %ld, O %ld; marks %ld; presses on taken "
        "cells or a "
        "won board %ld; clicks let go elsewhere %ld; new games %ld (%ld after a win); resets %ld; "
        "About opened %ld, closed %ld; result windows closed %ld; events to closed windows %ld; "
        "breaks %ld; keys %ld; pixel checks %ld; ended by %s\n",
        c.events, c.bursts, seconds, c.winsX, c.winsO, c.marks, c.takenOrFrozenPresses, c.cancelledClicks,
        c.newGames, c.newGamesAfterWin, c.resets, c.aboutOpenings, c.aboutClosings, c.resultClosings,
        c.closedWindowEvents, c.breaks, c.keys, c.pixelChecks,
        play.endedByQuit() ? "Quit" : "the close gadget");
    if (play.failed()) {
        ADD_FAILURE() << play.failure();
        return;
    }
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    // The finish ended the loop itself, neither earlier nor later: the driver never had to close
    // the window.
    EXPECT_EQ(run.stepsRun, play.stepsExpected())
        << "the program ended after " << run.stepsRun << " events instead of with the finish; seed " << seed;
    if (events >= kDefaultEvents) {
        // The stream must keep reaching every state, or the checks above prove little.
        EXPECT_GE(c.winsX + c.winsO, 100) << "seed " << seed;
        for (long count : {c.winsX, c.winsO, c.newGamesAfterWin, c.resets, c.aboutOpenings, c.aboutClosings,
                           c.resultClosings, c.closedWindowEvents, c.pixelChecks})
            EXPECT_GT(count, 0) << "seed " << seed;
    }
}

}  // namespace
