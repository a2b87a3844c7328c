// Files handed to a desktop start, as the names of their icons.
#include "platform/startup/desktop_arguments.h"

// Splits at the last slash, then trims one ".info". A name that is nothing but ".info" stays
// whole, so trimming never empties it; a path ending in a slash does give an empty name.
IconArgument iconArgumentFor(const std::string& path) {
    IconArgument argument{".", path};
    if (size_t slash = path.rfind('/'); slash != std::string::npos) {
        argument.folder = slash == 0 ? "/" : path.substr(0, slash);
        argument.name = path.substr(slash + 1);
    }
    constexpr const char kInfo[] = ".info";
    constexpr size_t kInfoLength = sizeof(kInfo) - 1;
    std::string& name = argument.name;
    if (name.size() > kInfoLength && name.compare(name.size() - kInfoLength, kInfoLength, kInfo) == 0)
        name.resize(name.size() - kInfoLength);
    return argument;
}
