// Building the main window's tree, and its display operations.
#include "ui/main_window.h"

#include "config/settings.h"
#include "game/commands.h"
#include "game/match_view.h"
#include "ui/handles.h"

#include <cstdio>

namespace {

// "progdir:", the longest graphics folder, "/0.gif" and the terminating zero.
char pathBuffer[8 + kGraphicsDirSize - 1 + 6 + 1];
// What each picture shows, in words, for screen readers: a cell's name ends with it.
constexpr const char* kPictureNames[3] = {"empty", "O", "X"};
// "Row 13, column 15" and the terminating zero.
char cellNameBuffer[32];

// Writes "Row R, column C" into cellNameBuffer. Plain digits rather than printf: a start makes
// one for each of the 195 cells, and in the page printf's machinery is then compiled again,
// optimised, while the first board is being drawn.
void nameCell(int row, int column) {
    static_assert(kRows < 100 && kColumns < 100, "two digits at most");
    char* out = cellNameBuffer;
    auto text = [&](const char* part) {
        while (*part) *out++ = *part++;
    };
    auto number = [&](int n) {
        if (n >= 10) *out++ = static_cast<char>('0' + n / 10);
        *out++ = static_cast<char>('0' + n % 10);
    };
    text("Row ");
    number(row);
    text(", column ");
    number(column);
    *out = '\0';
}

void loadPictures() {
    Screen* screen = LockPubScreen(nullptr);
    for (int k = 0; k < 3; ++k) {
        std::snprintf(pathBuffer, sizeof pathBuffer, "progdir:%s/%d.gif", graphicsDir, k);
        pictures[k] = NewObject(BITMAP_GetClass(), nullptr,
                                {{BITMAP_SourceFile, pathBuffer},
                                 {BITMAP_Screen, screen},
                                 {BITMAP_SpokenName, kPictureNames[k]}});
    }
    if (screen) UnlockPubScreen(nullptr, screen);
}

// The board's groups report releases; the root group asks for nothing.
Object* newGroup(uint32_t spaceOuter, uint32_t orientation) {
    return NewObject(LAYOUT_GetClass(), nullptr,
                     {{LAYOUT_SpaceOuter, spaceOuter},
                      {LAYOUT_HorizAlignment, LALIGN_LEFT},
                      {LAYOUT_Orientation, orientation},
                      {GA_RelVerify, 1}});
}

Object* newRootGroup() {
    return NewObject(LAYOUT_GetClass(), nullptr,
                     {{LAYOUT_SpaceOuter, 1},
                      {LAYOUT_HorizAlignment, LALIGN_LEFT},
                      {LAYOUT_Orientation, LAYOUT_ORIENT_HORIZ}});
}

void addChild(Object* group, Object* child) { SetAttrs(group, {{LAYOUT_AddChild, child}}); }

void buildRow(int row) {
    rowGroups[row] = newGroup(0, LAYOUT_ORIENT_HORIZ);
    if (!rowGroups[row]) return;  // the row is left out; the others keep their ids
    uint32_t nextId = static_cast<uint32_t>(row) * kColumns;
    for (int column = 1; column <= kColumns; ++column) {
        Object* cell = NewObject(nullptr, "button.gadget",
                                 {{GA_Disabled, 0},
                                  {GA_ReadOnly, 0},
                                  {BUTTON_PushButton, 0},
                                  {BUTTON_BevelStyle, BVS_NONE},
                                  {BUTTON_Transparent, 1},
                                  {GA_Image, pictures[IMG_EMPTY]}});
        cells[row][column] = cell;
        addChild(rowGroups[row], cell);
        // A screen reader names the cell by what its picture shows, and says where it is.
        nameCell(row + 1, column);
        SetAttrs(cell, {{GA_ID, nextId}, {GA_RelVerify, 1}, {GA_SpokenText, cellNameBuffer}});
        ++nextId;
    }
    addChild(boardColumn, rowGroups[row]);
}

Object* newCommandButton(const char* text, uint16_t id) {
    return NewObject(
        nullptr, "button.gadget",
        {{GA_Text, text}, {GA_ID, id}, {GA_ReadOnly, 0}, {GA_Disabled, 0}, {CHILD_WeightedHeight, 0}});
}

Object* newScoreLabel(const char* text) {
    return NewObject(nullptr, "button.gadget", {{GA_Text, text}, {GA_ReadOnly, 1}});
}

void buildSideColumn() {
    gadgets[GAD_NEW_GAME] = newCommandButton("New Game", CMD_NEW_GAME);
    gadgets[GAD_SCORE_O] = newScoreLabel("Player O: 0");
    gadgets[GAD_SCORE_X] = newScoreLabel("Player X: 0");
    gadgets[GAD_ABOUT] = newCommandButton("About", CMD_ABOUT);
    gadgets[GAD_QUIT] = newCommandButton("Quit Program", CMD_QUIT);
    gadgets[GAD_TURN] =
        NewObject(nullptr, "button.gadget",
                  {{GA_Disabled, 0}, {GA_ReadOnly, 1}, {BUTTON_Justification, BCJ_LEFT}, {GA_Text, "Turn:"}});
    // X moves first; the window is not open yet, so this only stores the picture.
    SetGadgetAttrs(gadgets[GAD_TURN], mainWindow, nullptr, {{GA_Image, pictures[IMG_X]}});
    gadgets[GAD_RESET_STATS] = newCommandButton("Reset Stats", CMD_RESET_STATS);

    for (int slot : kSideColumnSlots) addChild(sideColumn, gadgets[slot]);
}

void showOnGadget(Object* gadget, Tag tag, const void* value) {
    SetGadgetAttrs(gadget, mainWindow, nullptr, {{tag, value}});
}

}  // namespace

