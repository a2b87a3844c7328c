// The accessibility setting over the session bus's socket: EXTERNAL authentication, Hello, a
// match for the setting's changes and one Get, and the replies and signals that carry it.
#include "platform/a11y/status_watch.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t kMethodCall = 1;
constexpr uint8_t kMethodReturn = 2;
constexpr uint8_t kSignal = 4;
constexpr uint8_t kNoAutoStart = 2;
constexpr uint32_t kGetSerial = 3;
constexpr int kAuthMilliseconds = 1000;
constexpr size_t kMaxMessage = 1 << 20;  // the setting's messages are small; a bigger one is skipped

// Appends values in the wire format, little-endian, each at its alignment.
struct Writer {
    std::vector<uint8_t> bytes;
    void align(size_t n) {
        while (bytes.size() % n) bytes.push_back(0);
    }
    void byte(uint8_t v) { bytes.push_back(v); }
    void u32(uint32_t v) {
        align(4);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void put(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void string(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    void signature(const std::string& s) {
        byte(static_cast<uint8_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    void field(uint8_t code, const char* type, const std::string& value) {
        align(8);
        byte(code);
        signature(type);
        if (type[0] == 'g')
            signature(value);
        else
            string(value);
    }
};

// Reads values of one message, checking every bound; `bad` once anything did not fit.
struct Reader {
    const uint8_t* data;
    size_t length;
    bool little;
    size_t at = 0;
    bool bad = false;

    bool align(size_t n) {
        at = (at + n - 1) / n * n;
        bad = bad || at > length;
        return !bad;
    }
    uint8_t byte() {
        if (bad || at + 1 > length) return bad = true, 0;
        return data[at++];
    }
    uint32_t u32() {
        if (!align(4) || at + 4 > length) return bad = true, 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{data[at + (little ? i : 3 - i)]} << (8 * i);
        at += 4;
        return v;
    }
    std::string text(size_t size) {
        if (bad || at + size + 1 > length) return bad = true, std::string();
        std::string s(reinterpret_cast<const char*>(data + at), size);
        at += size + 1;
        return s;
    }
    std::string string() {
        const uint32_t size = u32();
        return text(size);
    }
    std::string signature() {
        const uint8_t size = byte();
        return text(size);
    }
    // A value of a single complete type this watch meets; false for any other.
    bool skip(char type) {
        switch (type) {
        case 'y': byte(); return !bad;
        case 'b':
        case 'u':
        case 'i': u32(); return !bad;
        case 's':
        case 'o': string(); return !bad;
        case 'g': signature(); return !bad;
        default: return false;
        }
    }
};

std::string unescape(const std::string& value) {
    std::string plain;
    for (size_t i = 0; i < value.size(); ++i) {
        unsigned code = 0;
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

// The socket of the first unix address in the list; -1 when there is none or it does not answer.
int connectTo(const std::string& addresses) {
    size_t start = 0;
    while (start < addresses.size()) {
        size_t end = addresses.find(';', start);
        if (end == std::string::npos) end = addresses.size();
        const std::string address = addresses.substr(start, end - start);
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
            if (pair.rfind("path=", 0) == 0) path = unescape(pair.substr(5));
            if (pair.rfind("abstract=", 0) == 0) path = unescape(pair.substr(9)), abstract = true;
        }
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        if (path.empty() || path.size() + offset >= sizeof where.sun_path) continue;
        std::memcpy(where.sun_path + offset, path.data(), path.size());
        const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                                      (abstract ? 0 : 1));
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&where), size) == 0) return fd;
        close(fd);
    }
    return -1;
}

bool writeAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// EXTERNAL authentication: our user id, in hexadecimal digits of its decimal form.
bool authenticate(int fd) {
    char uid[32];
    std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(getuid()));
    std::string hex;
    for (const char* c = uid; *c; ++c) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(*c));
        hex += pair;
    }
    const std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n";
    if (!writeAll(fd, hello.data(), hello.size())) return false;
    std::string line;
    while (line.size() < 512 && line.find("\r\n") == std::string::npos) {
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, kAuthMilliseconds) <= 0) return false;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        line.append(buffer, static_cast<size_t>(n));
    }
    return line.rfind("OK ", 0) == 0 && writeAll(fd, "BEGIN\r\n", 7);
}

}  // namespace

std::vector<uint8_t> StatusWatch::methodCall(uint32_t serial, const char* destination, const char* path,
                                             const char* interface, const char* member,
                                             const std::vector<std::string>& stringArguments,
                                             bool autoStart) {
    Writer w;
    w.byte('l');
    w.byte(kMethodCall);
    w.byte(autoStart ? 0 : kNoAutoStart);
    w.byte(1);
    w.u32(0);  // the body's length, filled in below
    w.u32(serial);
    w.u32(0);  // the header fields' length, filled in below
    w.field(1, "o", path);
    w.field(2, "s", interface);
    w.field(3, "s", member);
    w.field(6, "s", destination);
    if (!stringArguments.empty()) w.field(8, "g", std::string(stringArguments.size(), 's'));
    w.put(12, static_cast<uint32_t>(w.bytes.size() - 16));
    w.align(8);
    const size_t body = w.bytes.size();
    for (const std::string& argument : stringArguments) w.string(argument);
    w.put(4, static_cast<uint32_t>(w.bytes.size() - body));
    return w.bytes;
}

