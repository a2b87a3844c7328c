// A one-button toolkit window for end-to-end runs on a real X server: it prints the button's box,
// then "released <id>" for the first release of a button, and ends on it or on a close request.
#include "platform/backend/x11_display.h"
#include "platform/system/break_watch.h"
#include "platform/testing/testing.h"
#include "platform/toolkit/intuition.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/wait.h"

#include <cstdio>
#include <string>

namespace {

// Opens the toolkit on an X11 display, puts a button into a window's layout and sleeps until the
// window has input or a break arrives. Each wake-up for the window empties its event queue before
// the end condition is tested. The exit status is 20 if the toolkit does not open, 1 if the window
// does not, and 0 after a normal end.
constexpr uint16_t kButtonId = 42;

}  // namespace

int main() {
    BreakWatch breaks;  // first, so that every later thread leaves SIGINT to it
    setBreakDescriptor(breaks.descriptor());
    setDisplayOpener(openX11Display);
    std::string error;
    if (!openToolkit(&error)) {
        std::fprintf(stderr, "toolkit_demo: %s\n", error.c_str());
        return 20;
    }
    Object* button = NewObject(nullptr, "button.gadget", {{GA_Text, "Press me"}, {GA_ID, kButtonId}});
    Object* root = NewObject(LAYOUT_GetClass(), nullptr,
                             {{LAYOUT_SpaceOuter, 1}, {LAYOUT_Orientation, LAYOUT_ORIENT_VERT}});
    SetAttrs(root, {{LAYOUT_AddChild, button}});
    Object* window = NewObject(WINDOW_GetClass(), nullptr,
                               {{WA_Title, "toolkit demo"},
                                {WA_CloseGadget, 1},
                                {WA_Width, 200},
                                {WA_Height, 60},
                                {WINDOW_Position, WPOS_CENTERSCREEN},
                                {WINDOW_Layout, root}});
    if (!IDoMethod(window, WM_OPEN)) {
        std::printf("couldnt open window!\n");
        DisposeObject(window);
        closeToolkit();
        return 1;
    }
    const Rect box = testGadgetBox(button);
    std::printf("button %d %d %d %d\n", box.x, box.y, box.w, box.h);
    // Output to a pipe is held in a buffer, so without the flush a waiting reader would not get
    // the box while the window is up.
    std::fflush(stdout);

    uint32_t signals = 0;
    GetAttr(WINDOW_SigMask, window, &signals);
    unsigned long breaksSeen = 0;
    bool done = false;
    while (!done) {
        const uint32_t got = Wait(signals | SIGBREAKF_CTRL_C);
        // A break is only counted; with no window signal beside it, the loop goes back to waiting.
        if (got & SIGBREAKF_CTRL_C) ++breaksSeen;
        if (!(got & signals)) continue;
        uint16_t code = 0;
        // Setting done does not leave this inner loop, so events already queued are still handled
        // up to WMHI_LASTMSG.
        for (uint32_t result;
             (result = static_cast<uint32_t>(IDoMethod(window, WM_HANDLEINPUT, &code))) != WMHI_LASTMSG;) {
            if ((result & WMHI_CLASSMASK) == WMHI_CLOSEWINDOW) done = true;
            if ((result & WMHI_CLASSMASK) == WMHI_GADGETUP) {
                // The result carries the event class and the gadget's ID in separate bits; the
                // mask leaves the 42 given as GA_ID.
                std::printf("released %u\n", result & WMHI_GADGETMASK);
                std::fflush(stdout);
                done = true;
            }
        }
    }
    std::fprintf(stderr, "breaks %lu\n", breaksSeen);
    DisposeObject(window);
    closeToolkit();
    return 0;
}
