// The AT-SPI server's answers on a real bus: a private dbus-daemon, the server on one connection
// and a client on another, both serviced by the program's own wait. Reply signatures, names,
// the click action and errors, as a screen reader's library reads them.
#include "toolkit_fixture.h"

#include "platform/a11y/atspi_server.h"
#include "platform/a11y/bus_connection.h"
#include "platform/a11y/dbus_library.h"
#include "platform/toolkit/exec.h"

#include <dbus/dbus.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/toolkit/tree_watch.h"

namespace toolkit_test {
namespace {

// A session bus of the test's own, ended with it.
class BusDaemon {
public:
    BusDaemon() {
        int ends[2];
        if (pipe(ends) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(ends[1], 3);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=3",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        char buffer[512];
        ssize_t n;
        while ((n = read(ends[0], buffer, sizeof buffer)) > 0) {
            address_.append(buffer, static_cast<size_t>(n));
            if (address_.find('\n') != std::string::npos) break;
        }
        close(ends[0]);
        if (!address_.empty() && address_.back() == '\n') address_.pop_back();
    }
    ~BusDaemon() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

class AtspiOnABus : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        if (system("command -v dbus-daemon >/dev/null") != 0) GTEST_SKIP() << "no dbus-daemon";
        dbus = dbusLibrary();
        ASSERT_NE(dbus, nullptr);
        daemon = std::make_unique<BusDaemon>();
        ASSERT_FALSE(daemon->address().empty());
        bit = AllocSignal();
        // The display in memory stays awake while the test waits for a reply.
        testSetIdleStep([] {});
        Object* x = picture(8, 8);
        SetAttrs(x, {{BITMAP_SpokenName, "X"}});
        Object* empty = picture(8, 8, 1);
        SetAttrs(empty, {{BITMAP_SpokenName, "empty"}});
        cell = pictureButton(empty, 7);
        SetAttrs(cell, {{GA_SpokenText, "Row 1, column 1"}});
        label = button({{GA_Text, "Turn:"}, {GA_Image, x}, {GA_ReadOnly, 1}});
        w = window(group(true, false, {cell, label}), {{WA_Title, "Board"}});
        ASSERT_NE(open(w), nullptr);
        auto serverBus = BusConnection::atAddress(*dbus, daemon->address());
        ASSERT_NE(serverBus, nullptr);
        serverName = serverBus->uniqueName();
        server = std::make_unique<AtspiServer>(std::move(serverBus));
        client = BusConnection::atAddress(*dbus, daemon->address());
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override {
        peer.reset();
        client.reset();
        server.reset();
        daemon.reset();
        if (bit >= 0) FreeSignal(bit);
        ToolkitTest::TearDown();
    }

    static void replied(DBusPendingCall* call, void* self) {
        auto* test = static_cast<AtspiOnABus*>(self);
        test->reply = dbus_pending_call_steal_reply(call);
        dbus_pending_call_unref(call);
        Signal(1u << test->bit);
    }

    // Calls the server and waits for its answer, the program's wait servicing both ends.
    DBusMessage* ask(const std::string& path, const char* interface, const char* member,
                     std::function<void(DBusMessageIter*)> arguments = {}) {
        if (reply) dbus_message_unref(reply);
        reply = nullptr;
        DBusMessage* call = dbus_message_new_method_call(serverName.c_str(), path.c_str(), interface, member);
        if (arguments) {
            DBusMessageIter it;
            dbus_message_iter_init_append(call, &it);
            arguments(&it);
        }
        DBusPendingCall* pending = nullptr;
        BusConnection* through = via ? via : peer ? peer.get() : client.get();
        EXPECT_TRUE(dbus_connection_send_with_reply(through->get(), call, &pending, 5000));
        dbus_pending_call_set_notify(pending, replied, this, nullptr);
        dbus_message_unref(call);
        Wait(1u << bit);
        return reply;
    }
    static std::string signature(DBusMessage* m) { return m ? dbus_message_get_signature(m) : "(none)"; }
    static std::string errorName(DBusMessage* m) {
        return m && dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_ERROR ? dbus_message_get_error_name(m) : "";
    }
    // The paths in an a(so) or (so) reply, in order.
    static std::vector<std::string> paths(DBusMessage* m) {
        std::vector<std::string> found;
        DBusMessageIter it, inner, pair;
        if (!dbus_message_iter_init(m, &it)) return found;
        auto take = [&](DBusMessageIter* structure) {
            dbus_message_iter_recurse(structure, &pair);
            dbus_message_iter_next(&pair);
            const char* path = nullptr;
            dbus_message_iter_get_basic(&pair, &path);
            found.push_back(path);
        };
        if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRUCT) {
            take(&it);
            return found;
        }
        dbus_message_iter_recurse(&it, &inner);
        while (dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_STRUCT) {
            take(&inner);
            dbus_message_iter_next(&inner);
        }
        return found;
    }
    static std::string text(DBusMessage* m) {
        DBusMessageIter it;
        const char* value = nullptr;
        if (signature(m) != "s" || !dbus_message_iter_init(m, &it)) return "(no text)";
        dbus_message_iter_get_basic(&it, &value);
        return value;
    }
    std::string name(const std::string& path) {
        DBusMessage* m = ask(path, "org.freedesktop.DBus.Properties", "Get", [](DBusMessageIter* it) {
            const char* interface = "org.a11y.atspi.Accessible";
            const char* property = "Name";
            dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &interface);
            dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &property);
        });
        DBusMessageIter it, value;
        if (signature(m) != "v" || !dbus_message_iter_init(m, &it)) return "(no name)";
        dbus_message_iter_recurse(&it, &value);
        const char* text = nullptr;
        dbus_message_iter_get_basic(&value, &text);
        return text;
    }
    // The path of the node reached from the root by child indexes.
    std::string pathTo(std::vector<int> indexes) {
        std::string path = "/org/a11y/atspi/accessible/root";
        for (int index : indexes) {
            const std::vector<std::string> children =
                paths(ask(path, "org.a11y.atspi.Accessible", "GetChildren"));
            if (index >= static_cast<int>(children.size())) return "(none)";
            path = children[index];
        }
        return path;
    }

