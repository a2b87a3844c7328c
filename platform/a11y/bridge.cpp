// The session bus's accessibility setting followed, and the accessibility bus reached when it
// turns on; the tree's news handed to the AT-SPI server.
#include "platform/a11y/bridge.h"

#include "platform/a11y/atspi_server.h"
#include "platform/a11y/bus_connection.h"
#include "platform/a11y/message.h"
#include "platform/a11y/status_watch.h"
#include "platform/toolkit/tree_watch.h"

#include <cstdlib>

namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";

}  // namespace

class AccessibilityBridge::Session : public TreeWatcher {
public:
    explicit Session(const std::string& address) : sessionAddress(address) {}

    ~Session() override {
        if (treeWatcher() == this) setTreeWatcher(nullptr);
        // An unanswered GetAddress would keep the session connection and call back into this.
        if (addressAsked) {
            dbus->dbus_pending_call_cancel(addressAsked);
            dbus->dbus_pending_call_unref(addressAsked);
        }
        server.reset();
        session.reset();
    }

    // The setting, as the session bus says it: on at start, or turned on or off later.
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
        // Only now is libdbus loaded, and the session bus reached through it.
        if (!session || session->lost()) {
            session.reset();
            dbus = dbusLibrary();
            if (!dbus) return;
            session = BusConnection::session(*dbus);
            if (!session) return;
        }
        DBusMessage* get = dbus->dbus_message_new_method_call(kBusName, kBusPath, kBusName, "GetAddress");
        dbus->dbus_message_set_auto_start(get, false);
        DBusPendingCall* pending = nullptr;
        if (dbus->dbus_connection_send_with_reply(session->get(), get, &pending, DBUS_TIMEOUT_INFINITE) &&
            pending) {
            dbus->dbus_pending_call_set_notify(pending, addressReply, this, nullptr);
            addressAsked = pending;
        }
        dbus->dbus_message_unref(get);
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
    void gadgetActivated(Gadget* gadget) override {
        if (live()) server->gadgetActivated(gadget);
    }
    void windowFocused(WindowObject* window, bool focused) override {
        if (live()) server->windowFocused(window, focused);
    }
    // While the bridge is on the bus, a screen reader hears every key first.
    bool keyArrived(WindowObject* window, const DisplayEvent& event) override {
        (void)window;
        if (!live()) return false;
        server->forwardKey(event);
        return true;
    }
    void objectGone(Object* object) override {
        if (server) server->objectGone(object);
    }

private:
    std::string sessionAddress;
    const DBusLibrary* dbus = nullptr;
    std::unique_ptr<BusConnection> session;
    std::unique_ptr<AtspiServer> server;
    bool wanted = false;        // accessibility is on
    DBusPendingCall* addressAsked = nullptr;  // a GetAddress on its way

    bool live() const { return server && !server->lost(); }

    static void addressReply(DBusPendingCall* call, void* self) {
        auto* session = static_cast<Session*>(self);
        const DBusLibrary& dbus = *session->dbus;
        session->addressAsked = nullptr;
        DBusMessage* reply = dbus.dbus_pending_call_steal_reply(call);
        dbus.dbus_pending_call_unref(call);
        if (!reply) return;
        std::string address;
        bool read = false;
        if (dbus.dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
            MessageReader in(dbus, reply);
            address = in.string();
            read = !in.failed();
        }
        dbus.dbus_message_unref(reply);
        if (read && session->wanted && !session->server) session->connect(address);
    }

    void connect(const std::string& address) {
        std::unique_ptr<BusConnection> bus = BusConnection::atAddress(*dbus, address);
        if (!bus) return;
        server = std::make_unique<AtspiServer>(std::move(bus));
        setTreeWatcher(this);
    }
};

AccessibilityBridge::AccessibilityBridge() {
    // Without a session bus there is no setting to read: nothing is loaded.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return;
    session = std::make_unique<Session>(address);
    // The setting is read without libdbus, which is loaded only once it is on.
    status = StatusWatch::connect(address, [this](bool on) { session->follow(on); });
    if (!status) session.reset();
}

AccessibilityBridge::~AccessibilityBridge() {
    status.reset();
    session.reset();
}
