// Keys forwarded to the registry's NotifyListenersSync, and the answer's say over the window.
#include "platform/a11y/key_forwarder.h"

#include "platform/a11y/message.h"
#include "platform/backend/keysym.h"
#include "platform/toolkit/window.h"

namespace {

constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kControllerPath = "/org/a11y/atspi/registry/deviceeventcontroller";
constexpr const char* kController = "org.a11y.atspi.DeviceEventController";

// The control modifier: a key typed with it is sent by its text, as GTK sends it.
constexpr uint32_t kControlMask = 4;

// Text that shows (not a space, not a control character): sent as it is; other keys by name.
bool printable(const std::string& text) {
    if (text.empty()) return false;
    const auto first = static_cast<unsigned char>(text[0]);
    return first > 0x20 && first != 0x7f;
}

}  // namespace

namespace a11y {

DeviceEvent deviceEventFor(const DisplayEvent& key) {
    DeviceEvent e;
    e.type = key.kind == DisplayEvent::KeyUp ? 1 : 0;
    e.id = static_cast<int32_t>(key.keysym);
    e.hardwareCode = key.key;
    e.modifiers = key.modifiers & 0xffff;
    e.timestamp = static_cast<int32_t>(key.time);
    // A screen reader tells its own modifier (Insert, Caps Lock) by this name.
    const bool named = printable(key.text) || ((key.modifiers & kControlMask) && !key.text.empty());
    e.text = named ? key.text : keysymName(key.keysym);
    // As GTK's bridge decides it: whether what is sent starts with a printable character.
    e.isText = !e.text.empty() && static_cast<unsigned char>(e.text[0]) >= 0x20 && e.text[0] != 0x7f;
    return e;
}

}  // namespace a11y

KeyForwarder::KeyForwarder(BusConnection& connection) : bus(connection), dbus(connection.library()) {}

KeyForwarder::~KeyForwarder() {
    for (Pending& p : pending) {
        dbus.dbus_pending_call_cancel(p.call);
        dbus.dbus_pending_call_unref(p.call);
    }
    std::list<Pending> left;
    left.swap(pending);
    for (const Pending& p : left) deliverHeldKey(p.key);
}

void KeyForwarder::forward(const DisplayEvent& key) {
    const a11y::DeviceEvent e = a11y::deviceEventFor(key);
    DBusMessage* call =
        dbus.dbus_message_new_method_call(kRegistry, kControllerPath, kController, "NotifyListenersSync");
    if (!call) {
        deliverHeldKey(key);
        return;
    }
    {
        MessageWriter out(dbus, call);
        MessageWriter event(out, DBUS_TYPE_STRUCT, nullptr);
        // The registry reads the code and the modifiers as signed 32-bit numbers, as at-spi2's
        // own bridge writes them, and refuses the unsigned ones its interface file names.
        event.uint32(e.type);
        event.int32(e.id);
        event.int32(static_cast<int32_t>(e.hardwareCode));
        event.int32(static_cast<int32_t>(e.modifiers));
        event.int32(e.timestamp);
        event.string(e.text);
        event.boolean(e.isText);
    }
    // The registry's absence ends the call with an error at once, which the bus answers; a
    // registry that never answers keeps the key from the window, where keys do nothing.
    dbus.dbus_message_set_auto_start(call, false);
    DBusPendingCall* answer = nullptr;
    const bool sent = !bus.lost() &&
                      dbus.dbus_connection_send_with_reply(bus.get(), call, &answer, DBUS_TIMEOUT_INFINITE) &&
                      answer;
    dbus.dbus_message_unref(call);
    if (!sent) {
        deliverHeldKey(key);
        return;
    }
    pending.push_back(Pending{this, answer, key});
    dbus.dbus_pending_call_set_notify(answer, answered, &pending.back(), nullptr);
}

void KeyForwarder::answered(DBusPendingCall* call, void* entry) {
    auto* p = static_cast<Pending*>(entry);
    KeyForwarder& self = *p->owner;
    const DBusLibrary& dbus = self.dbus;
    DBusMessage* reply = dbus.dbus_pending_call_steal_reply(call);
    dbus.dbus_pending_call_unref(call);
    bool consumed = false;
    if (reply && dbus.dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
        MessageReader in(dbus, reply);
        consumed = in.boolean() && !in.failed();
    }
    if (reply) dbus.dbus_message_unref(reply);
    const DisplayEvent key = std::move(p->key);
    self.pending.remove_if([p](const Pending& q) { return &q == p; });
    if (!consumed) deliverHeldKey(key);
}
