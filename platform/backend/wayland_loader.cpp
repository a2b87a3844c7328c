// Opening the Wayland back end from its module beside the program.
#include "platform/backend/wayland_loader.h"

#include "platform/backend/wayland_module.h"
#include "platform/system/progdir.h"

#include <dlfcn.h>

namespace {

const WaylandModuleHost host{renderText, fontLineHeight};

// The module stays loaded once it is: the display it opens runs its code until the end.
WaylandModuleEntry entry(std::string* error) {
    static WaylandModuleEntry loaded = nullptr;
    if (loaded) return loaded;
    // Only ever beside the program itself: where its own file cannot be found, the current
    // folder is no stand-in, as a module there would run as the game's code.
    if (programFile().empty()) {
        if (error) *error = std::string(kWaylandModuleFault) + ": the program's own folder cannot be found";
        return nullptr;
    }
    const std::string path = programFolder() + "/" + kWaylandModuleFile;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        if (error) *error = std::string(kWaylandModuleFault) + ": " + (why ? why : path);
        return nullptr;
    }
    loaded = reinterpret_cast<WaylandModuleEntry>(dlsym(module, kWaylandModuleEntry));
    if (!loaded) {
        if (error) *error = std::string(kWaylandModuleFault) + ": " + path + " has no " + kWaylandModuleEntry;
        dlclose(module);
    }
    return loaded;
}

}  // namespace

std::unique_ptr<Display> loadWaylandDisplay(std::string* error) {
    const WaylandModuleEntry open = entry(error);
    if (!open) return nullptr;
    return std::unique_ptr<Display>(open(PELLMARK_MODULE_BUILD, &host, error));
}
