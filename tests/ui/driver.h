// Runs the real program entry and event loop in-process, feeding it a script of steps.
#pragma once

#include "platform/draw/canvas.h"
#include "platform/toolkit/intuition.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Step = std::function<void()>;

struct RunResult {
    int status = -1;
    std::string output;  // what the program wrote on standard output
    int stepsRun = 0;
};

// Starts the program from a clean state (board, match, handles) and runs it. Whenever the
// program would sleep, the next step runs; after the last one the main window is asked to
// close, so that every run ends.
RunResult runProgram(std::vector<Step> steps, int argc = 1, char** argv = nullptr);

// Steps that act on the running program's gadgets: a click is queued on the display whole, and
// the program takes it in its next pass.
Step click(Object** gadget);
Step clickCell(int row, int column);
Step check(std::function<void()> assertions);

// The pixels of a gadget's box in its window, and the picture it should show there.
bool gadgetShowsPicture(Object* gadget, Object* picture);

// Runs each test of a suite at the scale it is given (pixels per point) on the display in
// memory, and puts the display back at scale 1 after it.
class AtScale : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override;
    void TearDown() override;
};
// Names a scale's test "Scale2" rather than by number.
std::string scaleName(const ::testing::TestParamInfo<int>& info);
