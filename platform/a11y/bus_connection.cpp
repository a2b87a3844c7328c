// A bus connection's watches as wait entries, the dispatch of what they read, registration
// without waiting, and the limits on what a connection may hold.
#include "platform/a11y/bus_connection.h"

#include "platform/a11y/unix_address.h"

namespace {

// Both reached through private connections, so that nothing else in the process can close them
// or end the program when the bus goes away.
DBusConnection* keptOpen(const DBusLibrary& dbus, DBusConnection* connection) {
    if (!connection) return nullptr;
    dbus.dbus_connection_set_exit_on_disconnect(connection, false);
    dbus.dbus_connection_set_max_message_size(connection, BusConnection::kMaxMessage);
    dbus.dbus_connection_set_max_received_size(connection, BusConnection::kMaxUnread);
    return connection;
}

int millisecondsUntil(BusConnection::Clock::time_point when) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(when - BusConnection::Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::unique_ptr<BusConnection> BusConnection::open(const DBusLibrary& dbus, const std::string& address) {
    // libdbus connects with a blocking connect(), which a local socket takes at once unless its
    // listen queue is full (a stopped or flooded bus daemon): that is found out first, without
    // waiting, and counts as a failed try.
    if (!acceptsConnections(address)) return nullptr;
    DBusError error;
    dbus.dbus_error_init(&error);
    DBusConnection* connection = keptOpen(dbus, dbus.dbus_connection_open_private(address.c_str(), &error));
    dbus.dbus_error_free(&error);
    if (!connection) return nullptr;
    std::unique_ptr<BusConnection> bus(new BusConnection(dbus, connection, Kind::Bus));
    DBusMessage* call = dbus.dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus", "Hello");
    if (!call ||
        !dbus.dbus_connection_send_with_reply(connection, call, &bus->hello, DBUS_TIMEOUT_INFINITE) ||
        !bus->hello) {
        if (call) dbus.dbus_message_unref(call);
        return nullptr;
    }
    dbus.dbus_message_unref(call);
    dbus.dbus_pending_call_set_notify(bus->hello, helloReply, bus.get(), nullptr);
    return bus;
}

// The bus's answer to Hello names the connection; only then is it registered.
void BusConnection::helloReply(DBusPendingCall* call, void* self) {
    auto* bus = static_cast<BusConnection*>(self);
    const DBusLibrary& dbus = bus->dbus;
    DBusMessage* reply = dbus.dbus_pending_call_steal_reply(call);
    dbus.dbus_pending_call_unref(call);
    bus->hello = nullptr;
    const char* signature = reply ? dbus.dbus_message_get_signature(reply) : nullptr;
    DBusMessageIter it;
    const char* name = nullptr;
    if (reply && dbus.dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN && signature &&
        std::string(signature) == "s" && dbus.dbus_message_iter_init(reply, &it)) {
        dbus.dbus_message_iter_get_basic(&it, &name);
        if (name && *name == ':' && dbus.dbus_bus_set_unique_name(bus->connection, name)) bus->ready_ = true;
    }
    if (reply) dbus.dbus_message_unref(reply);
    // Dropped once the dispatch that brought the answer is over.
    if (!bus->ready_) bus->refused = true;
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
    std::unique_ptr<BusConnection> bus(new BusConnection(dbus, connection, Kind::Bus));
    bus->ready_ = true;
    return bus;
}

std::unique_ptr<BusConnection> BusConnection::adopt(const DBusLibrary& dbus, DBusConnection* connection) {
    dbus.dbus_connection_ref(connection);
    return std::unique_ptr<BusConnection>(new BusConnection(dbus, keptOpen(dbus, connection), Kind::Peer));
}

BusConnection::BusConnection(const DBusLibrary& library, DBusConnection* opened, Kind what)
    : dbus(library),
      connection(opened),
      watches(library),
      kind(what),
      deadline(Clock::now() + kRegisterLimit) {
    dbus.dbus_connection_set_watch_functions(connection, WatchList::add, WatchList::remove, WatchList::toggle,
                                             &watches, nullptr);
    addWaitSource(this);
}

BusConnection::~BusConnection() {
    removeWaitSource(this);
    if (hello) {
        dbus.dbus_pending_call_cancel(hello);
        dbus.dbus_pending_call_unref(hello);
    }
    dbus.dbus_connection_set_watch_functions(connection, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus.dbus_connection_close(connection);
    dbus.dbus_connection_unref(connection);
}

std::string BusConnection::uniqueName() const {
    const char* name = dbus.dbus_bus_get_unique_name(connection);
    return name ? name : "";
}

bool BusConnection::authenticated() const { return dbus.dbus_connection_get_is_authenticated(connection); }

void BusConnection::send(DBusMessage* message) {
    if (!message) return;
    if (!gone && dbus.dbus_connection_get_outgoing_size(connection) <= kMaxUnsent)
        dbus.dbus_connection_send(connection, message, nullptr);
    dbus.dbus_message_unref(message);
}

void BusConnection::drop() {
    if (gone) return;
    gone = true;
    dbus.dbus_connection_close(connection);
    removeWaitSource(this);
}

bool BusConnection::dispatchAll() {
    bool any = false;
    while (!gone && dbus.dbus_connection_get_dispatch_status(connection) == DBUS_DISPATCH_DATA_REMAINS) {
        dbus.dbus_connection_dispatch(connection);
        any = true;
        // A client that reads none of its answers is closed rather than kept in memory.
        if (kind == Kind::Peer && dbus.dbus_connection_get_outgoing_size(connection) > kMaxUnsent) drop();
    }
    return any;
}

void BusConnection::checkConnected() {
    if (!gone && !dbus.dbus_connection_get_is_connected(connection)) {
        gone = true;
        removeWaitSource(this);
    }
    if (gone) return;
    // Registration, or a peer's authentication, took too long: a bus that stalls makes
    // accessibility late, never the game; a silent client gives its place up.
    const bool waiting = kind == Kind::Bus ? !ready_ : !authenticated();
    if (refused || (waiting && Clock::now() >= deadline)) drop();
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

int BusConnection::sleepLimit() {
    if (gone) return -1;
    const bool waiting = kind == Kind::Bus ? !ready_ : !authenticated();
    return waiting ? millisecondsUntil(deadline) : -1;
}
