// The program's own D-Bus server for direct connections, serviced by the one wait.
#include "platform/a11y/peer_server.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

// The user's runtime directory is theirs alone; the temporary directory is the fallback, where
// the server's authentication still admits the same user (or root) only.
std::string listenAddress() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime && *runtime == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
        return std::string("unix:dir=") + runtime;
    return "unix:tmpdir=/tmp";
}

}  // namespace

std::unique_ptr<PeerServer> PeerServer::listen(const DBusLibrary& dbus, Accepted accepted) {
    DBusError error;
    dbus.dbus_error_init(&error);
    DBusServer* server = dbus.dbus_server_listen(listenAddress().c_str(), &error);
    dbus.dbus_error_free(&error);
    if (!server) return nullptr;
    // The peer proves who it is by the socket's credentials, and must be this user (or root).
    static const char* onlyExternal[] = {"EXTERNAL", nullptr};
    if (!dbus.dbus_server_set_auth_mechanisms(server, onlyExternal)) {
        dbus.dbus_server_disconnect(server);
        dbus.dbus_server_unref(server);
        return nullptr;
    }
    return std::unique_ptr<PeerServer>(new PeerServer(dbus, server, std::move(accepted)));
}

PeerServer::PeerServer(const DBusLibrary& library, DBusServer* listening, Accepted handOver)
    : dbus(library), server(listening), accepted(std::move(handOver)), watches(library) {
    if (char* address = dbus.dbus_server_get_address(server)) {
        where = address;
        dbus.dbus_free(address);
    }
    dbus.dbus_server_set_new_connection_function(server, newConnection, this, nullptr);
    dbus.dbus_server_set_watch_functions(server, WatchList::add, WatchList::remove, WatchList::toggle, &watches,
                                         nullptr);
    addWaitSource(this);
}

// The socket goes with the server.
PeerServer::~PeerServer() {
    removeWaitSource(this);
    dbus.dbus_server_set_new_connection_function(server, nullptr, nullptr, nullptr);
    dbus.dbus_server_disconnect(server);
    dbus.dbus_server_set_watch_functions(server, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus.dbus_server_unref(server);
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