    const DBusLibrary* dbus = nullptr;
    std::unique_ptr<BusDaemon> daemon;
    std::unique_ptr<AtspiServer> server;
    std::unique_ptr<BusConnection> client;
    std::unique_ptr<BusConnection> peer;  // when set, questions go to the server directly
    BusConnection* via = nullptr;         // when set, questions go on this connection
    std::string serverName;
    DBusMessage* reply = nullptr;
    int bit = -1;
    Object* cell = nullptr;
    Object* label = nullptr;
    Object* w = nullptr;
};

TEST_F(AtspiOnABus, RepliesHaveTheSignaturesAScreenReaderReads) {
    const std::string root = "/org/a11y/atspi/accessible/root";
    const std::string cellPath = pathTo({0, 0, 0});
    struct Case {
        std::string path;
        const char* interface;
        const char* member;
        const char* expected;
    };
    const Case cases[] = {
        {root, "org.a11y.atspi.Accessible", "GetChildren", "a(so)"},
        {root, "org.a11y.atspi.Accessible", "GetRole", "u"},
        {root, "org.a11y.atspi.Accessible", "GetApplication", "(so)"},
        {cellPath, "org.a11y.atspi.Accessible", "GetState", "au"},
        {cellPath, "org.a11y.atspi.Accessible", "GetRelationSet", "a(ua(so))"},
        {cellPath, "org.a11y.atspi.Accessible", "GetAttributes", "a{ss}"},
        {cellPath, "org.a11y.atspi.Accessible", "GetInterfaces", "as"},
        {cellPath, "org.a11y.atspi.Accessible", "GetIndexInParent", "i"},
        {cellPath, "org.a11y.atspi.Action", "GetActions", "a(sss)"},
        {cellPath, "org.a11y.atspi.Component", "GetSize", "ii"},
        {"/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems", "a((so)(so)(so)iiassusau)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(signature(ask(c.path, c.interface, c.member)), c.expected) << c.member << " on " << c.path;
    DBusMessage* extents = ask(cellPath, "org.a11y.atspi.Component", "GetExtents", [](DBusMessageIter* it) {
        dbus_uint32_t window = 1;
        dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &window);
    });
    EXPECT_EQ(signature(extents), "(iiii)");
}

TEST_F(AtspiOnABus, NamesRolesAndTheClick) {
    EXPECT_EQ(name("/org/a11y/atspi/accessible/root"), "pellmark");
    EXPECT_EQ(name(pathTo({0})), "Board");
    const std::string cellPath = pathTo({0, 0, 0});
    EXPECT_EQ(name(cellPath), "empty");
    EXPECT_EQ(name(pathTo({0, 0, 1})), "Turn: X");

    // The click does what a pointer's click does: the program hears the cell's release.
    DBusMessage* clicked = ask(cellPath, "org.a11y.atspi.Action", "DoAction", [](DBusMessageIter* it) {
        dbus_int32_t first = 0;
        dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &first);
    });
    ASSERT_EQ(signature(clicked), "b");
    DBusMessageIter it;
    dbus_bool_t done = false;
    dbus_message_iter_init(clicked, &it);
    dbus_message_iter_get_basic(&it, &done);
    EXPECT_TRUE(done);
    uint16_t code = 0;
    EXPECT_EQ(IDoMethod(w, WM_HANDLEINPUT, &code), WMHI_GADGETUP | 7u);

    // A label has no action; an unknown path is no object.
    EXPECT_EQ(errorName(ask(pathTo({0, 0, 1}), "org.a11y.atspi.Action", "DoAction")),
              DBUS_ERROR_UNKNOWN_METHOD);
    EXPECT_EQ(errorName(ask("/org/a11y/atspi/accessible/999999", "org.a11y.atspi.Accessible", "GetRole")),
              DBUS_ERROR_UNKNOWN_OBJECT);
}

