// The handles the windows share: pictures, gadgets, window objects, the open main window, masks.
#pragma once

#include "game/board.h"
#include "platform/toolkit/intuition.h"

#include <cstdint>

constexpr int kRows = kLastRow - kFirstRow + 1;
constexpr int kColumns = kLastColumn - kFirstColumn + 1;

// The picture table, indexed by mark: empty, O, X.
constexpr int IMG_EMPTY = 0;
constexpr int IMG_O = 1;
constexpr int IMG_X = 2;
extern Object* pictures[3];

// Slots of the gadget table.
enum GadgetSlot {
    GAD_NEW_GAME = 0,
    GAD_QUIT = 1,
    GAD_SCORE_O = 2,
    GAD_SCORE_X = 3,
    GAD_ABOUT = 4,
    GAD_RESULT_LABEL = 5,
    GAD_ABOUT_LINE1 = 6,  // the About window's lines, in slots 6 to 9
    GAD_TURN = 10,
    GAD_RESET_STATS = 11,
    GADGET_SLOTS = 12,
};
extern Object* gadgets[GADGET_SLOTS];
// The side column's gadgets, top to bottom: what it is built from and what goes with it.
inline constexpr int kSideColumnSlots[] = {GAD_NEW_GAME, GAD_SCORE_O, GAD_SCORE_X, GAD_RESET_STATS,
                                           GAD_TURN,     GAD_ABOUT,   GAD_QUIT};
// The About window's lines, in slots GAD_ABOUT_LINE1 onwards.
inline constexpr int kAboutLineCount = 4;

extern Object* rootGroup;
extern Object* boardColumn;
extern Object* sideColumn;
extern Object* rowGroups[kRows];
extern Object* cells[kRows][kColumns + 1];  // column 0 holds no button

extern Object* resultGroup;
extern Object* aboutGroup;

extern Object* mainWindowObject;
extern Object* resultWindowObject;
extern Object* aboutWindowObject;
extern Window* mainWindow;

// The signal masks of the three windows, each read after its window opens.
extern uint32_t mainSignals;
extern uint32_t resultSignals;
extern uint32_t aboutSignals;

// Sets every handle and mask back to null once the objects are gone.
void forgetHandles();

// The texts of the main window's title and the About window's first line.
inline constexpr char kProgramTitle[] = "\"Pellmark\" v1.1";
