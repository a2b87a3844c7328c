// A libdbus object's watches as entries of the one poll: what to sleep on, and the handling of
// what the sleep saw.
#pragma once

#include "platform/a11y/dbus_library.h"

#include <poll.h>

#include <span>
#include <vector>

class WatchList {
public:
    explicit WatchList(const DBusLibrary& dbus) : dbus(dbus) {}

    // libdbus's watch functions; the list is their data.
    static dbus_bool_t add(DBusWatch* watch, void* self);
    static void remove(DBusWatch* watch, void* self);
    static void toggle(DBusWatch* watch, void* self);

    // Appends the enabled watches' descriptors and events.
    void prepare(std::vector<pollfd>& fds);
    // Hands each watch of the last prepare what happened on its entry.
    void ready(std::span<const pollfd> fds);

private:
    const DBusLibrary& dbus;
    std::vector<DBusWatch*> watches;
    std::vector<DBusWatch*> polled;  // the watches of the last prepare, in the order of their entries
};
