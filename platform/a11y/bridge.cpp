// The session bus's accessibility setting followed, and the accessibility bus reached when it
// turns on, all without waiting on either bus; the tree's news handed to the AT-SPI server.
#include "platform/a11y/bridge.h"

#include "platform/a11y/atspi_server.h"
#include "platform/a11y/bus_connection.h"
#include "platform/a11y/status_watch.h"
#include "platform/toolkit/tree_watch.h"
#include "platform/toolkit/wait_source.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// After a failed try to reach the accessibility bus, the next waits this long, doubling up to
// the most, for so many tries; only while accessibility is on and the bus is not reached. Past
// them the bridge waits for news of the setting (a launcher started anew says it again).
constexpr std::chrono::milliseconds kFirstRetry{1000};
constexpr std::chrono::milliseconds kLongestRetry{30000};
constexpr int kTries = 8;

}  // namespace

// The application on the accessibility bus while the setting is on: the bus's address asked of
// the launcher, the bus opened and registered on, then the server. Each step is taken in the
// wait, as its answer comes; a step that fails is tried again later.
class AccessibilityBridge::Session : public TreeWatcher, public WaitSource {
public:
    explicit Session(StatusWatch& watch) : status(watch) { addWaitSource(this); }

    ~Session() override {
        removeWaitSource(this);
        if (treeWatcher() == this) setTreeWatcher(nullptr);
        server.reset();
        bus.reset();
    }

    // The setting, as the session bus says it: on at start, or turned on or off later.
    void follow(bool on) {
        wanted = on;
        retrying = false;
        tries = 0;
        backoff = kFirstRetry;
        if (!on) {
            // Off again: the application leaves the accessibility bus.
            if (treeWatcher() == this) setTreeWatcher(nullptr);
            server.reset();
            bus.reset();
            return;
        }
        if (!live()) reach();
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

    // The steps' answers, taken where the wait is about to sleep.
    bool prepare(std::vector<pollfd>&) override {
        if (bus && bus->registered() && !server) {
            server = std::make_unique<AtspiServer>(std::move(bus));
            setTreeWatcher(this);
            backoff = kFirstRetry;
            tries = 0;
            return true;
        }
        if (bus && bus->lost()) {
            bus.reset();
            failed();
        }
        // The accessibility bus went away under the server: reached again while the setting holds.
        if (server && server->lost() && wanted && !retrying) {
            if (treeWatcher() == this) setTreeWatcher(nullptr);
            server.reset();
            failed();
        }
        return false;
    }
    void ready(std::span<const pollfd>) override {
        if (retrying && Clock::now() >= retryAt) {
            retrying = false;
            if (wanted && !live()) reach();
        }
    }
    int sleepLimit() override {
        if (!retrying) return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(retryAt - Clock::now()).count();
        return static_cast<int>(std::max<decltype(left)>(left, 0));
    }

private:
    StatusWatch& status;
    const DBusLibrary* dbus = nullptr;
    std::unique_ptr<BusConnection> bus;  // being registered on
    std::unique_ptr<AtspiServer> server;
    bool wanted = false;  // accessibility is on
    bool asking = false;  // the launcher has been asked for the address
    bool retrying = false;
    Clock::time_point retryAt;
    std::chrono::milliseconds backoff = kFirstRetry;
    int tries = 0;

    bool live() const { return server && !server->lost(); }

    void reach() {
        if (asking || bus) return;
        server.reset();
        asking = true;
        status.askAddress([this](const std::string& address) {
            asking = false;
            if (wanted && !live()) open(address);
        });
    }

    void open(const std::string& address) {
        // Only now is libdbus loaded.
        if (!dbus) dbus = dbusLibrary();
        if (!dbus || address.empty()) return;
        bus = BusConnection::open(*dbus, address);
        if (!bus) failed();
    }

    void failed() {
        if (!wanted || status.lost() || ++tries >= kTries) return;
        retrying = true;
        retryAt = Clock::now() + backoff;
        backoff = std::min(backoff * 2, kLongestRetry);
    }
};

AccessibilityBridge::AccessibilityBridge() {
    // A peer that closes its end must never end the game: writes fail instead. Done before any
    // bus is reached, libdbus included.
    signal(SIGPIPE, SIG_IGN);
    // Without a session bus there is no setting to read: nothing is loaded.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return;
    // The setting is read without libdbus, which is loaded only once it is on.
    status = StatusWatch::connect(address, [this](bool on) {
        if (session) session->follow(on);
    });
    if (status) session = std::make_unique<Session>(*status);
}

AccessibilityBridge::~AccessibilityBridge() {
    session.reset();
    status.reset();
}
