// The in-process driver: a clean start, scripted input through the toolkit, and a safe end.
#include "ui/driver.h"

#include "game/board.h"
#include "game/match.h"
#include "platform/startup/startup.h"
#include "platform/testing/testing.h"
#include "platform/toolkit/toolkit.h"
#include "support/toolkit_environment.h"
#include "ui/handles.h"

#include <gtest/gtest.h>

#include <cstdio>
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
    // Failures inside steps were reported while standard output was captured: show them.
    if (::testing::Test::HasFailure()) std::fputs(result.output.c_str(), stderr);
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

// At scale s each pixel of the picture is a block of s × s pixels, centred in the box.
bool gadgetShowsPicture(Object* gadget, Object* picture) {
    const Canvas* image = testPicture(picture);
    Canvas shown = testWindowPixels(testWindowOf(gadget));
    const int units = testWindowScale(testWindowOf(gadget));
    const int s = units / kScaleUnit;
    Rect box = scaled(testGadgetBox(gadget), units);
    if (!image || shown.pixels.empty()) return false;
    int x0 = box.x + (box.w - image->width * s) / 2;
    int y0 = box.y + (box.h - image->height * s) / 2;
    for (int y = 0; y < image->height * s; ++y)
        for (int x = 0; x < image->width * s; ++x) {
            uint32_t want = image->at(x / s, y / s);
            if ((want >> 24) < 128) continue;  // transparent: the background shows
            if (shown.at(x0 + x, y0 + y) != want) return false;
        }
    return true;
}

void AtScale::SetUp() { testSetScale(GetParam() * kScaleUnit); }
void AtScale::TearDown() { testSetScale(kScaleUnit); }

std::string scaleName(const ::testing::TestParamInfo<int>& info) {
    return "Scale" + std::to_string(info.param);
}