// A screen reader's library asks the application where to reach it directly and then talks to
// it without the bus in between: the same answers and the same click, from the user's runtime
// directory, and no socket left behind.
TEST_F(AtspiOnABus, ADirectConnectionAnswersAsTheBusDoes) {
    char folder[] = "/tmp/pellmark-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char* before = getenv("XDG_RUNTIME_DIR");
    const std::string saved = before ? before : "";
    setenv("XDG_RUNTIME_DIR", folder, 1);
    const std::string root = "/org/a11y/atspi/accessible/root";
    const std::string address = text(ask(root, "org.a11y.atspi.Application", "GetApplicationBusAddress"));
    EXPECT_EQ(address.rfind("unix:", 0), 0u) << address;
    EXPECT_NE(address.find(folder), std::string::npos) << address;
    EXPECT_EQ(text(ask(root, "org.a11y.atspi.Application", "GetApplicationBusAddress")), address)
        << "one socket for every client";
    const std::string cellPath = pathTo({0, 0, 0});

    DBusError error;
    dbus_error_init(&error);
    DBusConnection* direct = dbus_connection_open_private(address.c_str(), &error);
    ASSERT_NE(direct, nullptr) << (error.message ? error.message : "");
    peer = BusConnection::adopt(*dbus, direct);
    dbus_connection_unref(direct);
    EXPECT_EQ(name(cellPath), "empty");
    EXPECT_EQ(name(pathTo({0, 0, 1})), "Turn: X");
    EXPECT_EQ(signature(ask("/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems")),
              "a((so)(so)(so)iiassusau)");
    DBusMessage* clicked = ask(cellPath, "org.a11y.atspi.Action", "DoAction", [](DBusMessageIter* it) {
        dbus_int32_t first = 0;
        dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &first);
    });
    EXPECT_EQ(signature(clicked), "b");
    uint16_t code = 0;
    EXPECT_EQ(IDoMethod(w, WM_HANDLEINPUT, &code), WMHI_GADGETUP | 7u);

    // The application leaves the accessibility bus: its socket goes with it.
    peer.reset();
    server.reset();
    std::string left = std::string("ls -A ") + folder + " | grep -q .";
    EXPECT_NE(system(left.c_str()), 0) << "a socket was left in " << folder;
    rmdir(folder);
    if (before)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// The signals the server sends, as "Member detail one" from the path.
