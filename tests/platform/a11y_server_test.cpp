// The AT-SPI server's answers on a real bus: a private dbus-daemon, the server on one connection
// and a client on another, both serviced by the program's own wait. Reply signatures, names,
// the click action and errors, as a screen reader's library reads them; hostile and random calls;
// registering on a stopped bus; the registry's answer; the direct socket's folder and limits.
#include "toolkit_fixture.h"

#include "platform/a11y/atspi_server.h"
#include "platform/a11y/bus_connection.h"
#include "platform/a11y/dbus_library.h"
#include "platform/toolkit/exec.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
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
    pid_t pid() const { return pid_; }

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
        if (reply) dbus_message_unref(reply);
        reply = nullptr;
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

// Puts XDG_RUNTIME_DIR back as the test found it, whatever the test set it to.
class RuntimeDirRestored {
public:
    RuntimeDirRestored() {
        const char* value = getenv("XDG_RUNTIME_DIR");
        had = value != nullptr;
        if (had) saved = value;
    }
    ~RuntimeDirRestored() {
        if (had)
            setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

private:
    bool had = false;
    std::string saved;
};

// A screen reader's library asks the application where to reach it directly and then talks to
// it without the bus in between: the same answers and the same click, from the user's runtime
// directory, and no socket left behind.
TEST_F(AtspiOnABus, ADirectConnectionAnswersAsTheBusDoes) {
    char folder[] = "/tmp/pellmark-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const RuntimeDirRestored restored;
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
}

// Calls a careless or hostile client may make: each gets an error answer and changes nothing
// (no click, no property set), on the bus and on the game's own socket alike; the server then
// still answers as before. The first rows once crashed the game.
void appendArguments(DBusMessageIter* it, const std::string& kinds) {
    for (char kind : kinds) {
        const char* text = "org.a11y.atspi.Application";
        dbus_int32_t number = 0;
        dbus_uint32_t unsigned_ = 1;
        DBusMessageIter inner;
        switch (kind) {
        case 's': dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &text); break;
        case 'I':  // the property's name
            text = "Id";
            dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &text);
            break;
        case 'N':
            text = "Name";
            dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &text);
            break;
        case 'i': dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &number); break;
        case 'u': dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &unsigned_); break;
        case 'v':  // a variant holding a string where a number belongs
            dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "s", &inner);
            dbus_message_iter_append_basic(&inner, DBUS_TYPE_STRING, &text);
            dbus_message_iter_close_container(it, &inner);
            break;
        case 'w':  // a variant holding a number
            number = 77;
            dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "i", &inner);
            dbus_message_iter_append_basic(&inner, DBUS_TYPE_INT32, &number);
            dbus_message_iter_close_container(it, &inner);
            break;
        case 'a':
            dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "i", &inner);
            dbus_message_iter_append_basic(&inner, DBUS_TYPE_INT32, &number);
            dbus_message_iter_close_container(it, &inner);
            break;
        case 'r':
            dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &inner);
            dbus_message_iter_append_basic(&inner, DBUS_TYPE_INT32, &number);
            dbus_message_iter_close_container(it, &inner);
            break;
        }
    }
}

