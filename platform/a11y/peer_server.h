// A socket of the program's own where a screen reader's library may talk to it directly rather
// than through the accessibility bus: half the hops for each question. It lies in a folder only
// the user can enter (so no other user can even connect), and the same user (or root) alone
// passes authentication.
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

    // Listens in the user's runtime folder when it is theirs alone (owned by them, mode 0700),
    // else in a 0700 folder of ours in /tmp; null when no socket can be had. The socket is
    // named by the process: one a killed run left is removed by the next. Each peer that
    // connects is handed over as a connection in the wait.
    static std::unique_ptr<PeerServer> listen(const DBusLibrary& dbus, Accepted accepted);
    ~PeerServer() override;
    PeerServer(const PeerServer&) = delete;
    PeerServer& operator=(const PeerServer&) = delete;

    // What a client opens to reach the server.
    const std::string& address() const { return where; }

    bool prepare(std::vector<pollfd>& fds) override;
    void ready(std::span<const pollfd> fds) override;

private:
    PeerServer(const DBusLibrary& dbus, DBusServer* server, Accepted accepted, std::string socketPath,
               std::string ownFolder);
    static std::string chooseFolder(bool* made);
    static void newConnection(DBusServer* server, DBusConnection* connection, void* self);

    const DBusLibrary& dbus;
    DBusServer* server;
    Accepted accepted;
    WatchList watches;
    std::string where;
    std::string socketPath;
    std::string folder;  // made by us, removed with the socket when empty
};
