// How a file handed to a desktop start becomes the name of its icon and the folder that holds it.
#pragma once

#include <string>

struct IconArgument {
    std::string folder;  // "." for a bare name
    std::string name;    // the file's name without a trailing ".info"
};

// "a/b/board.info" is the icon "board" in the folder "a/b"; "/big" is "big" in "/".
IconArgument iconArgumentFor(const std::string& path);