class HostileCalls : public AtspiOnABus {
protected:
    void refusesEveryOne() {
        const std::string root = "/org/a11y/atspi/accessible/root";
        const std::string cellPath = pathTo({0, 0, 0});
        const std::string number = cellPath.substr(cellPath.rfind('/') + 1);
        struct Case {
            std::string path;
            const char* interface;
            const char* member;
            const char* arguments;  // as appendArguments writes them
            const char* error;
        };
        const char* kProperties = "org.freedesktop.DBus.Properties";
        const char* kAction = "org.a11y.atspi.Action";
        const char* kAccessible = "org.a11y.atspi.Accessible";
        const char* kComponent = "org.a11y.atspi.Component";
        const Case cases[] = {
            {root, kProperties, "Set", "sIs", DBUS_ERROR_INVALID_ARGS},  // the value not a variant
            {root, kProperties, "Set", "sI", DBUS_ERROR_INVALID_ARGS},   // the value missing
            {root, kProperties, "Set", "sIv", DBUS_ERROR_INVALID_ARGS},  // a string for a number
            {root, kProperties, "Set", "sIwi", DBUS_ERROR_INVALID_ARGS},
            {root, kProperties, "Set", "sNw", DBUS_ERROR_PROPERTY_READ_ONLY},
            {cellPath, kProperties, "Set", "sIw", DBUS_ERROR_PROPERTY_READ_ONLY},
            {root, kProperties, "Set", "", DBUS_ERROR_INVALID_ARGS},
            {root, kProperties, "Get", "s", DBUS_ERROR_INVALID_ARGS},
            {root, kProperties, "Get", "si", DBUS_ERROR_INVALID_ARGS},
            {root, kProperties, "Get", "sv", DBUS_ERROR_INVALID_ARGS},
            {root, kProperties, "Get", "sN", DBUS_ERROR_UNKNOWN_PROPERTY},
            {root, kProperties, "GetAll", "", DBUS_ERROR_INVALID_ARGS},
            {root, kProperties, "GetAll", "a", DBUS_ERROR_INVALID_ARGS},
            {cellPath, kAction, "DoAction", "", DBUS_ERROR_INVALID_ARGS},  // once clicked, then refused
            {cellPath, kAction, "DoAction", "s", DBUS_ERROR_INVALID_ARGS},
            {cellPath, kAction, "DoAction", "u", DBUS_ERROR_INVALID_ARGS},
            {cellPath, kAction, "DoAction", "ii", DBUS_ERROR_INVALID_ARGS},
            {cellPath, kAction, "DoAction", "r", DBUS_ERROR_INVALID_ARGS},
            {cellPath, kAction, "DoAction", "w", DBUS_ERROR_INVALID_ARGS},
            {cellPath, kAction, "GetName", "", DBUS_ERROR_INVALID_ARGS},
            {cellPath, kAccessible, "GetChildAtIndex", "s", DBUS_ERROR_INVALID_ARGS},
            {cellPath, kAccessible, "GetChildAtIndex", "", DBUS_ERROR_INVALID_ARGS},
            {cellPath, kAccessible, "GetChildren", "i", DBUS_ERROR_INVALID_ARGS},
            {cellPath, kComponent, "GetExtents", "", DBUS_ERROR_INVALID_ARGS},
            {cellPath, kComponent, "GetExtents", "i", DBUS_ERROR_INVALID_ARGS},
            {cellPath, kComponent, "Contains", "ii", DBUS_ERROR_INVALID_ARGS},
            {cellPath, kComponent, "GetAccessibleAtPoint", "iiuu", DBUS_ERROR_INVALID_ARGS},
            {cellPath, kAccessible, "NoSuchMember", "", DBUS_ERROR_UNKNOWN_METHOD},
            {cellPath, "org.a11y.atspi.Text", "GetText", "ii", DBUS_ERROR_UNKNOWN_METHOD},
            {root, kComponent, "GetExtents", "u", DBUS_ERROR_UNKNOWN_METHOD},
            {"/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems", "i", DBUS_ERROR_INVALID_ARGS},
            // Paths: one spelling per node, and nothing that wraps to another.
            {"/org/a11y/atspi/accessible/0" + number, kAction, "DoAction", "i", DBUS_ERROR_UNKNOWN_OBJECT},
            {"/org/a11y/atspi/accessible/" + std::to_string(4294967296ull + std::stoull(number)), kAction,
             "DoAction", "i", DBUS_ERROR_UNKNOWN_OBJECT},
            {"/org/a11y/atspi/accessible/0", kAccessible, "GetRole", "", DBUS_ERROR_UNKNOWN_OBJECT},
            {"/org/a11y/atspi/accessible", kAccessible, "GetRole", "", DBUS_ERROR_UNKNOWN_OBJECT},
            {"/org/a11y/atspi/accessible/root/1", kAccessible, "GetRole", "", DBUS_ERROR_UNKNOWN_OBJECT},
            {"/org/a11y/atspi/accessible/99999999999999999999", kAccessible, "GetRole", "",
             DBUS_ERROR_UNKNOWN_OBJECT},
            {cellPath + "_", kAccessible, "GetRole", "", DBUS_ERROR_UNKNOWN_OBJECT},
        };
        for (const Case& c : cases) {
            DBusMessage* m = ask(c.path, c.interface, c.member,
                                 [&](DBusMessageIter* it) { appendArguments(it, c.arguments); });
            EXPECT_EQ(errorName(m), c.error) << c.member << "(" << c.arguments << ") on " << c.path;
            uint16_t code = 0;
            EXPECT_EQ(IDoMethod(w, WM_HANDLEINPUT, &code), WMHI_LASTMSG)
                << c.member << "(" << c.arguments << ") on " << c.path << " clicked";
        }
        // Extreme indexes are answered, with the null object.
        for (dbus_int32_t index : {INT32_MIN, -1, 2, INT32_MAX}) {
            DBusMessage* m = ask(pathTo({0, 0}), kAccessible, "GetChildAtIndex", [&](DBusMessageIter* it) {
                dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &index);
            });
            EXPECT_EQ(paths(m), std::vector<std::string>{"/org/a11y/atspi/null"}) << index;
        }
        // Nothing was set, and the server answers as before; the registry's own Set still works.
        auto id = [&] {
            DBusMessage* m =
                ask(root, kProperties, "Get", [](DBusMessageIter* it) { appendArguments(it, "sI"); });
            DBusMessageIter top, value;
            dbus_int32_t number = -1;
            if (signature(m) != "v" || !dbus_message_iter_init(m, &top)) return -2;
            dbus_message_iter_recurse(&top, &value);
            if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_INT32) return -3;
            dbus_message_iter_get_basic(&value, &number);
            return number;
        };
        EXPECT_EQ(id(), 0);
        EXPECT_EQ(name(cellPath), "empty");
        EXPECT_EQ(
            errorName(ask(root, kProperties, "Set", [](DBusMessageIter* it) { appendArguments(it, "sIw"); })),
            "");
        EXPECT_EQ(id(), 77);
    }
};

