// The program's own D-Bus server for direct connections, serviced by the one wait, its socket
// in a folder no other user can enter.
#include "platform/a11y/peer_server.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kSocketPrefix = "pellmark-a11y-";

// A folder of ours alone: a real folder (no link), owned by this user, that no one else may
// enter or write to.
bool privateFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && path[0] == '/' && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

// Sockets a run of ours left behind (killed before it could remove its own): named by the
// process, which no longer runs, or which is this one.
void removeStale(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = kSocketPrefix;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 10)
            continue;
        if (name.find_first_not_of("0123456789", prefix.size()) != std::string::npos) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid <= 0) continue;
        if (pid != getpid() && (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == getuid())
            unlink(path.c_str());
    }
    closedir(dir);
}

}  // namespace

// The user's runtime folder when it is theirs alone; else a private folder of ours in the
// system's temporary one; else none, and clients stay on the bus.
std::string PeerServer::chooseFolder(bool* made) {
    *made = false;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && privateFolder(runtime))
        return runtime;
    const char* temporary = "/tmp";
    const std::string ours = std::string(temporary) + "/pellmark-a11y-" + std::to_string(getuid());
    if (mkdir(ours.c_str(), 0700) == 0 || errno == EEXIST) {
        if (privateFolder(ours)) return *made = true, ours;
    }
    // Someone else holds that name: a folder of a fresh name, made by us.
    std::string fresh = std::string(temporary) + "/pellmark-a11y-XXXXXX";
    if (mkdtemp(fresh.data()) && privateFolder(fresh)) return *made = true, fresh;
    return "";
}

std::unique_ptr<PeerServer> PeerServer::listen(const DBusLibrary& dbus, Accepted accepted) {
    bool made = false;
    const std::string folder = chooseFolder(&made);
    if (folder.empty()) return nullptr;
    removeStale(folder);
    const std::string path = folder + "/" + kSocketPrefix + std::to_string(getpid());
    auto abandon = [&] {
        if (made) rmdir(folder.c_str());
        return nullptr;
    };
    if (path.size() >= 100 || path.find_first_of(",;=%") != std::string::npos) return abandon();
    DBusError error;
    dbus.dbus_error_init(&error);
    DBusServer* server = dbus.dbus_server_listen(("unix:path=" + path).c_str(), &error);
    dbus.dbus_error_free(&error);
    if (!server) return abandon();
    // The peer proves who it is by the socket's credentials, and must be this user (or root).
    static const char* onlyExternal[] = {"EXTERNAL", nullptr};
    if (!dbus.dbus_server_set_auth_mechanisms(server, onlyExternal)) {
        dbus.dbus_server_disconnect(server);
        dbus.dbus_server_unref(server);
        unlink(path.c_str());
        return abandon();
    }
    return std::unique_ptr<PeerServer>(
        new PeerServer(dbus, server, std::move(accepted), path, made ? folder : ""));
}

PeerServer::PeerServer(const DBusLibrary& library, DBusServer* listening, Accepted handOver,
                       std::string socket, std::string ownFolder)
    : dbus(library),
      server(listening),
      accepted(std::move(handOver)),
      watches(library),
      socketPath(std::move(socket)),
      folder(std::move(ownFolder)) {
    if (char* address = dbus.dbus_server_get_address(server)) {
        where = address;
        dbus.dbus_free(address);
    }
    dbus.dbus_server_set_new_connection_function(server, newConnection, this, nullptr);
    dbus.dbus_server_set_watch_functions(server, WatchList::add, WatchList::remove, WatchList::toggle,
                                         &watches, nullptr);
    addWaitSource(this);
}

// The socket goes with the server, and our folder with it when nothing else is in it.
PeerServer::~PeerServer() {
    removeWaitSource(this);
    dbus.dbus_server_set_new_connection_function(server, nullptr, nullptr, nullptr);
    dbus.dbus_server_disconnect(server);
    dbus.dbus_server_set_watch_functions(server, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus.dbus_server_unref(server);
    unlink(socketPath.c_str());
    if (!folder.empty()) rmdir(folder.c_str());
}

// The connection is kept by the receiver; unreferenced, libdbus would drop it on return.
void PeerServer::newConnection(DBusServer* server, DBusConnection* connection, void* self) {
    (void)server;
    auto* peers = static_cast<PeerServer*>(self);
    peers->accepted(BusConnection::adopt(peers->dbus, connection));
}

bool PeerServer::prepare(std::vector<pollfd>& fds) {
    watches.prepare(fds);
    return false;
}

void PeerServer::ready(std::span<const pollfd> fds) { watches.ready(fds); }