void buildMainWindow() {
    loadPictures();
    rootGroup = newRootGroup();
    boardColumn = newGroup(1, LAYOUT_ORIENT_VERT);
    sideColumn = NewObject(LAYOUT_GetClass(), nullptr,
                           {{LAYOUT_SpaceOuter, 0},
                            {LAYOUT_HorizAlignment, LALIGN_LEFT},
                            {LAYOUT_Orientation, LAYOUT_ORIENT_VERT},
                            {GA_RelVerify, 1},
                            {CHILD_WeightedWidth, 0}});
    for (int row = 0; row < kRows; ++row) buildRow(row);
    addChild(rootGroup, boardColumn);
    buildSideColumn();
    addChild(rootGroup, sideColumn);

    mainWindowObject = NewObject(WINDOW_GetClass(), nullptr,
                                 {{WA_IDCMP, IDCMP_RAWKEY},
                                  {WA_DragBar, 1},
                                  {WA_CloseGadget, 1},
                                  {WA_DepthGadget, 1},
                                  {WA_Backdrop, 1},
                                  {WA_RMBTrap, 1},
                                  {WA_Title, kProgramTitle},
                                  {WINDOW_AppPort, nullptr},
                                  {WINDOW_AppWindow, 1},
                                  {WINDOW_IconTitle, "\"Pellmark\""},
                                  {WINDOW_Position, WPOS_CENTERSCREEN},
                                  {WINDOW_Layout, rootGroup}});
}

void setCellPicture(int row, int column, int32_t mark) {
    showOnGadget(cells[row][column], GA_Image, pictures[mark]);
}

void setTurnPicture(int32_t mark) { showOnGadget(gadgets[GAD_TURN], GA_Image, pictures[mark]); }

void setNewGameLabel(const char* text) { showOnGadget(gadgets[GAD_NEW_GAME], GA_Text, text); }

void setScoreLabel(int32_t player, const char* text) {
    showOnGadget(gadgets[player == MARK_O ? GAD_SCORE_O : GAD_SCORE_X], GA_Text, text);
}

void refreshMainFrame() { RefreshWindowFrame(mainWindow); }
