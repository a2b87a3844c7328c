// Chooses the display back end for the session.
#include "platform/backend/system_display.h"

#include "platform/backend/wayland_loader.h"
#include "platform/backend/wayland_module.h"
#include "platform/backend/x11_display.h"
#include "platform/backend/x11_message.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

}  // namespace

// PELLMARK_DISPLAY=x11 or wayland decides. Otherwise Wayland where the session names a
// compositor, X11 where it names only an X server or the compositor cannot be reached.
std::unique_ptr<Display> openSystemDisplay(std::string* error) {
    const char* chosen = std::getenv("PELLMARK_DISPLAY");
    const std::string_view choice = chosen ? chosen : "";
    if (choice == "x11") return openX11Display(error);
    if (choice == "wayland") return loadWaylandDisplay(error);
    if (!choice.empty()) {
        if (error) *error = "PELLMARK_DISPLAY must be x11 or wayland, not \"" + std::string(choice) + "\"";
        return nullptr;
    }
    if (!isSet("WAYLAND_DISPLAY")) return openX11Display(error);
    std::string waylandError;
    if (std::unique_ptr<Display> opened = loadWaylandDisplay(&waylandError)) return opened;
    if (!isSet("DISPLAY")) {
        if (error) *error = waylandError;
        return nullptr;
    }
    std::unique_ptr<Display> opened = openX11Display(error);
    if (!opened && error) *error = waylandError + "; " + *error;
    // A compositor out of reach is the session's business; a module that cannot be loaded is a
    // broken installation, said even when X11 takes over.
    if (opened && waylandError.starts_with(kWaylandModuleFault))
        std::fprintf(stderr, "pellmark: %s; the window opens on X11\n", waylandError.c_str());
    return opened;
}

void showStartupError(const std::string& title, const std::string& message) {
    showX11Message(title, message);
}