size_t StatusWatch::messageLength(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 16) return 0;
    Reader r{bytes.data(), bytes.size(), bytes[0] == 'l'};
    r.at = 4;
    const uint32_t body = r.u32();
    r.at = 12;
    const uint32_t fields = r.u32();
    const size_t total = (16 + size_t{fields} + 7) / 8 * 8 + body;
    if (total > kMaxMessage) return SIZE_MAX;
    return bytes.size() >= total ? total : 0;
}

int StatusWatch::enabledIn(const uint8_t* message, size_t length, uint32_t getSerial) {
    if (length < 16) return -1;
    Reader r{message, length, message[0] == 'l'};
    const uint8_t type = message[1];
    r.at = 12;
    const uint32_t fieldsLength = r.u32();
    const size_t fieldsEnd = 16 + size_t{fieldsLength};
    uint32_t replySerial = 0;
    std::string path, interface, member, signature;
    while (!r.bad && r.align(8) && r.at < fieldsEnd) {
        const uint8_t code = r.byte();
        const std::string type = r.signature();
        if (type.size() != 1) return -1;
        if (code == 5 && type == "u")
            replySerial = r.u32();
        else if (code == 1 && type == "o")
            path = r.string();
        else if (code == 2 && type == "s")
            interface = r.string();
        else if (code == 3 && type == "s")
            member = r.string();
        else if (code == 8 && type == "g")
            signature = r.signature();
        else if (!r.skip(type[0]))
            return -1;
    }
    r.at = (fieldsEnd + 7) / 8 * 8;
    if (r.bad) return -1;
    if (type == kMethodReturn && replySerial == getSerial && signature == "v") {
        if (r.signature() != "b") return -1;
        const uint32_t on = r.u32();
        return r.bad ? -1 : on != 0;
    }
    if (type != kSignal || member != "PropertiesChanged" || interface != "org.freedesktop.DBus.Properties" ||
        path != "/org/a11y/bus" || signature != "sa{sv}as" || r.string() != "org.a11y.Status")
        return -1;
    const uint32_t arrayLength = r.u32();
    r.align(8);
    const size_t arrayEnd = r.at + arrayLength;
    while (!r.bad && r.at < arrayEnd) {
        r.align(8);
        const std::string name = r.string();
        const std::string type = r.signature();
        if (type == "b") {
            const uint32_t on = r.u32();
            if (name == "IsEnabled" && !r.bad) return on != 0;
        } else if (type.size() != 1 || !r.skip(type[0])) {
            return -1;
        }
    }
    return -1;
}

std::unique_ptr<StatusWatch> StatusWatch::connect(const std::string& address,
                                                  std::function<void(bool)> changed) {
    const int fd = connectTo(address);
    if (fd < 0) return nullptr;
    if (!authenticate(fd)) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::unique_ptr<StatusWatch> watch(new StatusWatch(fd, std::move(changed)));
    const char* bus = "org.freedesktop.DBus";
    const char* busPath = "/org/freedesktop/DBus";
    watch->send(methodCall(1, bus, busPath, bus, "Hello", {}, true));
    watch->send(methodCall(2, bus, busPath, bus, "AddMatch",
                           {"type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
                            "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                            "arg0='org.a11y.Status'"},
                           true));
    // Where no bus launcher runs, none is started for us: accessibility is then off.
    watch->send(methodCall(kGetSerial, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                           "Get", {"org.a11y.Status", "IsEnabled"}, false));
    return watch;
}

StatusWatch::StatusWatch(int socket, std::function<void(bool)> onChange)
    : fd(socket), changed(std::move(onChange)) {
    addWaitSource(this);
}

StatusWatch::~StatusWatch() { closeConnection(); }

void StatusWatch::closeConnection() {
    if (fd < 0) return;
    removeWaitSource(this);
    close(fd);
    fd = -1;
}

void StatusWatch::send(const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    while (!out.empty() && fd >= 0) {
        const ssize_t n = write(fd, out.data(), out.size());
        if (n <= 0) return;  // the rest goes once the socket takes it
        out.erase(out.begin(), out.begin() + n);
    }
}

bool StatusWatch::prepare(std::vector<pollfd>& fds) {
    if (fd >= 0) fds.push_back(pollfd{fd, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0});
    return false;
}

void StatusWatch::ready(std::span<const pollfd> fds) {
    if (fds.empty() || fd < 0) return;
    if (fds[0].revents & POLLOUT) send({});
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return;
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            in.insert(in.end(), buffer, buffer + n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            closeConnection();  // the session bus is gone: the setting stays as it was
            break;
        }
        if (errno == EAGAIN) break;
    }
    for (size_t length; (length = messageLength(in)) != 0;) {
        if (length == SIZE_MAX) {
            closeConnection();
            return;
        }
        const int enabled = enabledIn(in.data(), length, kGetSerial);
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(length));
        if (enabled >= 0) changed(enabled == 1);
    }
}
