// The program's entry and its one event loop.
#include "config/settings.h"
#include "game/commands.h"
#include "game/match.h"
#include "platform/startup/startup.h"
#include "platform/toolkit/wait.h"
#include "ui/dialogs.h"
#include "ui/dispose.h"
#include "ui/handles.h"
#include "ui/main_window.h"

#include <cstdio>

namespace {

// A main window that cannot open is a failure, and the exit status says so.
constexpr int kCannotOpenWindow = 20;

bool done = false;

// Takes every queued event of a dialog; its close gadget closes it, the rest is ignored.
void drainDialog(Object* windowObject) {
    uint16_t code = 0;
    while (uint32_t result = static_cast<uint32_t>(IDoMethod(windowObject, WM_HANDLEINPUT, &code))) {
        if ((result & WMHI_CLASSMASK) == WMHI_CLOSEWINDOW) IDoMethod(windowObject, WM_CLOSE);
    }
}

// Every released id goes to the match first, then to the commands.
void dispatchGadget(uint16_t id) {
    pressCell(id);
    switch (id) {
    case CMD_NEW_GAME: newGame(); break;
    case CMD_QUIT: done = true; break;
    case CMD_ABOUT: openAbout(); break;
    case CMD_RESET_STATS: resetStats(); break;
    default: break;
    }
}

void drainMainWindow() {
    uint16_t code = 0;
    while (uint32_t result = static_cast<uint32_t>(IDoMethod(mainWindowObject, WM_HANDLEINPUT, &code))) {
        switch (result & WMHI_CLASSMASK) {
        case WMHI_CLOSEWINDOW: done = true; break;
        case WMHI_GADGETUP: dispatchGadget(static_cast<uint16_t>(result & WMHI_GADGETMASK)); break;
        default: break;
        }
    }
}

void eventLoop() {
    done = false;
    while (!done) {
        uint32_t signals = Wait(mainSignals | resultSignals | aboutSignals | SIGBREAKF_CTRL_C);
        if (signals & aboutSignals) drainDialog(aboutWindowObject);
        if (signals & resultSignals) drainDialog(resultWindowObject);
        if (signals & mainSignals) drainMainWindow();
    }
}

}  // namespace

int programEntry(int argc, char** argv) {
    setDefaultSettings();
    if (argc == 0) readStartupToolTypes(reinterpret_cast<const WBStartup*>(argv));
    buildMainWindow();
    buildResultAndAboutWindows();

    mainWindow = reinterpret_cast<Window*>(IDoMethod(mainWindowObject, WM_OPEN));
    if (!mainWindow) {
        std::printf("couldnt open window!\n");
        std::fflush(stdout);
        disposeAll();
        return kCannotOpenWindow;
    }
    GetAttr(WINDOW_SigMask, mainWindowObject, &mainSignals);
    eventLoop();
    disposeAll();
    return 0;
}
