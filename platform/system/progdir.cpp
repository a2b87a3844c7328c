// Finding the program's own file and folder through /proc/self/exe (in the page, the root of
// its packed files).
#include "platform/system/progdir.h"

#include <strings.h>

#include <unistd.h>
#include <climits>

std::string programFile() {
#ifdef __EMSCRIPTEN__
    // The page's program lies at the root of the files packed into it, beside its icon.
    return "/pellmark";
#else
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, static_cast<size_t>(length));
#endif
}

std::string programFolder() {
    std::string file = programFile();
    size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

std::string resolveProgdir(const std::string& path) {
    constexpr const char kProgdir[] = "progdir:";
    constexpr size_t kProgdirLength = sizeof(kProgdir) - 1;
    if (path.size() < kProgdirLength || strncasecmp(path.c_str(), kProgdir, kProgdirLength) != 0) return path;
    std::string rest = path.substr(kProgdirLength);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return programFolder() + "/" + rest;
}
