// The accessibility setting over the session bus's socket: a connection made without waiting,
// EXTERNAL authentication, Hello, matches for the setting's changes and its owner's, one Get, and
// the replies and signals that carry them, each heard only from whom it must come from.
#include "platform/a11y/status_watch.h"

#include "platform/a11y/bus_wire.h"
#include "platform/a11y/unix_address.h"

#include <fcntl.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::chrono::milliseconds kRetryFull{50};  // a session bus whose listen queue is full
constexpr size_t kMaxAuthLine = 512;
constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kLauncher = "org.a11y.Bus";
constexpr const char* kLauncherPath = "/org/a11y/bus";

// EXTERNAL authentication's first line: our user id, in hexadecimal digits of its decimal form.
std::string externalAuth() {
    char uid[32];
    std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(getuid()));
    std::string hex;
    for (const char* c = uid; *c; ++c) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(*c));
        hex += pair;
    }
    return std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n";
}

int millisecondsUntil(StatusWatch::Clock::time_point when) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - StatusWatch::Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::unique_ptr<StatusWatch> StatusWatch::connect(const std::string& address,
                                                  std::function<void(bool)> changed) {
    std::vector<Target> targets = unixSockets(address);
    if (targets.empty()) return nullptr;
    std::unique_ptr<StatusWatch> watch(new StatusWatch(std::move(targets), std::move(changed)));
    watch->tryNext();
    if (watch->lost()) return nullptr;
    return watch;
}

StatusWatch::StatusWatch(std::vector<Target> sockets, std::function<void(bool)> onChange)
    : targets(std::move(sockets)), deadline(Clock::now() + kStartLimit), changed(std::move(onChange)) {}

StatusWatch::~StatusWatch() { closeConnection(); }

// The next socket of the address, connected without waiting: at once (a unix socket), or once
// it reports writable; a full listen queue is tried again a little later, within the limit.
void StatusWatch::tryNext() {
    closeConnection();
    while (nextTarget < targets.size()) {
        const Target& target = targets[nextTarget];
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return;
        addWaitSource(this);
        stage = Stage::Connecting;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&target.address), target.size) == 0) {
            connected();
            return;
        }
        if (errno == EINPROGRESS) return;  // writable once connected
        if (errno == EAGAIN) {
            close(fd);
            fd = -2;  // waiting to try the same socket again; still in the wait
            retryAt = Clock::now() + kRetryFull;
            return;
        }
        closeConnection();
        ++nextTarget;
    }
}

void StatusWatch::connected() {
    stage = Stage::Authenticating;
    const std::string hello = externalAuth();
    out.insert(out.end(), hello.begin(), hello.end());
    flush();
}

// Nothing more will be heard: a question still open is answered with nothing.
void StatusWatch::giveUp() {
    closeConnection();
    nextTarget = targets.size();
    if (auto answer = std::move(addressAnswered)) {
        addressAnswered = nullptr;
        answer("");
    }
}

void StatusWatch::closeConnection() {
    if (fd == -1) return;
    removeWaitSource(this);
    if (fd >= 0) close(fd);
    fd = -1;
    in.clear();
    out.clear();
    authLine.clear();
}

void StatusWatch::send(const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    flush();
}

// Written without waiting and without SIGPIPE; the rest goes once the socket takes it.
void StatusWatch::flush() {
    while (!out.empty() && fd >= 0 && stage != Stage::Connecting) {
        const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0) {
            giveUp();
            return;
        }
        out.erase(out.begin(), out.begin() + n);
    }
}

void StatusWatch::askSetting() {
    // Where no bus launcher runs, none is started for us: accessibility is then off.
    getSerial = serial();
    send(wire::methodCall(getSerial, kLauncher, kLauncherPath, "org.freedesktop.DBus.Properties", "Get",
                          {"org.a11y.Status", "IsEnabled"}, false));
}

void StatusWatch::askAddress(std::function<void(const std::string&)> onAnswer) {
    if (fd < 0 && fd != -2) {
        onAnswer("");
        return;
    }
    addressAnswered = std::move(onAnswer);
    addressSerial = serial();
    send(wire::methodCall(addressSerial, kLauncher, kLauncherPath, kLauncher, "GetAddress", {}, false));
}

bool StatusWatch::prepare(std::vector<pollfd>& fds) {
    if (fd >= 0) {
        const bool writing = stage == Stage::Connecting || !out.empty();
        fds.push_back(pollfd{fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0});
    }
    return false;
}