TEST_F(HostileCalls, OnTheBusEachGetsAnErrorAndDoesNothing) { refusesEveryOne(); }

TEST_F(HostileCalls, OnTheDirectSocketEachGetsAnErrorAndDoesNothing) {
    char folder[] = "/tmp/pellmark-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const RuntimeDirRestored restored;
    setenv("XDG_RUNTIME_DIR", folder, 1);
    const std::string address = text(
        ask("/org/a11y/atspi/accessible/root", "org.a11y.atspi.Application", "GetApplicationBusAddress"));
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* direct = dbus_connection_open_private(address.c_str(), &error);
    ASSERT_NE(direct, nullptr) << (error.message ? error.message : "");
    peer = BusConnection::adopt(*dbus, direct);
    dbus_connection_unref(direct);
    refusesEveryOne();
    peer.reset();
    server.reset();
    rmdir(folder);
}

// Registering on a bus whose daemon is stopped: opening returns at once, the wait never sleeps
// past the limit, and the Hello's answer registers the connection once the daemon resumes; one
// that stays stopped is given up on after the limit.
TEST_F(AtspiOnABus, RegisteringOnAStoppedBusNeverWaits) {
    using Clock = std::chrono::steady_clock;
    kill(daemon->pid(), SIGSTOP);
    const auto start = Clock::now();
    std::unique_ptr<BusConnection> late = BusConnection::open(*dbus, daemon->address());
    const auto opening = Clock::now() - start;
    ASSERT_NE(late, nullptr);
    EXPECT_LT(opening, std::chrono::milliseconds(200));
    EXPECT_FALSE(late->registered());
    const int limit = late->sleepLimit();
    EXPECT_GT(limit, 0);
    EXPECT_LE(limit, 5000);
    std::unique_ptr<BusConnection> abandoned = BusConnection::open(*dbus, daemon->address());
    ASSERT_NE(abandoned, nullptr);
    // The program's wait, a few turns, while the daemon is stopped: nothing registers.
    auto turn = [](BusConnection& c) {
        std::vector<pollfd> fds;
        c.prepare(fds);
        int own = c.sleepLimit();
        poll(fds.data(), fds.size(), own < 0 || own > 50 ? 50 : own);
        c.ready(fds);
    };
    for (int i = 0; i < 4; ++i) turn(*late), turn(*abandoned);
    EXPECT_FALSE(late->registered());
    kill(daemon->pid(), SIGCONT);
    for (int i = 0; i < 100 && !late->registered(); ++i) turn(*late);
    EXPECT_TRUE(late->registered());
    EXPECT_EQ(late->uniqueName().rfind(":", 0), 0u) << late->uniqueName();
    EXPECT_EQ(late->sleepLimit(), -1) << "registered: no limit on the sleep";

    // One whose daemon stays stopped past the limit is dropped.
    kill(daemon->pid(), SIGSTOP);
    std::unique_ptr<BusConnection> stalled = BusConnection::open(*dbus, daemon->address());
    ASSERT_NE(stalled, nullptr);
    const auto stalledAt = Clock::now();
    while (!stalled->lost() && Clock::now() - stalledAt < std::chrono::seconds(8)) turn(*stalled);
    kill(daemon->pid(), SIGCONT);
    EXPECT_TRUE(stalled->lost());
    EXPECT_GE(Clock::now() - stalledAt, BusConnection::kRegisterLimit - std::chrono::milliseconds(60));
}

