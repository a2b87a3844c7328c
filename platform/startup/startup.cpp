// The start-up code: main() opens the toolkit, builds the arguments and calls the entry.
#include "platform/startup/startup.h"

#include "platform/a11y/bridge.h"
#include "platform/backend/display.h"
#include "platform/backend/system_display.h"
#include "platform/startup/desktop_arguments.h"
#include "platform/startup/locks.h"
#include "platform/startup/program_icon.h"
#include "platform/startup/workbench.h"
#include "platform/system/break_watch.h"
#include "platform/system/progdir.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/wait.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kFailure = 20;

bool desktopStart() {
    const char* flag = std::getenv("PELLMARK_WORKBENCH");
    return flag && std::strcmp(flag, "1") == 0;
}

// A desktop start reports a failure in a message box as well, where a display exists.
int startupFailure(const std::string& line, bool desktop) {
    std::fprintf(stderr, "pellmark: %s\n", line.c_str());
    if (desktop) showStartupError("Pellmark", line);
    return kFailure;
}

struct Argument {
    std::string name;
    BPTR lock;
};

Argument argumentFor(const std::string& path) {
    IconArgument icon = iconArgumentFor(path);
    return {icon.name, lockFolder(icon.folder)};
}

int runFromDesktop(int argc, char** argv) {
    const std::string folder = programFolder();
    if (chdir(folder.c_str()) != 0)
        return startupFailure("cannot enter the program's folder " + folder, true);
    std::string file = programFile();
    std::vector<Argument> arguments{{file.substr(file.rfind('/') + 1), lockFolder(folder)}};
    for (int i = 1; i < argc; ++i) arguments.push_back(argumentFor(argv[i]));

    std::vector<WBArg> list;
    for (Argument& a : arguments) list.push_back(WBArg{a.lock, a.name.data()});
    WBStartup message{};
    message.sm_NumArgs = static_cast<int32_t>(list.size());
    message.sm_ArgList = list.data();
    return programEntry(0, reinterpret_cast<char**>(&message));
}

// The session's display, showing the program's own icon on every window.
std::unique_ptr<Display> openDisplayWithIcon(std::string* error) {
    std::unique_ptr<Display> opened = openSystemDisplay(error);
    if (opened) opened->setIcons(programIcons());
    return opened;
}

int run(int argc, char** argv) {
    setDisplayOpener(openDisplayWithIcon);
    const bool desktop = desktopStart();
    std::string error;
    if (!openToolkit(&error)) return startupFailure(error, desktop);
    int status = 0;
    {
        // Screen readers see the windows while the program runs, when the session asks for it.
        AccessibilityBridge accessibility;
        status = desktop ? runFromDesktop(argc, argv) : programEntry(argc, argv);
    }
    std::fflush(stdout);
    closeToolkit();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    BreakWatch breaks;  // before any other thread exists, so that all of them block SIGINT
    setBreakDescriptor(breaks.descriptor());
    // A program can be started with no arguments at all, not even its name; the entry takes a
    // count of 0 for a desktop start's message, so a shell start always counts its name.
    static char name[] = "pellmark";
    static char* named[] = {name, nullptr};
    if (argc < 1 || !argv || !argv[0]) {
        argc = 1;
        argv = named;
    }
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Whatever could not be had, the run ends with a word and a status, not an abort.
        std::fflush(stdout);
        std::fprintf(stderr, "pellmark: out of memory\n");
        return kFailure;
    }
}
