// The session bus's accessibility setting followed, and the accessibility bus reached when it
// turns on; the tree's news handed to the AT-SPI server.
#include "platform/a11y/bridge.h"

#include "platform/a11y/atspi_server.h"
#include "platform/a11y/bus_connection.h"
#include "platform/a11y/message.h"
#include "platform/toolkit/tree_watch.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";

}  // namespace

class AccessibilityBridge::Session : public TreeWatcher {
public:
    Session(const DBusLibrary& library, std::unique_ptr<BusConnection> connection)
        : dbus(library), session(std::move(connection)) {
        dbus.dbus_connection_add_filter(session->get(), filter, this, nullptr);
        // Whoever owns the name later (the bus launcher starting after us) is heard too.
        dbus.dbus_bus_add_match(session->get(),
                                "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
                                "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                                "arg0='org.a11y.Status'",
                                nullptr);
        DBusMessage* get = call("org.freedesktop.DBus.Properties", "Get");
        {
            MessageWriter out(dbus, get);
            out.string(kStatus);
            out.string("IsEnabled");
        }
        send(get, enabledReply);
    }

    ~Session() override {
        if (treeWatcher() == this) setTreeWatcher(nullptr);
        server.reset();
    }

    void windowOpened(WindowObject* window) override {
        if (live()) server->windowOpened(window);
    }
    void windowClosing(WindowObject* window) override {
        if (live()) server->windowClosing(window);
    }
    void gadgetChanged(Gadget* gadget) override {
        if (live()) server->gadgetChanged(gadget);
    }
    void childAdded(LayoutGroup* group, Gadget* child) override {
        if (live()) server->childAdded(group, child);
    }
    void childRemoved(LayoutGroup* group, Gadget* child, int index) override {
        if (live()) server->childRemoved(group, child, index);
    }
    void objectGone(Object* object) override {
        if (server) server->objectGone(object);
    }

private:
    const DBusLibrary& dbus;
    std::unique_ptr<BusConnection> session;
    std::unique_ptr<AtspiServer> server;
    bool wanted = false;        // accessibility is on
    bool addressAsked = false;  // a GetAddress is on its way

    bool live() const { return server && !server->lost(); }

    // A call to the bus launcher, which is not started for it: where no launcher runs,
    // accessibility is off.
    DBusMessage* call(const char* interface, const char* member) {
        DBusMessage* message = dbus.dbus_message_new_method_call(kBusName, kBusPath, interface, member);
        dbus.dbus_message_set_auto_start(message, false);
        return message;
    }

    void send(DBusMessage* message, DBusPendingCallNotifyFunction notify) {
        DBusPendingCall* pending = nullptr;
        if (dbus.dbus_connection_send_with_reply(session->get(), message, &pending, DBUS_TIMEOUT_INFINITE) &&
            pending)
            dbus.dbus_pending_call_set_notify(pending, notify, this, nullptr);
        dbus.dbus_message_unref(message);
    }

    // The reply of a finished call, or null for an error.
    static DBusMessage* replyOf(const DBusLibrary& dbus, DBusPendingCall* call) {
        DBusMessage* reply = dbus.dbus_pending_call_steal_reply(call);
        dbus.dbus_pending_call_unref(call);
        if (reply && dbus.dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) {
            dbus.dbus_message_unref(reply);
            return nullptr;
        }
        return reply;
    }

    static void enabledReply(DBusPendingCall* call, void* self) {
        auto* session = static_cast<Session*>(self);
        DBusMessage* reply = replyOf(session->dbus, call);
        if (!reply) return;
        MessageReader in(session->dbus, reply);
        MessageReader value(in);
        const bool on = value.boolean();
        session->dbus.dbus_message_unref(reply);
        if (!value.failed()) session->follow(on);
    }

    static void addressReply(DBusPendingCall* call, void* self) {
        auto* session = static_cast<Session*>(self);
        session->addressAsked = false;
        DBusMessage* reply = replyOf(session->dbus, call);
        if (!reply) return;
        MessageReader in(session->dbus, reply);
        const std::string address = in.string();
        session->dbus.dbus_message_unref(reply);
        if (!in.failed() && session->wanted && !session->server) session->connect(address);
    }

    // PropertiesChanged of org.a11y.Status: the interface, the changed values, the invalidated.
    static DBusHandlerResult filter(DBusConnection* connection, DBusMessage* message, void* self) {
        (void)connection;
        auto* session = static_cast<Session*>(self);
        const DBusLibrary& dbus = session->dbus;
        if (!dbus.dbus_message_is_signal(message, "org.freedesktop.DBus.Properties", "PropertiesChanged"))
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        const char* path = dbus.dbus_message_get_path(message);
        if (!path || std::strcmp(path, kBusPath) != 0) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        MessageReader in(dbus, message);
        if (in.string() != kStatus) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        MessageReader changed(in);
        while (!changed.failed() && changed.type() == DBUS_TYPE_DICT_ENTRY) {
            MessageReader entry(changed);
            const std::string name = entry.string();
            MessageReader value(entry);
            if (name == "IsEnabled" && value.type() == DBUS_TYPE_BOOLEAN) session->follow(value.boolean());
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    void follow(bool on) {
        wanted = on;
        if (!on) {
            // Off again: the application leaves the accessibility bus.
            if (treeWatcher() == this) setTreeWatcher(nullptr);
            server.reset();
            return;
        }
        if (live() || addressAsked) return;
        server.reset();
        addressAsked = true;
        send(call(kBusName, "GetAddress"), addressReply);
    }

    void connect(const std::string& address) {
        std::unique_ptr<BusConnection> bus = BusConnection::atAddress(dbus, address);
        if (!bus) return;
        server = std::make_unique<AtspiServer>(std::move(bus));
        setTreeWatcher(this);
    }
};

AccessibilityBridge::AccessibilityBridge() {
    // Without a session bus there is no setting to read: nothing is loaded.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return;
    const DBusLibrary* dbus = dbusLibrary();
    if (!dbus) return;
    std::unique_ptr<BusConnection> bus = BusConnection::session(*dbus);
    if (bus) session = std::make_unique<Session>(*dbus, std::move(bus));
}

AccessibilityBridge::~AccessibilityBridge() = default;