// A bus whose listen queue is full would hold libdbus's connect(): the try fails at once instead.
TEST_F(AtspiOnABus, ABusWithAFullListenQueueIsNotWaitedFor) {
    char folder[] = "/tmp/pellmark-full-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/bus";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::snprintf(where.sun_path, sizeof where.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
            close(fd);
            break;
        }
        queued.push_back(fd);
    }
    ASSERT_LT(queued.size(), 64u) << "the listen queue never filled";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(BusConnection::open(*dbus, "unix:path=" + path), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    for (int fd : queued) close(fd);
    close(listener);
    unlink(path.c_str());
    rmdir(folder);
}

// Where the direct socket goes: the runtime folder only when it is the user's alone; otherwise a
// 0700 folder of ours, never the shared one; a socket a killed run left behind is removed by the
// next start, and the socket goes with the server.
TEST_F(AtspiOnABus, TheDirectSocketLiesOnlyInAFolderOfTheUsersOwn) {
    const RuntimeDirRestored restored;
    char shared[] = "/tmp/pellmark-shared-XXXXXX";
    ASSERT_NE(mkdtemp(shared), nullptr);
    const std::string ownFolder = "/tmp/pellmark-a11y-" + std::to_string(getuid());
    struct Case {
        const char* runtime;  // null: unset
        mode_t mode;
    };
    // A relative name is refused even where it names a private folder from where the game runs.
    struct InTmp {
        InTmp() : started(std::filesystem::current_path()) { std::filesystem::current_path("/tmp"); }
        ~InTmp() { std::filesystem::current_path(started); }
        std::filesystem::path started;
    } inTmp;
    const std::string relative = std::string(shared).substr(5);
    for (const Case& c :
         {Case{shared, 0777}, Case{shared, 01777}, Case{shared, 0755}, Case{shared, 0750}, Case{nullptr, 0},
          Case{"relative/folder", 0}, Case{relative.c_str(), 0700}, Case{"", 0700}}) {
        SCOPED_TRACE(std::string("XDG_RUNTIME_DIR ") + (c.runtime ? c.runtime : "unset"));
        chmod(shared, c.mode);
        if (c.runtime)
            setenv("XDG_RUNTIME_DIR", c.runtime, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        // A socket a killed run of ours left, named by a process that no longer runs.
        mkdir(ownFolder.c_str(), 0700);
        const pid_t gone = fork();
        if (gone == 0) _exit(0);
        waitpid(gone, nullptr, 0);
        const std::string stale = ownFolder + "/pellmark-a11y-" + std::to_string(gone);
        const int leftover = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        std::snprintf(where.sun_path, sizeof where.sun_path, "%s", stale.c_str());
        ASSERT_EQ(bind(leftover, reinterpret_cast<sockaddr*>(&where), sizeof where), 0) << stale;
        close(leftover);

        // A fresh server, whose socket is made when a client first asks for it.
        peer.reset();
        server.reset();
        auto bus = BusConnection::atAddress(*dbus, daemon->address());
        ASSERT_NE(bus, nullptr);
        serverName = bus->uniqueName();
        server = std::make_unique<AtspiServer>(std::move(bus));
        const std::string address = text(
            ask("/org/a11y/atspi/accessible/root", "org.a11y.atspi.Application", "GetApplicationBusAddress"));
        const std::string path = ownFolder + "/pellmark-a11y-" + std::to_string(getpid());
        EXPECT_EQ(address.substr(0, address.find(',')), "unix:path=" + path) << "mode " << std::oct << c.mode;
        struct stat info {};
        ASSERT_EQ(lstat(ownFolder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_NE(lstat(stale.c_str(), &info), 0) << "the stale socket is still there";
        EXPECT_EQ(system((std::string("ls -A ") + shared + " | grep -q .").c_str()) == 0, false)
            << "something was put in the shared folder";
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* direct = dbus_connection_open_private(address.c_str(), &error);
        ASSERT_NE(direct, nullptr) << (error.message ? error.message : "");
        peer = BusConnection::adopt(*dbus, direct);
        dbus_connection_unref(direct);
        EXPECT_EQ(name("/org/a11y/atspi/accessible/root"), "pellmark");
        peer.reset();
        server.reset();
        EXPECT_NE(lstat(path.c_str(), &info), 0) << "the socket outlived its server";
    }
    // The runtime folder is used when it is the user's alone.
    chmod(shared, 0700);
    setenv("XDG_RUNTIME_DIR", shared, 1);
    auto bus = BusConnection::atAddress(*dbus, daemon->address());
    serverName = bus->uniqueName();
    server = std::make_unique<AtspiServer>(std::move(bus));
    const std::string address = text(
        ask("/org/a11y/atspi/accessible/root", "org.a11y.atspi.Application", "GetApplicationBusAddress"));
    EXPECT_EQ(address.substr(0, address.find(',')),
              std::string("unix:path=") + shared + "/pellmark-a11y-" + std::to_string(getpid()));
    server.reset();
    rmdir(shared);
}

// Connections that never authenticate take no more than the server's few places, and a real
// client arriving after them is served: the oldest silent one gives its place up.
TEST_F(AtspiOnABus, ADirectClientIsServedPastSilentConnections) {
    char folder[] = "/tmp/pellmark-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const RuntimeDirRestored restored;
    setenv("XDG_RUNTIME_DIR", folder, 1);
    const std::string root = "/org/a11y/atspi/accessible/root";
    const std::string address = text(ask(root, "org.a11y.atspi.Application", "GetApplicationBusAddress"));
    const std::string path = address.substr(10, address.find(',') - 10);
    std::vector<int> silent;
    for (int i = 0; i < 40; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        std::snprintf(where.sun_path, sizeof where.sun_path, "%s", path.c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0) << path;
        silent.push_back(fd);
    }
    EXPECT_EQ(name(root), "pellmark");  // the server's wait took them in meanwhile
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* direct = dbus_connection_open_private(address.c_str(), &error);
    ASSERT_NE(direct, nullptr) << (error.message ? error.message : "");
    peer = BusConnection::adopt(*dbus, direct);
    dbus_connection_unref(direct);
    EXPECT_EQ(name(root), "pellmark");
    // Of the silent ones, no more are kept than the server has places.
    size_t open = 0;
    for (int fd : silent) {
        char byte;
        const ssize_t n = recv(fd, &byte, 1, 0);
        if (n < 0 && errno == EAGAIN) ++open;
        close(fd);
    }
    EXPECT_LE(open, AtspiServer::kMaxDirectClients);
    peer.reset();
    server.reset();
    rmdir(folder);
}

// Calls of every member of every interface with arguments drawn at random (numbers, strings,
// variants, structs, arrays; right ones too), on paths good and bad: each is answered, by a
// reply or an error, and the server still answers as before. Under the sanitizers this is the
// server's own reading of what libdbus delivers.
TEST_F(HostileCalls, RandomCallsAreEachAnswered) {
    const std::string cellPath = pathTo({0, 0, 0});
    const std::string paths[] = {"/org/a11y/atspi/accessible/root",
                                 cellPath,
                                 pathTo({0}),
                                 pathTo({0, 0}),
                                 pathTo({0, 0, 1}),
                                 "/org/a11y/atspi/cache",
                                 "/org/a11y/atspi/accessible/77"};
    const char* interfaces[] = {"org.a11y.atspi.Accessible",       "org.a11y.atspi.Application",
                                "org.a11y.atspi.Component",        "org.a11y.atspi.Action",
                                "org.freedesktop.DBus.Properties", "org.a11y.atspi.Cache"};
    const char* members[] = {"GetChildAtIndex",
                             "GetChildren",
                             "GetIndexInParent",
                             "GetRelationSet",
                             "GetRole",
                             "GetRoleName",
                             "GetState",
                             "GetAttributes",
                             "GetApplication",
                             "GetInterfaces",
                             "GetLocale",
                             "GetApplicationBusAddress",
                             "GetExtents",
                             "GetPosition",
                             "GetSize",
                             "Contains",
                             "GetAccessibleAtPoint",
                             "GetLayer",
                             "GetAlpha",
                             "ScrollToPoint",
                             "SetExtents",
                             "GetActions",
                             "DoAction",
                             "GetName",
                             "GetDescription",
                             "GetKeyBinding",
                             "Get",
                             "GetAll",
                             "Set",
                             "GetItems"};
    const char kinds[] = "siuvwarIN";
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int round = 0; round < 800; ++round) {
        std::string arguments;
        for (uint32_t n = next() % 5; n > 0; --n) arguments.push_back(kinds[next() % (sizeof kinds - 1)]);
        const std::string& path = paths[next() % std::size(paths)];
        const char* interface = interfaces[next() % std::size(interfaces)];
        const char* member = members[next() % std::size(members)];
        DBusMessage* m =
            ask(path, interface, member, [&](DBusMessageIter* it) { appendArguments(it, arguments); });
        ASSERT_NE(m, nullptr) << member << "(" << arguments << ") on " << path << ": no answer";
        const int type = dbus_message_get_type(m);
        EXPECT_TRUE(type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR);
        uint16_t code = 0;
        while (IDoMethod(w, WM_HANDLEINPUT, &code) != WMHI_LASTMSG) {}
    }
    EXPECT_EQ(name(cellPath), "empty");
}

// Whoever holds the registry's name answers Embed: a reply of the wrong shape is not read (it
// once crashed the game), and the application's parent stays the registry's usual one; a right
// one is taken.
struct FakeRegistry {
    const char* answer;  // "string", "empty", "error" or "reference"
    bool asked = false;
    static DBusHandlerResult filter(DBusConnection* connection, DBusMessage* message, void* self) {
        auto* registry = static_cast<FakeRegistry*>(self);
        if (!dbus_message_is_method_call(message, "org.a11y.atspi.Socket", "Embed"))
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        registry->asked = true;
        const std::string kind = registry->answer;
        DBusMessage* reply = kind == "error" ? dbus_message_new_error(message, DBUS_ERROR_FAILED, "no")
                                             : dbus_message_new_method_return(message);
        DBusMessageIter it, pair;
        dbus_message_iter_init_append(reply, &it);
        const char* bus = ":1.4242";
        const char* path = "/org/a11y/atspi/accessible/desktop";
        if (kind == "string") dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &bus);
        if (kind == "reference") {
            dbus_message_iter_open_container(&it, DBUS_TYPE_STRUCT, nullptr, &pair);
            dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &bus);
            dbus_message_iter_append_basic(&pair, DBUS_TYPE_OBJECT_PATH, &path);
            dbus_message_iter_close_container(&it, &pair);
        }
        dbus_connection_send(connection, reply, nullptr);
        dbus_message_unref(reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
};

TEST_F(AtspiOnABus, TheRegistrysAnswerIsReadOnlyInItsShape) {
    DBusError error;
    dbus_error_init(&error);
    ASSERT_EQ(dbus_bus_request_name(client->get(), "org.a11y.atspi.Registry", 0, &error),
              DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);
    struct Case {
        const char* answer;
        const char* parentBus;
        const char* parentPath;
    };
    for (const Case& c : {Case{"string", "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"},
                          Case{"empty", "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"},
                          Case{"error", "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"},
                          Case{"reference", ":1.4242", "/org/a11y/atspi/accessible/desktop"}}) {
        FakeRegistry registry{c.answer};
        dbus_connection_add_filter(client->get(), FakeRegistry::filter, &registry, nullptr);
        server.reset();
        auto bus = BusConnection::atAddress(*dbus, daemon->address());
        ASSERT_NE(bus, nullptr);
        serverName = bus->uniqueName();
        server = std::make_unique<AtspiServer>(std::move(bus));
        // The answer to Embed arrives while the test's calls wait for their own.
        for (int i = 0; i < 3; ++i) name("/org/a11y/atspi/accessible/root");
        DBusMessage* m = ask("/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Properties", "Get",
                             [](DBusMessageIter* it) {
                                 const char* interface = "org.a11y.atspi.Accessible";
                                 const char* property = "Parent";
                                 dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &interface);
                                 dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &property);
                             });
        EXPECT_TRUE(registry.asked) << c.answer;
        ASSERT_EQ(signature(m), "v") << c.answer;
        DBusMessageIter it, value, pair;
        dbus_message_iter_init(m, &it);
        dbus_message_iter_recurse(&it, &value);
        ASSERT_EQ(dbus_message_iter_get_arg_type(&value), DBUS_TYPE_STRUCT);
        dbus_message_iter_recurse(&value, &pair);
        const char* parentName = nullptr;
        const char* path = nullptr;
        dbus_message_iter_get_basic(&pair, &parentName);
        dbus_message_iter_next(&pair);
        dbus_message_iter_get_basic(&pair, &path);
        EXPECT_STREQ(parentName, c.parentBus) << c.answer;
        EXPECT_STREQ(path, c.parentPath) << c.answer;
        EXPECT_EQ(name(pathTo({0, 0, 0})), "empty") << c.answer;
        dbus_connection_remove_filter(client->get(), FakeRegistry::filter, &registry);
    }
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

// The toolkit's news and keys handed to the server for as long as it lives.
struct HeardByServer {
    explicit HeardByServer(AtspiServer* server) : watching(&watcher) { watcher.server = server; }
    KeysToServer watcher;
    Watching watching;
};

// A registry of the test's own: it takes the registry's name and answers NotifyListenersSync with
// the consumption it is told, keeping what it was sent.
class FakeKeyRegistry {
public:
    FakeKeyRegistry(const DBusLibrary& dbus, const std::string& address, int bit) : bit_(bit) {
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
        auto* registry = static_cast<FakeKeyRegistry*>(self);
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
    auto fake = std::make_unique<FakeKeyRegistry>(*dbus, daemon->address(), bit);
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
    HeardByServer heard(server.get());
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

// Hands the gadgets' changes to the server too, as the bridge does.
struct TreeToServer : KeysToServer {
    void gadgetChanged(Gadget* gadget) override { server->gadgetChanged(gadget); }
};

// Every change of a cell's name is told, also one back to the name it had before: a cell set to X
// and back to empty is heard twice.
TEST_F(AtspiOnABus, ACellSetToXAndBackIsHeardTwice) {
    TreeToServer watcher;
    watcher.server = server.get();
    Watching watching(&watcher);
    Signals signals(client->get());
    const std::string cellPath = pathTo({0, 0, 0});
    Object* x = picture(8, 8, 2);
    SetAttrs(x, {{BITMAP_SpokenName, "X"}});
    Object* empty = picture(8, 8, 3);
    SetAttrs(empty, {{BITMAP_SpokenName, "empty"}});
    auto names = [&] {
        std::vector<std::string> told;
        for (const std::string& line : signals.seen)
            if (line.find(" PropertyChange accessible-name ") != std::string::npos) told.push_back(line);
        return told;
    };
    const std::string told = cellPath + " PropertyChange accessible-name 0";
    for (Object* image : {x, empty}) {
        SetAttrs(cell, {{GA_Image, image}});
        ask(cellPath, "org.a11y.atspi.Accessible", "GetRole");
    }
    EXPECT_EQ(names(), (std::vector<std::string>{told, told})) << "X, then empty again";
    EXPECT_EQ(name(cellPath), "empty");
}

// When a dialog closes, the window below it is the active one again, and says so.
TEST_F(AtspiOnABus, TheWindowBelowIsActiveAgainWhenADialogCloses) {
    HeardByServer heard(server.get());
    Signals signals(client->get());
    const std::string framePath = pathTo({0});
    Object* line = button({{GA_Text, "Player X Wins!"}, {GA_ReadOnly, 1}});
    Object* dialog = window(group(true, false, {line}), {{WA_Title, "Game Completed"}});
    ASSERT_NE(open(dialog), nullptr);
    const std::string dialogPath = pathTo({1});
    ask(dialogPath, "org.a11y.atspi.Accessible", "GetRole");
    signals.seen.clear();
    IDoMethod(dialog, WM_CLOSE);
    ask(framePath, "org.a11y.atspi.Accessible", "GetRole");
    const std::vector<std::string> expected{dialogPath + " StateChanged active 0",
                                            dialogPath + " Deactivate  0",
                                            framePath + " StateChanged active 1", framePath + " Activate  0"};
    std::vector<std::string> activations;
    for (const std::string& seen : signals.seen)
        if (seen.find(" active ") != std::string::npos || seen.find("activate ") != std::string::npos ||
            seen.find("Activate ") != std::string::npos)
            activations.push_back(seen);
    EXPECT_EQ(activations, expected);
}

// A dialog that opens takes the attention, and its text is its description, every line of it,
// the short ones included; its labels say they describe it.
TEST_F(AtspiOnABus, ADialogIsDescribedByItsWholeText) {
    HeardByServer heard(server.get());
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
    // Its title and text are told before it becomes the active window: a screen reader that has
    // already taken it as its focus reads them then, one that has not passes over them.
    auto at = [&](const std::string& signal) {
        return std::find(signals.seen.begin(), signals.seen.end(), dialogPath + " " + signal) -
               signals.seen.begin();
    };
    const auto activated = at("StateChanged active 1");
    ASSERT_LT(activated, std::ssize(signals.seen));
    EXPECT_LT(at("PropertyChange accessible-name 0"), activated);
    EXPECT_LT(at("PropertyChange accessible-description 0"), activated);
    EXPECT_LT(at("Create  0"), at("PropertyChange accessible-name 0"));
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
