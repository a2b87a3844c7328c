// One private connection to a message bus, serviced by the program's wait: its descriptors
// join the one poll, and messages are handled right after they are read.
#pragma once

#include "platform/a11y/dbus_library.h"
#include "platform/a11y/watch_list.h"
#include "platform/toolkit/wait_source.h"

#include <memory>
#include <string>
#include <vector>

class BusConnection : public WaitSource {
public:
    // The session bus, or the bus at the address; null when it cannot be reached.
    static std::unique_ptr<BusConnection> session(const DBusLibrary& dbus);
    static std::unique_ptr<BusConnection> atAddress(const DBusLibrary& dbus, const std::string& address);
    // A connection a peer made to the program's own server, taken into the wait.
    static std::unique_ptr<BusConnection> adopt(const DBusLibrary& dbus, DBusConnection* connection);
    ~BusConnection() override;

    DBusConnection* get() const { return connection; }
    const DBusLibrary& library() const { return dbus; }
    std::string uniqueName() const;
    // Sends a message and drops the caller's reference to it.
    void send(DBusMessage* message);
    // The connection ended (the bus went away); it is no longer serviced.
    bool lost() const { return gone; }

    bool prepare(std::vector<pollfd>& fds) override;
    void ready(std::span<const pollfd> fds) override;

private:
    BusConnection(const DBusLibrary& dbus, DBusConnection* connection);
    bool dispatchAll();
    void checkConnected();

    const DBusLibrary& dbus;
    DBusConnection* connection;
    WatchList watches;
    bool gone = false;
};
