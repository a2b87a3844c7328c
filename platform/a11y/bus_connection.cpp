// A bus connection's watches as wait entries, and the dispatch of what they read.
#include "platform/a11y/bus_connection.h"

namespace {

// Both reached through private connections, so that nothing else in the process can close them
// or end the program when the bus goes away.
DBusConnection* keptOpen(const DBusLibrary& dbus, DBusConnection* connection) {
    if (connection) dbus.dbus_connection_set_exit_on_disconnect(connection, false);
    return connection;
}

}  // namespace

std::unique_ptr<BusConnection> BusConnection::session(const DBusLibrary& dbus) {
    DBusError error;
    dbus.dbus_error_init(&error);
    DBusConnection* connection = keptOpen(dbus, dbus.dbus_bus_get_private(DBUS_BUS_SESSION, &error));
    dbus.dbus_error_free(&error);
    if (!connection) return nullptr;
    return std::unique_ptr<BusConnection>(new BusConnection(dbus, connection));
}

std::unique_ptr<BusConnection> BusConnection::atAddress(const DBusLibrary& dbus, const std::string& address) {
    DBusError error;
    dbus.dbus_error_init(&error);
    DBusConnection* connection = keptOpen(dbus, dbus.dbus_connection_open_private(address.c_str(), &error));
    if (connection && !dbus.dbus_bus_register(connection, &error)) {
        dbus.dbus_connection_close(connection);
        dbus.dbus_connection_unref(connection);
        connection = nullptr;
    }
    dbus.dbus_error_free(&error);
    if (!connection) return nullptr;
    return std::unique_ptr<BusConnection>(new BusConnection(dbus, connection));
}

std::unique_ptr<BusConnection> BusConnection::adopt(const DBusLibrary& dbus, DBusConnection* connection) {
    dbus.dbus_connection_ref(connection);
    return std::unique_ptr<BusConnection>(new BusConnection(dbus, keptOpen(dbus, connection)));
}

BusConnection::BusConnection(const DBusLibrary& library, DBusConnection* opened)
    : dbus(library), connection(opened), watches(library) {
    dbus.dbus_connection_set_watch_functions(connection, WatchList::add, WatchList::remove, WatchList::toggle,
                                             &watches, nullptr);
    addWaitSource(this);
}

BusConnection::~BusConnection() {
    removeWaitSource(this);
    dbus.dbus_connection_set_watch_functions(connection, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus.dbus_connection_close(connection);
    dbus.dbus_connection_unref(connection);
}

std::string BusConnection::uniqueName() const {
    const char* name = dbus.dbus_bus_get_unique_name(connection);
    return name ? name : "";
}

void BusConnection::send(DBusMessage* message) {
    if (!message) return;
    if (!gone) dbus.dbus_connection_send(connection, message, nullptr);
    dbus.dbus_message_unref(message);
}

bool BusConnection::dispatchAll() {
    bool any = false;
    while (dbus.dbus_connection_get_dispatch_status(connection) == DBUS_DISPATCH_DATA_REMAINS) {
        dbus.dbus_connection_dispatch(connection);
        any = true;
    }
    return any;
}

void BusConnection::checkConnected() {
    if (gone || dbus.dbus_connection_get_is_connected(connection)) return;
    gone = true;
    removeWaitSource(this);
}

bool BusConnection::prepare(std::vector<pollfd>& fds) {
    const bool handled = dispatchAll();
    checkConnected();
    if (!gone) watches.prepare(fds);
    return handled;
}

void BusConnection::ready(std::span<const pollfd> fds) {
    watches.ready(fds);
    dispatchAll();
    checkConnected();
}
