// An X error handler that lets SDL's late wake-up messages to closed windows pass.
#include "platform/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

ErrorHandler previousHandler = nullptr;

// SDL ends its blocking wait by sending a message to one of the program's windows over a
// second connection. When the program closes that window in the same pass, the message can
// reach the server after the window is gone; Xlib would report that at exit and end the
// process with status 1. Every other error goes to the handler that was there before.
int handleError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previousHandler ? previousHandler(display, error) : 0;
}

}  // namespace

void tolerateLateWakeups() {
    // Installed before SDL starts, so that SDL keeps this handler as the one to go back to
    // when it closes its connections, which is when the late error is reported. SDL then
    // opens the same copy of libX11, which stays loaded for the rest of the run.
    static bool installed = false;
    if (installed) return;
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!library) return;
    auto set = reinterpret_cast<SetErrorHandler>(dlsym(library, "XSetErrorHandler"));
    if (!set) return;
    previousHandler = set(handleError);
    installed = true;
}
