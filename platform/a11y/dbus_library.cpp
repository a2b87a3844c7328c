// Loading libdbus at run time: only a session with accessibility on pays for it.
#include "platform/a11y/dbus_library.h"

#include <dlfcn.h>

namespace {

bool load(DBusLibrary& library) {
    void* handle = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    bool complete = true;
#define PELLMARK_DBUS_LOAD(name)                                              \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    complete = complete && library.name;
    PELLMARK_DBUS_FUNCTIONS(PELLMARK_DBUS_LOAD)
#undef PELLMARK_DBUS_LOAD
    // The library stays loaded for the run: its connections may outlive any one user.
    return complete;
}

}  // namespace

const DBusLibrary* dbusLibrary() {
    static DBusLibrary library;
    static const bool loaded = load(library);
    return loaded ? &library : nullptr;
}
