// Disposing all three windows, their trees, anything left without an owner, and the pictures.
#include "ui/dispose.h"

#include "ui/handles.h"

namespace {

// Objects whose owner could not be made were never handed to anyone: a window object that
// could not be made never took its layout, and a group that could not be made took no
// children. Nothing else frees them.
void disposeUnowned() {
    if (!mainWindowObject) DisposeObject(rootGroup);
    if (!aboutWindowObject) DisposeObject(aboutGroup);
    if (!resultWindowObject) DisposeObject(resultGroup);
    if (!rootGroup) {
        DisposeObject(boardColumn);
        DisposeObject(sideColumn);
    }
    if (!boardColumn)
        for (Object* row : rowGroups) DisposeObject(row);
    if (!sideColumn)
        for (int slot : kSideColumnSlots) DisposeObject(gadgets[slot]);
    if (!resultGroup) DisposeObject(gadgets[GAD_RESULT_LABEL]);
    if (!aboutGroup)
        for (int line = 0; line < kAboutLineCount; ++line) DisposeObject(gadgets[GAD_ABOUT_LINE1 + line]);
}

}  // namespace

void disposeAll() {
    // The pictures go last: the buttons refer to them until their windows are gone.
    DisposeObject(mainWindowObject);
    DisposeObject(aboutWindowObject);
    DisposeObject(resultWindowObject);
    disposeUnowned();
    for (Object* picture : pictures) DisposeObject(picture);
    forgetHandles();
}
