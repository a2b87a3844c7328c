// The result and About windows: single columns of text labels, opened on request.
#include "ui/dialogs.h"

#include "game/match_view.h"
#include "ui/handles.h"

namespace {

// Builds both windows once, closed, and later opens, relabels or closes them through the handles
// shared in ui/handles.h. buildResultAndAboutWindows has to run before the open and close
// functions, which use the window objects it stores. The labels sit in the shared gadget table,
// where setResultText finds the one to replace and disposeAll finds those left without a group.
constexpr const char* kAboutLines[kAboutLineCount] = {
    kProgramTitle,
    "The first player to complete a line of five marks wins.",
    "Found a problem? Please report it on",
    "the issue tracker of the Pellmark project.",
};

Object* newTextLabel(const char* text) {
    return NewObject(nullptr, "button.gadget",
                     {{GA_Text, text},
                      {BUTTON_Justification, BCJ_CENTER},
                      {BUTTON_BevelStyle, BVS_NONE},
                      {BUTTON_Transparent, 1},
                      {GA_ReadOnly, 1}});
}

Object* newColumn() {
    return NewObject(LAYOUT_GetClass(), nullptr,
                     {{LAYOUT_SpaceOuter, 1},
                      {LAYOUT_HorizAlignment, LALIGN_LEFT},
                      {LAYOUT_Orientation, LAYOUT_ORIENT_VERT},
                      {GA_RelVerify, 1}});
}

// Height comes before width here: the result window's 1, 350 asks for 350 across and 1 down.
Object* newDialog(int height, int width, const char* title, Object* layout) {
    return NewObject(WINDOW_GetClass(), nullptr,
                     {{WA_DragBar, 1},
                      {WA_CloseGadget, 1},
                      {WA_DepthGadget, 1},
                      {WA_Backdrop, 1},
                      {WA_RMBTrap, 1},
                      {WA_Height, height},
                      {WA_Width, width},
                      {WA_Title, title},
                      {WINDOW_Layout, layout},
                      {WINDOW_Position, WPOS_CENTERSCREEN}});
}

void addChild(Object* group, Object* child) { SetAttrs(group, {{LAYOUT_AddChild, child}}); }

}  // namespace

void buildResultAndAboutWindows() {
    resultGroup = newColumn();
    aboutGroup = newColumn();
    resultWindowObject = newDialog(1, 350, "Game Completed", resultGroup);
    aboutWindowObject = newDialog(100, 200, "About", aboutGroup);
    // The groups already belong to their windows, so labels are added through the group handles;
    // this text stands until setResultText replaces it.
    gadgets[GAD_RESULT_LABEL] = newTextLabel("Player O Wins!");
    addChild(resultGroup, gadgets[GAD_RESULT_LABEL]);
    for (int line = 0; line < kAboutLineCount; ++line) {
        gadgets[GAD_ABOUT_LINE1 + line] = newTextLabel(kAboutLines[line]);
        addChild(aboutGroup, gadgets[GAD_ABOUT_LINE1 + line]);
    }
}

void openAbout() {
    IDoMethod(aboutWindowObject, WM_OPEN);
    // Read again after each opening, so the mask matches the window as it is now open.
    GetAttr(WINDOW_SigMask, aboutWindowObject, &aboutSignals);
}

void setResultText(const char* text) {
    // The group disposes the label it gives up; without a group the label was nobody's.
    if (resultGroup)
        SetAttrs(resultGroup, {{LAYOUT_RemoveChild, gadgets[GAD_RESULT_LABEL]}});
    else
        DisposeObject(gadgets[GAD_RESULT_LABEL]);
    // The slot must be refilled at once, as its old handle names a disposed object. Without a
    // group the new label stays in the slot alone, and disposeUnowned frees it from there.
    gadgets[GAD_RESULT_LABEL] = newTextLabel(text);
    addChild(resultGroup, gadgets[GAD_RESULT_LABEL]);
}

void openResult() {
    IDoMethod(resultWindowObject, WM_OPEN);
    GetAttr(WINDOW_SigMask, resultWindowObject, &resultSignals);
}

// The object and its label outlive the closing, so openResult can show them again.
void closeResult() { IDoMethod(resultWindowObject, WM_CLOSE); }