class Signals {
public:
    explicit Signals(DBusConnection* connection) : connection_(connection) {
        dbus_bus_add_match(connection, "type='signal',interface='org.a11y.atspi.Event.Object'", nullptr);
        dbus_bus_add_match(connection, "type='signal',interface='org.a11y.atspi.Event.Window'", nullptr);
        dbus_connection_add_filter(connection, heard, this, nullptr);
    }
    ~Signals() { dbus_connection_remove_filter(connection_, heard, this); }
    std::vector<std::string> seen;

private:
    DBusConnection* connection_;
    static DBusHandlerResult heard(DBusConnection*, DBusMessage* m, void* self) {
        if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_SIGNAL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        DBusMessageIter it;
        const char* detail = "";
        dbus_int32_t one = 0;
        if (dbus_message_iter_init(m, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
            dbus_message_iter_get_basic(&it, &detail);
            if (dbus_message_iter_next(&it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_INT32)
                dbus_message_iter_get_basic(&it, &one);
        }
        if (std::string(dbus_message_get_interface(m)).rfind("org.a11y.atspi.Event.", 0) != 0)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        static_cast<Signals*>(self)->seen.push_back(std::string(dbus_message_get_path(m)) + " " +
                                                    dbus_message_get_member(m) + " " + detail + " " +
                                                    std::to_string(one));
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
};

// Hands the tree's news and the window's keys to the server, as the bridge does while it is on
// the bus.
struct KeysToServer : TreeWatcher {
    AtspiServer* server = nullptr;
    void windowOpened(WindowObject* window) override { server->windowOpened(window); }
    void windowClosing(WindowObject* window) override { server->windowClosing(window); }
    bool keyArrived(WindowObject*, const DisplayEvent& event) override {
        server->forwardKey(event);
        return true;
    }
    void gadgetActivated(Gadget* gadget) override { server->gadgetActivated(gadget); }
    void windowFocused(WindowObject* window, bool focused) override {
        server->windowFocused(window, focused);
    }
};

class Watching {
public:
    explicit Watching(TreeWatcher* watcher) { setTreeWatcher(watcher); }
    ~Watching() { setTreeWatcher(nullptr); }
};

// A registry of the test's own: it takes the registry's name and answers NotifyListenersSync with
// the consumption it is told, keeping what it was sent.
class FakeRegistry {
public:
    FakeRegistry(const DBusLibrary& dbus, const std::string& address, int bit) : bit_(bit) {
        bus = BusConnection::atAddress(dbus, address);
        if (!bus) return;
        owned = dbus_bus_request_name(bus->get(), "org.a11y.atspi.Registry", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                      nullptr) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        static const DBusObjectPathVTable table{nullptr, handle, nullptr, nullptr, nullptr, nullptr};
        dbus_connection_register_object_path(bus->get(), "/org/a11y/atspi/registry/deviceeventcontroller",
                                             &table, this);
    }
    std::unique_ptr<BusConnection> bus;
    bool owned = false;
    bool consume = false;
    std::vector<std::string> calls;  // "signature: values"

private:
    int bit_;
    static DBusHandlerResult handle(DBusConnection* connection, DBusMessage* m, void* self) {
        auto* registry = static_cast<FakeRegistry*>(self);
        if (!dbus_message_is_method_call(m, "org.a11y.atspi.DeviceEventController", "NotifyListenersSync"))
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        std::string line = std::string(dbus_message_get_signature(m)) + ":";
        DBusMessageIter it, inner;
        dbus_message_iter_init(m, &it);
        dbus_message_iter_recurse(&it, &inner);
        do {
            const int type = dbus_message_iter_get_arg_type(&inner);
            if (type == DBUS_TYPE_STRING) {
                const char* text = nullptr;
                dbus_message_iter_get_basic(&inner, &text);
                line += std::string(" '") + text + "'";
            } else if (type != DBUS_TYPE_INVALID) {
                dbus_uint64_t value = 0;
                dbus_message_iter_get_basic(&inner, &value);
                line += " " + std::to_string(type == DBUS_TYPE_BOOLEAN ? value & 1 : value & 0xffffffff);
            }
        } while (dbus_message_iter_next(&inner));
        registry->calls.push_back(line);
        DBusMessage* reply = dbus_message_new_method_return(m);
        dbus_bool_t consumed = registry->consume;
        dbus_message_append_args(reply, DBUS_TYPE_BOOLEAN, &consumed, DBUS_TYPE_INVALID);
        dbus_connection_send(connection, reply, nullptr);
        dbus_message_unref(reply);
        Signal(1u << registry->bit_);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
};

DisplayEvent keyEvent(DisplayEvent::Kind kind, uint32_t code, uint32_t keysym, uint32_t modifiers,
                      const char* text) {
    DisplayEvent e;
    e.kind = kind;
    e.key = code;
    e.keysym = keysym;
    e.modifiers = modifiers;
    e.time = 1234;
    e.text = text;
    return e;
}

// Every key goes to the registry first, as GTK's bridge sends it; the registry's answer decides
// whether the window sees it. A key the registry is not there to answer still reaches it.
TEST_F(AtspiOnABus, KeysGoToTheRegistryAndOnlyUnconsumedOnesReachTheWindow) {
    auto fake = std::make_unique<FakeRegistry>(*dbus, daemon->address(), bit);
    ASSERT_TRUE(fake->owned);
    KeysToServer keys;
    keys.server = server.get();
    Watching watching(&keys);
    struct Case {
        const char* name;
        DisplayEvent key;
        bool consume;
        std::string sent;
        bool reachesWindow;
    };
    const Case cases[] = {
        {"the keypad's Home, a screen reader's review key, consumed",
         keyEvent(DisplayEvent::Key, 79, 0xff95, 0x10, ""), true, "(uiiiisb): 0 65429 79 16 1234 'KP_Home' 1",
         false},
        {"its release, consumed", keyEvent(DisplayEvent::KeyUp, 79, 0xff95, 0x10, ""), true,
         "(uiiiisb): 1 65429 79 16 1234 'KP_Home' 1", false},
        {"a letter, not consumed", keyEvent(DisplayEvent::Key, 38, 'a', 0, "a"), false,
         "(uiiiisb): 0 97 38 0 1234 'a' 1", true},
        {"Insert with Shift, not consumed", keyEvent(DisplayEvent::Key, 118, 0xff63, 1, ""), false,
         "(uiiiisb): 0 65379 118 1 1234 'Insert' 1", true},
        {"Control+Return", keyEvent(DisplayEvent::Key, 36, 0xff0d, 4, "\r"), false,
         "(uiiiisb): 0 65293 36 4 1234 '\r' 0", true},
        {"a release, not consumed: the window has no use for it",
         keyEvent(DisplayEvent::KeyUp, 38, 'a', 0, "a"), false, "(uiiiisb): 1 97 38 0 1234 'a' 1", false},
    };
    for (const Case& c : cases) {
        fake->consume = c.consume;
        fake->calls.clear();
        testDisplayEvent(w, c.key);
        Wait(1u << bit);
        // Asked after the answer and on the same connection, the server has read the answer once
        // this question's comes back.
        via = fake->bus.get();
        ask(pathTo({0}), "org.a11y.atspi.Accessible", "GetRole");
        via = nullptr;
        EXPECT_EQ(fake->calls, std::vector<std::string>{c.sent}) << c.name;
        uint16_t code = 0;
        const uint32_t message = IDoMethod(w, WM_HANDLEINPUT, &code);
        if (c.reachesWindow)
            EXPECT_EQ(message, WMHI_RAWKEY | c.key.key) << c.name;
        else
            EXPECT_EQ(message, WMHI_LASTMSG) << c.name;
    }

    // Without a registry the bus answers at once with an error, and the key goes on.
    fake.reset();
    testDisplayEvent(w, keyEvent(DisplayEvent::Key, 38, 'a', 0, "a"));
    uint16_t code = 0;
    uint32_t message = WMHI_LASTMSG;
    for (int round = 0; round < 50 && message == WMHI_LASTMSG; ++round) {
        ask(pathTo({0}), "org.a11y.atspi.Accessible", "GetRole");
        message = IDoMethod(w, WM_HANDLEINPUT, &code);
    }
    EXPECT_EQ(message, WMHI_RAWKEY | 38u);
}

// A cell released by the pointer takes the screen reader's attention as a click through its
// action does; the window says it is active when it gains the keyboard focus and inactive when
// it loses it, and gives the attention back to the cell.
TEST_F(AtspiOnABus, FocusFollowsThePointerAndTheWindowsKeyboardFocus) {
    KeysToServer watcher;
    watcher.server = server.get();
    Watching watching(&watcher);
    Signals signals(client->get());
    const std::string framePath = pathTo({0});
    const std::string cellPath = pathTo({0, 0, 0});
    auto states = [&](const std::string& path) {
        DBusMessage* m = ask(path, "org.a11y.atspi.Accessible", "GetState");
        DBusMessageIter it, inner;
        dbus_uint32_t low = 0;
        dbus_message_iter_init(m, &it);
        dbus_message_iter_recurse(&it, &inner);
        dbus_message_iter_get_basic(&inner, &low);
        return low;
    };
    constexpr uint32_t kActive = 1u << 1, kFocused = 1u << 12;
    // The window manager focuses the window that opened: it was the active one already.
    DisplayEvent gained;
    gained.kind = DisplayEvent::FocusIn;
    testDisplayEvent(w, gained);
    ask(framePath, "org.a11y.atspi.Accessible", "GetRole");
    signals.seen.clear();

    testClickGadget(cell);
    ask(framePath, "org.a11y.atspi.Accessible", "GetRole");
    EXPECT_EQ(signals.seen, std::vector<std::string>{cellPath + " StateChanged focused 1"});
    EXPECT_TRUE(states(cellPath) & kFocused);
    EXPECT_TRUE(states(framePath) & kActive);

    signals.seen.clear();
    DisplayEvent away;
    away.kind = DisplayEvent::FocusOut;
    testDisplayEvent(w, away);
    ask(framePath, "org.a11y.atspi.Accessible", "GetRole");
    EXPECT_EQ(signals.seen,
              (std::vector<std::string>{framePath + " StateChanged active 0", framePath + " Deactivate  0"}));
    EXPECT_FALSE(states(framePath) & kActive);

    signals.seen.clear();
    testDisplayEvent(w, gained);
    ask(framePath, "org.a11y.atspi.Accessible", "GetRole");
    EXPECT_EQ(signals.seen,
              (std::vector<std::string>{framePath + " StateChanged active 1", framePath + " Activate  0",
                                        cellPath + " StateChanged focused 1"}));
    EXPECT_TRUE(states(framePath) & kActive);
}

// A dialog that opens takes the attention, and its text is its description, every line of it,
// the short ones included; its labels say they describe it.
TEST_F(AtspiOnABus, ADialogIsDescribedByItsWholeText) {
    KeysToServer watcher;
    watcher.server = server.get();
    Watching watching(&watcher);
    Signals signals(client->get());
    Object* title = button({{GA_Text, "\"Pellmark\" v1.1"}, {GA_ReadOnly, 1}});
    Object* rule =
        button({{GA_Text, "The first player to complete a line of five marks wins."}, {GA_ReadOnly, 1}});
    Object* about = window(group(true, false, {title, rule}), {{WA_Title, "About"}});
    ASSERT_NE(open(about), nullptr);
    const std::string dialogPath = pathTo({1});
    ask(dialogPath, "org.a11y.atspi.Accessible", "GetRole");
    EXPECT_NE(std::find(signals.seen.begin(), signals.seen.end(), dialogPath + " StateChanged focused 1"),
              signals.seen.end());
    DBusMessage* d = ask(dialogPath, "org.freedesktop.DBus.Properties", "Get", [](DBusMessageIter* it) {
        const char* interface = "org.a11y.atspi.Accessible";
        const char* property = "Description";
        dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &interface);
        dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &property);
    });
    DBusMessageIter it, value;
    ASSERT_TRUE(dbus_message_iter_init(d, &it));
    dbus_message_iter_recurse(&it, &value);
    const char* description = nullptr;
    dbus_message_iter_get_basic(&value, &description);
    EXPECT_STREQ(description, "\"Pellmark\" v1.1 The first player to complete a line of five marks wins.");
    // The relations: the dialog described by both lines, each line a description for it.
    auto relations = [&](const std::string& path) {
        std::vector<std::string> found;
        DBusMessage* m = ask(path, "org.a11y.atspi.Accessible", "GetRelationSet");
        DBusMessageIter top, list, relation, targets;
        dbus_message_iter_init(m, &top);
        dbus_message_iter_recurse(&top, &list);
        while (dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT) {
            dbus_message_iter_recurse(&list, &relation);
            dbus_uint32_t type = 0;
            dbus_message_iter_get_basic(&relation, &type);
            dbus_message_iter_next(&relation);
            dbus_message_iter_recurse(&relation, &targets);
            int count = 0;
            while (dbus_message_iter_get_arg_type(&targets) == DBUS_TYPE_STRUCT) {
                ++count;
                dbus_message_iter_next(&targets);
            }
            found.push_back(std::to_string(type) + " x" + std::to_string(count));
            dbus_message_iter_next(&list);
        }
        return found;
    };
    EXPECT_EQ(relations(dialogPath), std::vector<std::string>{"18 x2"});
    EXPECT_EQ(relations(pathTo({1, 0, 0})), std::vector<std::string>{"17 x1"});
    EXPECT_EQ(relations(pathTo({0, 0, 1})), std::vector<std::string>{}) << "a label of the main window";
}

}  // namespace
}  // namespace toolkit_test
