// The Wayland back end as a module the program loads only when the session is Wayland's, so that
// an X11 session maps neither it nor the Wayland libraries.
#include "platform/backend/wayland_module.h"
#include "platform/backend/wayland_display.h"

#include <cstring>

namespace {

const WaylandModuleHost* host = nullptr;

}  // namespace

TextImage renderText(std::string_view text, int scale) {
    return host ? host->renderText(text, scale) : TextImage{};
}

int fontLineHeight(int scale) { return host ? host->fontLineHeight(scale) : 0; }

extern "C" [[gnu::visibility("default")]] Display* pellmarkOpenWayland(const char* build,
                                                                       const WaylandModuleHost* given,
                                                                       std::string* error) {
    if (!build || std::strcmp(build, PELLMARK_MODULE_BUILD) != 0 || !given) {
        if (error)
            *error = std::string(kWaylandModuleFault) + ": its module is of build " + PELLMARK_MODULE_BUILD +
                     ", the program of " + (build ? build : "none");
        return nullptr;
    }
    host = given;
    return openWaylandDisplay(error).release();
}
