// A socket of the program's own where a screen reader's library may talk to it directly rather
// than through the accessibility bus: half the hops for each question. Only the same user (or
// root) can connect.
#pragma once

#include "platform/a11y/bus_connection.h"
#include "platform/a11y/dbus_library.h"
#include "platform/a11y/watch_list.h"
#include "platform/toolkit/wait_source.h"

#include <functional>
#include <memory>
#include <string>

class PeerServer : public WaitSource {
public:
    using Accepted = std::function<void(std::unique_ptr<BusConnection>)>;

    // Listens in the user's runtime directory (else the system's temporary one); null when no
    // socket can be had. Each peer that connects is handed over as a connection in the wait.
    static std::unique_ptr<PeerServer> listen(const DBusLibrary& dbus, Accepted accepted);
    ~PeerServer() override;
    PeerServer(const PeerServer&) = delete;
    PeerServer& operator=(const PeerServer&) = delete;

    // What a client opens to reach the server.
    const std::string& address() const { return where; }

    bool prepare(std::vector<pollfd>& fds) override;
    void ready(std::span<const pollfd> fds) override;

private:
    PeerServer(const DBusLibrary& dbus, DBusServer* server, Accepted accepted);
    static void newConnection(DBusServer* server, DBusConnection* connection, void* self);

    const DBusLibrary& dbus;
    DBusServer* server;
    Accepted accepted;
    WatchList watches;
    std::string where;
};