int StatusWatch::sleepLimit() {
    if (fd == -2) return millisecondsUntil(retryAt < deadline ? retryAt : deadline);
    return answered || fd < 0 ? -1 : millisecondsUntil(deadline);
}

void StatusWatch::ready(std::span<const pollfd> fds) {
    if (!answered && Clock::now() >= deadline) {
        // A bus that stalls or dribbles: accessibility stays off, the game goes on.
        giveUp();
        return;
    }
    if (fd == -2) {
        if (Clock::now() >= retryAt) {
            fd = -1;
            tryNext();
        }
        return;
    }
    if (fds.empty() || fd < 0) return;
    const short events = fds[0].revents;
    if (stage == Stage::Connecting) {
        if (!(events & (POLLOUT | POLLERR | POLLHUP))) return;
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            closeConnection();
            ++nextTarget;
            tryNext();
            return;
        }
        connected();
        return;
    }
    if (events & POLLOUT) flush();
    if (fd >= 0 && (events & (POLLIN | POLLHUP | POLLERR))) readAll();
}

void StatusWatch::readAll() {
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (stage == Stage::Authenticating) {
                authLine.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
                const size_t end = authLine.find("\r\n");
                if (end == std::string::npos) {
                    if (authLine.size() > kMaxAuthLine) return giveUp();
                    continue;
                }
                if (authLine.rfind("OK ", 0) != 0) return giveUp();
                in.assign(authLine.begin() + static_cast<std::ptrdiff_t>(end + 2), authLine.end());
                authLine.clear();
                stage = Stage::Running;
                const std::string begin = "BEGIN\r\n";
                out.insert(out.end(), begin.begin(), begin.end());
                send(wire::methodCall(serial(), kBus, kBusPath, kBus, "Hello", {}, true));
                // The setting's changes, and who owns the launcher's name: only its owner is
                // heard on the setting. Both before the Get, so that no change falls between.
                send(wire::methodCall(
                    serial(), kBus, kBusPath, kBus, "AddMatch",
                    {"type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
                     "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                     "arg0='org.a11y.Status'"},
                    true));
                send(wire::methodCall(
                    serial(), kBus, kBusPath, kBus, "AddMatch",
                    {"type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                     "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                     "arg0='org.a11y.Bus'"},
                    true));
                askSetting();
                if (fd < 0) return;
                continue;
            }
            in.insert(in.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        // The session bus is gone: the setting stays as it was.
        giveUp();
        return;
    }
    size_t used = 0;
    for (size_t length; fd >= 0 && (length = wire::messageLength(in.data() + used, in.size() - used)) != 0;) {
        if (length == wire::kTooLong) return giveUp();
        handle(in.data() + used, length);
        used += length;
    }
    if (fd >= 0) in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(used));
}

void StatusWatch::handle(const uint8_t* message, size_t length) {
    wire::Header h;
    if (!wire::readHeader(message, length, &h)) return;
    std::vector<std::string> strings;
    if (h.type == wire::kSignal && h.sender == kBus && h.member == "NameOwnerChanged" &&
        h.interface == kBus && wire::stringsIn(message, length, h, 3, &strings) && h.signature == "sss" &&
        strings[0] == kLauncher) {
        // A launcher started anew may hold another setting: it is asked again.
        owner = strings[2];
        if (!owner.empty()) askSetting();
        return;
    }
    const bool reply = h.type == wire::kMethodReturn || h.type == wire::kError;
    if (reply && h.replySerial == addressSerial && addressSerial != 0) {
        addressSerial = 0;
        std::string address;
        if (h.type == wire::kMethodReturn && h.sender == owner && !owner.empty() && h.signature == "s" &&
            wire::stringsIn(message, length, h, 1, &strings))
            address = strings[0];
        auto answer = std::move(addressAnswered);
        addressAnswered = nullptr;
        if (answer) answer(address);
        return;
    }
    if (reply && h.replySerial == getSerial && getSerial != 0) {
        answered = true;
        getSerial = 0;
        // The reply comes from the name's owner at the time: the bus routes it from whom it was
        // asked of, and says who that is.
        if (h.type == wire::kError || h.sender.empty() || h.sender[0] != ':') return;
        owner = h.sender;
        const int enabled = wire::enabledIn(message, length, h.replySerial);
        if (enabled >= 0) changed(enabled == 1);
        return;
    }
    if (h.type != wire::kSignal || owner.empty() || h.sender != owner) return;
    const int enabled = wire::enabledIn(message, length, 0);
    if (enabled >= 0) changed(enabled == 1);
}
