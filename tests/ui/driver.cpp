// The in-process driver: a clean start, scripted input through the toolkit, and a safe end.
#include "ui/driver.h"

#include "game/board.h"
#include "game/match.h"
#include "platform/startup/startup.h"
#include "platform/testing/testing.h"
#include "support/toolkit_environment.h"
#include "ui/handles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

void resetGame() {
    std::memset(Board, 0, sizeof Board);
    winLength = 5;
    xToMove = 1;
    gameOver = 0;
    scoreO = 0;
    scoreX = 0;
}

}  // namespace

RunResult runProgram(std::vector<Step> steps, int argc, char** argv) {
    resetGame();
    RunResult result;
    size_t next = 0;
    int idleAfterEnd = 0;
    testSetIdleStep([&] {
        if (next < steps.size()) {
            steps[next++]();
            ++result.stepsRun;
            return;
        }
        // The script is over: end the run as the user would, by closing the main window.
        if (++idleAfterEnd > 3) {
            ADD_FAILURE() << "the program did not end after its main window was closed";
            std::abort();
        }
        testCloseRequest(mainWindowObject);
    });
    static char name[] = "pellmark";
    static char* shellArgs[] = {name, nullptr};
    ::testing::internal::CaptureStdout();
    result.status = programEntry(argc, argv ? argv : shellArgs);
    result.output = ::testing::internal::GetCapturedStdout();
    testSetIdleStep(nullptr);
    return result;
}

Step click(Object** gadget) {
    return [gadget] { testQueueClick(*gadget); };
}

Step clickCell(int row, int column) {
    return [row, column] { testQueueClick(cells[row][column]); };
}

Step check(std::function<void()> assertions) { return assertions; }

bool gadgetShowsPicture(Object* gadget, Object* picture) {
    const Canvas* image = testPicture(picture);
    Canvas shown = testWindowPixels(testWindowOf(gadget));
    Rect box = testGadgetBox(gadget);
    if (!image || shown.pixels.empty()) return false;
    int x0 = box.x + (box.w - image->width) / 2;
    int y0 = box.y + (box.h - image->height) / 2;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            uint32_t want = image->at(x, y);
            if ((want >> 24) < 128) continue;  // transparent: the background shows
            if (shown.at(x0 + x, y0 + y) != want) return false;
        }
    return true;
}
