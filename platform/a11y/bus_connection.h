// One private connection to a message bus, serviced by the program's wait: its descriptors
// join the one poll, and messages are handled right after they are read.
#pragma once

#include "platform/a11y/dbus_library.h"
#include "platform/a11y/watch_list.h"
#include "platform/toolkit/wait_source.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class BusConnection : public WaitSource {
public:
    using Clock = std::chrono::steady_clock;
    // A message read may be this big at most; one that says it is bigger ends the connection.
    static constexpr long kMaxMessage = 1 << 20;
    // Bytes read and not yet handled, at most; libdbus reads no more until they are.
    static constexpr long kMaxUnread = 1 << 20;
    // Bytes written and not yet taken by the other end: a direct client over it is closed; on a
    // bus, messages past it are dropped (a stopped bus daemon must not fill the memory).
    static constexpr long kMaxUnsent = 2 << 20;
    // How long registering on a bus (its authentication and Hello), or a direct client's
    // authentication, may take.
    static constexpr std::chrono::milliseconds kRegisterLimit{5000};

    // The bus at the address, registered without waiting: the connection is made (a local
    // socket connects at once) and Hello goes out; its reply, within kRegisterLimit, makes it
    // registered(). Null when it cannot be opened.
    static std::unique_ptr<BusConnection> open(const DBusLibrary& dbus, const std::string& address);
    // The bus at the address, registered before it returns (tests only: it waits).
    static std::unique_ptr<BusConnection> atAddress(const DBusLibrary& dbus, const std::string& address);
    // A connection a peer made to the program's own server, taken into the wait; closed when it
    // has not authenticated within kRegisterLimit, or leaves more than kMaxUnsent unread.
    static std::unique_ptr<BusConnection> adopt(const DBusLibrary& dbus, DBusConnection* connection);
    ~BusConnection() override;

    DBusConnection* get() const { return connection; }
    const DBusLibrary& library() const { return dbus; }
    std::string uniqueName() const;
    // Registered on the bus (or, for a peer, authenticated).
    bool registered() const { return ready_; }
    bool authenticated() const;
    // Sends a message and drops the caller's reference to it.
    void send(DBusMessage* message);
    // The connection ended (the bus went away, or it broke a limit); it is no longer serviced.
    bool lost() const { return gone; }
    // Ends it now.
    void drop();

    bool prepare(std::vector<pollfd>& fds) override;
    void ready(std::span<const pollfd> fds) override;
    int sleepLimit() override;

private:
    enum class Kind { Bus, Peer };
    BusConnection(const DBusLibrary& dbus, DBusConnection* connection, Kind kind);
    bool dispatchAll();
    void checkConnected();
    static void helloReply(DBusPendingCall* call, void* self);

    const DBusLibrary& dbus;
    DBusConnection* connection;
    WatchList watches;
    Kind kind;
    bool gone = false;
    bool ready_ = false;
    bool refused = false;  // the bus answered Hello with something else than a name
    DBusPendingCall* hello = nullptr;
    Clock::time_point deadline;
};
