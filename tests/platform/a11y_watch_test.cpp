// The setting's watch against a session bus of the test's own, played by hand on a socket: the
// setting heard only from the launcher's owner, a new owner asked again, and buses that stall
// or hang up given up on within the limit, without a wait longer than it and without SIGPIPE.
#include "platform/a11y/bus_wire.h"
#include "platform/a11y/status_watch.h"

#include "support/wire_message.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using wire_test::Message;
using Clock = std::chrono::steady_clock;

class FakeSessionBus : public ::testing::Test {
protected:
    void SetUp() override {
        // SIGPIPE as a program has it by default: a write to a closed bus must not raise it.
        signal(SIGPIPE, SIG_DFL);
        char folder[] = "/tmp/pellmark-watch-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir = folder;
        path = dir + "/bus";
        listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        std::strcpy(where.sun_path, path.c_str());
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
        ASSERT_EQ(listen(listener, 4), 0);
        watch = StatusWatch::connect("unix:path=" + path, [this](bool on) { heard.push_back(on); });
        ASSERT_NE(watch, nullptr);
        peer = accept(listener, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        fcntl(peer, F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        watch.reset();
        if (peer >= 0) close(peer);
        close(listener);
        unlink(path.c_str());
        rmdir(dir.c_str());
    }

    // One pass of the program's wait for the watch alone; returns how long it slept.
    std::chrono::milliseconds turn(int cap = 200) {
        std::vector<pollfd> fds;
        watch->prepare(fds);
        int limit = watch->sleepLimit();
        if (limit < 0 || limit > cap) limit = cap;
        const auto start = Clock::now();
        poll(fds.data(), fds.size(), limit);
        watch->ready(fds);
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }
    // What the watch wrote, read as the bus reads it.
    void take() {
        char buffer[4096];
        ssize_t n;
        while ((n = read(peer, buffer, sizeof buffer)) > 0) written.append(buffer, static_cast<size_t>(n));
    }
    void write(const std::string& bytes) {
        ASSERT_EQ(::write(peer, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void write(const std::vector<uint8_t>& bytes) { write(std::string(bytes.begin(), bytes.end())); }
    // Authentication; then the serial of every Get and GetAddress the watch sent so far.
    void authenticate() {
        for (int i = 0; i < 10 && written.find("\r\n") == std::string::npos; ++i) turn(20), take();
        ASSERT_NE(written.find("AUTH EXTERNAL"), std::string::npos);
        written.clear();
        write(std::string("OK 0123456789abcdef\r\n"));
        for (int i = 0; i < 10 && written.find("BEGIN\r\n") == std::string::npos; ++i) turn(20), take();
        ASSERT_EQ(written.rfind("BEGIN\r\n", 0), 0u);
        written.erase(0, 7);
    }
    std::vector<uint32_t> calls(const std::string& member) {
        for (int i = 0; i < 3; ++i) turn(20), take();
        std::vector<uint32_t> serials;
        size_t at = 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(written.data());
        while (size_t length = wire::messageLength(bytes + at, written.size() - at)) {
            if (length == wire::kTooLong) break;
            wire::Header h;
            if (wire::readHeader(bytes + at, length, &h) && h.member == member) {
                uint32_t serial = 0;
                std::memcpy(&serial, bytes + at + 8, 4);
                serials.push_back(serial);
            }
            at += length;
        }
        return serials;
    }
    static std::vector<uint8_t> getReply(uint32_t to, const std::string& sender, bool on) {
        Message m(true, 2, 70);
        m.field(5, 'u', std::to_string(to)).field(7, 's', sender).field(8, 'g', "v").body();
        m.signature("b").u32(on);
        return m.done();
    }
    static std::vector<uint8_t> changed(const std::string& sender, bool on) {
        Message m(true, 4, 71);
        m.field(1, 'o', "/org/a11y/bus")
            .field(2, 's', "org.freedesktop.DBus.Properties")
            .field(3, 's', "PropertiesChanged")
            .field(7, 's', sender)
            .field(8, 'g', "sa{sv}as")
            .body();
        m.string("org.a11y.Status");
        const size_t lengthAt = m.size();
        m.u32(0).align(8);
        const size_t start = m.size();
        m.string("IsEnabled").signature("b").u32(on);
        m.put(lengthAt, static_cast<uint32_t>(m.size() - start));
        m.u32(0);
        return m.done();
    }
    static std::vector<uint8_t> ownerChanged(const std::string& sender, const std::string& to) {
        Message m(true, 4, 72);
        m.field(1, 'o', "/org/freedesktop/DBus")
            .field(2, 's', "org.freedesktop.DBus")
            .field(3, 's', "NameOwnerChanged")
            .field(7, 's', sender)
            .field(8, 'g', "sss")
            .body();
        m.string("org.a11y.Bus").string(":1.5").string(to);
        return m.done();
    }
    static std::vector<uint8_t> addressReply(uint32_t to, const std::string& sender) {
        Message m(true, 2, 73);
        m.field(5, 'u', std::to_string(to)).field(7, 's', sender).field(8, 'g', "s").body();
        m.string("unix:path=/tmp/the-accessibility-bus");
        return m.done();
    }

    std::string dir, path, written;
    int listener = -1;
    int peer = -1;
    std::unique_ptr<StatusWatch> watch;
    std::vector<bool> heard;
};

TEST_F(FakeSessionBus, TheSettingIsHeardOnlyFromTheLaunchersOwner) {
    authenticate();
    std::vector<uint32_t> gets = calls("Get");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(calls("AddMatch").size(), 2u);
    write(getReply(gets[0], ":1.5", true));
    turn(50);
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_EQ(watch->sleepLimit(), -1) << "answered: the watch sleeps without a limit";

    // Anyone else's word on the setting is not heard; the owner's is.
    write(changed(":1.9", false));
    write(changed("org.a11y.Bus", false));
    turn(50);
    EXPECT_EQ(heard, std::vector<bool>{true});
    write(changed(":1.5", false));
    turn(50);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    // A new owner, told by the bus itself (not by a client claiming to be it), is asked again.
    write(ownerChanged(":1.9", ":1.9"));
    turn(50);
    EXPECT_EQ(calls("Get").size(), 1u);
    write(ownerChanged("org.freedesktop.DBus", ":1.7"));
    gets = calls("Get");
    ASSERT_EQ(gets.size(), 2u);
    write(getReply(gets[1], ":1.7", true));
    write(changed(":1.5", false));  // the old owner is no longer heard
    turn(50);
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));

    // The accessibility bus's address, taken only from the owner.
    std::string address = "(none)";
    watch->askAddress([&](const std::string& a) { address = a; });
    std::vector<uint32_t> asked = calls("GetAddress");
    ASSERT_EQ(asked.size(), 1u);
    write(addressReply(asked[0], ":1.9"));
    turn(50);
    EXPECT_EQ(address, "");
    watch->askAddress([&](const std::string& a) { address = a; });
    asked = calls("GetAddress");
    ASSERT_EQ(asked.size(), 2u);
    write(addressReply(asked[1], ":1.7"));
    turn(50);
    EXPECT_EQ(address, "unix:path=/tmp/the-accessibility-bus");
}

// A bus that never answers authentication: each sleep ends by the limit, and the watch gives up
// once it has passed; the game's loop was never held longer than the limit.
TEST_F(FakeSessionBus, ABusThatStallsIsGivenUpOnWithinTheLimit) {
    const auto start = Clock::now();
    std::chrono::milliseconds longest{0};
    while (!watch->lost() && Clock::now() - start < std::chrono::seconds(8))
        longest = std::max(longest, turn(10000));
    const auto took = Clock::now() - start;
    EXPECT_TRUE(watch->lost());
    EXPECT_GE(took, StatusWatch::kStartLimit - std::chrono::milliseconds(10));
    EXPECT_LT(took, StatusWatch::kStartLimit + std::chrono::milliseconds(500));
    EXPECT_LE(longest, StatusWatch::kStartLimit + std::chrono::milliseconds(50));
    EXPECT_TRUE(heard.empty());
}

// A bus that hangs up right after OK: the watch's writes fail quietly (the test would end by
// SIGPIPE otherwise) and it ends.
TEST_F(FakeSessionBus, ABusThatClosesAfterOkEndsTheWatchQuietly) {
    for (int i = 0; i < 10 && written.find("\r\n") == std::string::npos; ++i) turn(20), take();
    write(std::string("OK 0123456789abcdef\r\n"));
    shutdown(peer, SHUT_RDWR);
    close(peer);
    peer = -1;
    for (int i = 0; i < 20 && !watch->lost(); ++i) turn(20);
    EXPECT_TRUE(watch->lost());
    std::string address = "(none)";
    watch->askAddress([&](const std::string& a) { address = a; });
    EXPECT_EQ(address, "");
}

}  // namespace
