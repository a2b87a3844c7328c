// The table of folder locks handed out by the start-up code.
#include "platform/startup/locks.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<std::string> lockedFolders;
}

BPTR lockFolder(const std::string& folder) {
    auto found = std::find(lockedFolders.begin(), lockedFolders.end(), folder);
    if (found == lockedFolders.end()) found = lockedFolders.insert(lockedFolders.end(), folder);
    return static_cast<BPTR>(found - lockedFolders.begin()) + 1;
}
