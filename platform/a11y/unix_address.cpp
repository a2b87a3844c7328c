// D-Bus's unix addresses read into socket addresses: path= and abstract=, %-escapes undone.
#include "platform/a11y/unix_address.h"

#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

std::string unescape(const std::string& value) {
    std::string plain;
    for (size_t i = 0; i < value.size(); ++i) {
        unsigned code = 0;
        // Two characters must follow the percent sign, so an escape cut short at the end stays as
        // it stands; "%2c" becomes a comma.
        if (value[i] == '%' && i + 2 < value.size() &&
            std::sscanf(value.c_str() + i + 1, "%2x", &code) == 1) {
            plain.push_back(static_cast<char>(code));
            i += 2;
        } else {
            plain.push_back(value[i]);
        }
    }
    return plain;
}

}  // namespace

// Keeps the order of the list, which is the order StatusWatch tries them in; entries that give no
// usable socket are skipped, so the result may be empty.
std::vector<UnixSocket> unixSockets(const std::string& addresses) {
    std::vector<UnixSocket> found;
    size_t start = 0;
    while (start < addresses.size()) {
        size_t end = addresses.find(';', start);
        if (end == std::string::npos) end = addresses.size();
        const std::string address = addresses.substr(start, end - start);
        // Moved on before the checks below, so that each continue still advances.
        start = end + 1;
        if (address.rfind("unix:", 0) != 0) continue;
        std::string path;
        bool abstract = false;
        size_t at = 5;
        while (at < address.size()) {
            size_t comma = address.find(',', at);
            if (comma == std::string::npos) comma = address.size();
            const std::string pair = address.substr(at, comma - at);
            at = comma + 1;
            // Unescaped only after the split at commas, so an escaped comma stays in the path.
            // When several keys are given, the last one wins.
            if (pair.rfind("path=", 0) == 0) path = unescape(pair.substr(5)), abstract = false;
            if (pair.rfind("abstract=", 0) == 0) path = unescape(pair.substr(9)), abstract = true;
        }
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        // An abstract name starts after a zero byte; a path needs room for its closing one.
        if (path.empty() || path.size() + offset >= sizeof where.sun_path) continue;
        std::memcpy(where.sun_path + offset, path.data(), path.size());
        UnixSocket target{};
        std::memcpy(&target.address, &where, sizeof where);
        // The length counts the closing zero of a path but adds none to an abstract name, where it
        // would become part of the name.
        target.size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                             (abstract ? 0 : 1));
        found.push_back(target);
    }
    return found;
}

bool acceptsConnections(const std::string& addresses) {
    const std::vector<UnixSocket> sockets = unixSockets(addresses);
    if (sockets.empty()) return true;  // no local socket: nothing to find out
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Only the first socket is tried, without waiting: a full listen queue counts as a refusal.
    const bool taken =
        connect(fd, reinterpret_cast<const sockaddr*>(&sockets[0].address), sockets[0].size) == 0;
    close(fd);
    return taken;
}
