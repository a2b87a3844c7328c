// The module-level handles of the user interface; all start null and live for the run.
#include "ui/handles.h"

#include <algorithm>
#include <iterator>

// Holds the one copy of the interface's shared state, which the window builders fill and the
// display and disposal code reads. A null handle means the object was not made or is already gone,
// and disposeUnowned relies on that to find orphans.
Object* pictures[3] = {};
Object* gadgets[GADGET_SLOTS] = {};
Object* rootGroup = nullptr;
Object* boardColumn = nullptr;
Object* sideColumn = nullptr;
Object* rowGroups[kRows] = {};
Object* cells[kRows][kColumns + 1] = {};
Object* resultGroup = nullptr;
Object* aboutGroup = nullptr;
Object* mainWindowObject = nullptr;
Object* resultWindowObject = nullptr;
Object* aboutWindowObject = nullptr;
Window* mainWindow = nullptr;
uint32_t mainSignals = 0;
uint32_t resultSignals = 0;
uint32_t aboutSignals = 0;

// Frees nothing itself, so disposeAll calls it last, when no handle is needed any more.
void forgetHandles() {
    std::fill(std::begin(pictures), std::end(pictures), nullptr);
    std::fill(std::begin(gadgets), std::end(gadgets), nullptr);
    std::fill(std::begin(rowGroups), std::end(rowGroups), nullptr);
    for (auto& row : cells) std::fill(std::begin(row), std::end(row), nullptr);
    rootGroup = boardColumn = sideColumn = resultGroup = aboutGroup = nullptr;
    mainWindowObject = resultWindowObject = aboutWindowObject = nullptr;
    mainWindow = nullptr;
    mainSignals = resultSignals = aboutSignals = 0;
}
