// Keys handed to the accessibility registry before the window sees them, as GTK's bridge hands
// them: a screen reader hears the keys pressed in the program's windows only this way.
#pragma once

#include "platform/a11y/bus_connection.h"
#include "platform/backend/display.h"

#include <cstdint>
#include <list>
#include <string>

namespace a11y {

// AT-SPI's device event, the argument of NotifyListenersSync: written (uiiiisb), as at-spi2-core's
// bridge writes it and its registry reads it (the interface file's (uiuuisb) is refused).
struct DeviceEvent {
    uint32_t type = 0;  // 0 pressed, 1 released
    int32_t id = 0;     // the keysym
    uint32_t hardwareCode = 0;
    uint32_t modifiers = 0;
    int32_t timestamp = 0;
    std::string text;  // what it types where that shows, else the key's name ("KP_Home")
    bool isText = false;

    bool operator==(const DeviceEvent&) const = default;
};

// The device event a display's key event stands for.
DeviceEvent deviceEventFor(const DisplayEvent& key);

}  // namespace a11y

// Sends each key to the registry's DeviceEventController without waiting: the answer, when it
// comes, says whether a listener (the screen reader) consumed the key. A consumed key goes no
// further; any other answer, an error or the registry's absence included, hands the key on to
// its window.
class KeyForwarder {
public:
    explicit KeyForwarder(BusConnection& bus);
    KeyForwarder(const KeyForwarder&) = delete;
    KeyForwarder& operator=(const KeyForwarder&) = delete;
    // Keys still waiting for their answer go on to their windows.
    ~KeyForwarder();

    void forward(const DisplayEvent& key);
    // How many keys wait for the registry's answer.
    size_t waiting() const { return pending.size(); }

private:
    struct Pending {
        KeyForwarder* owner;
        DBusPendingCall* call;
        DisplayEvent key;
    };
    BusConnection& bus;
    const DBusLibrary& dbus;
    std::list<Pending> pending;

    static void answered(DBusPendingCall* call, void* entry);
};
