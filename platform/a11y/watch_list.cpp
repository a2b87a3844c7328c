// libdbus watches kept for the one poll.
#include "platform/a11y/watch_list.h"

#include <algorithm>

// The pointer is only borrowed, since libdbus owns its watches. One added while ready is handling
// events joins the poll at the next prepare, because polled is left alone here.
dbus_bool_t WatchList::add(DBusWatch* watch, void* self) {
    static_cast<WatchList*>(self)->watches.push_back(watch);
    return true;
}

void WatchList::remove(DBusWatch* watch, void* self) {
    auto* list = static_cast<WatchList*>(self);
    std::erase(list->watches, watch);
    // This can run from inside ready's loop, so the slot is nulled and not erased: erasing would
    // shift later watches onto their neighbours' poll results.
    std::replace(list->polled.begin(), list->polled.end(), watch, static_cast<DBusWatch*>(nullptr));
}

// Enabled or not is read at every prepare.
void WatchList::toggle(DBusWatch* watch, void* self) {
    (void)watch;
    (void)self;
}

void WatchList::prepare(std::vector<pollfd>& fds) {
    polled.clear();
    for (DBusWatch* watch : watches) {
        if (!dbus.dbus_watch_get_enabled(watch)) continue;
        const unsigned flags = dbus.dbus_watch_get_flags(watch);
        short events = 0;
        if (flags & DBUS_WATCH_READABLE) events |= POLLIN;
        if (flags & DBUS_WATCH_WRITABLE) events |= POLLOUT;
        // Entry and watch are appended together, so ready must be given the span that starts at
        // the first entry added here.
        fds.push_back(pollfd{dbus.dbus_watch_get_unix_fd(watch), events, 0});
        polled.push_back(watch);
    }
}

void WatchList::ready(std::span<const pollfd> fds) {
    for (size_t i = 0; i < polled.size() && i < fds.size(); ++i) {
        unsigned flags = 0;
        if (fds[i].revents & POLLIN) flags |= DBUS_WATCH_READABLE;
        if (fds[i].revents & POLLOUT) flags |= DBUS_WATCH_WRITABLE;
        // poll reports errors and hang-ups unasked, which is why prepare never requests them.
        if (fds[i].revents & POLLERR) flags |= DBUS_WATCH_ERROR;
        if (fds[i].revents & POLLHUP) flags |= DBUS_WATCH_HANGUP;
        // A watch removed by an earlier one's handling stands as null.
        if (flags && polled[i]) dbus.dbus_watch_handle(polled[i], flags);
    }
}
