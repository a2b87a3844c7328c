// A bus connection's watches as wait entries, and the dispatch of what they read.
#include "platform/a11y/bus_connection.h"

#include <algorithm>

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

BusConnection::BusConnection(const DBusLibrary& library, DBusConnection* opened)
    : dbus(library), connection(opened) {
    dbus.dbus_connection_set_watch_functions(connection, addWatch, removeWatch, toggleWatch, this, nullptr);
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

dbus_bool_t BusConnection::addWatch(DBusWatch* watch, void* self) {
    static_cast<BusConnection*>(self)->watches.push_back(watch);
    return true;
}

void BusConnection::removeWatch(DBusWatch* watch, void* self) {
    auto* bus = static_cast<BusConnection*>(self);
    std::erase(bus->watches, watch);
    std::replace(bus->polled.begin(), bus->polled.end(), watch, static_cast<DBusWatch*>(nullptr));
}

// Enabled or not is read at every prepare.
void BusConnection::toggleWatch(DBusWatch* watch, void* self) {
    (void)watch;
    (void)self;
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
    polled.clear();
    if (gone) return handled;
    for (DBusWatch* watch : watches) {
        if (!dbus.dbus_watch_get_enabled(watch)) continue;
        const unsigned flags = dbus.dbus_watch_get_flags(watch);
        short events = 0;
        if (flags & DBUS_WATCH_READABLE) events |= POLLIN;
        if (flags & DBUS_WATCH_WRITABLE) events |= POLLOUT;
        fds.push_back(pollfd{dbus.dbus_watch_get_unix_fd(watch), events, 0});
        polled.push_back(watch);
    }
    return handled;
}

void BusConnection::ready(std::span<const pollfd> fds) {
    for (size_t i = 0; i < polled.size() && i < fds.size(); ++i) {
        unsigned flags = 0;
        if (fds[i].revents & POLLIN) flags |= DBUS_WATCH_READABLE;
        if (fds[i].revents & POLLOUT) flags |= DBUS_WATCH_WRITABLE;
        if (fds[i].revents & POLLERR) flags |= DBUS_WATCH_ERROR;
        if (fds[i].revents & POLLHUP) flags |= DBUS_WATCH_HANGUP;
        // A watch removed by an earlier one's handling stands as null.
        if (flags && polled[i]) dbus.dbus_watch_handle(polled[i], flags);
    }
    dispatchAll();
    checkConnected();
}
