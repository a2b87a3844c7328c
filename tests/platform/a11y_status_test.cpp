// The accessibility setting's messages on the session bus: our calls framed as the bus reads
// them, and IsEnabled read from replies and signals in either byte order, whatever surrounds it.
#include "platform/a11y/bus_wire.h"

#include "support/wire_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using wire_test::Message;

constexpr uint32_t kGet = 3;

std::vector<uint8_t> getReply(bool little, uint32_t replyTo, const std::string& type, uint32_t value) {
    Message m(little, 2, 7);
    m.field(5, 'u', std::to_string(replyTo)).field(8, 'g', "v").body();
    m.signature(type).u32(value);
    return m.done();
}

// PropertiesChanged of the interface, with the entries (name, true/false) as booleans and one
// string entry before them.
std::vector<uint8_t> changed(bool little, const std::string& interface,
                             const std::vector<std::pair<std::string, bool>>& entries,
                             const std::string& path = "/org/a11y/bus") {
    Message m(little, 4, 9);
    m.field(1, 'o', path)
        .field(2, 's', "org.freedesktop.DBus.Properties")
        .field(3, 's', "PropertiesChanged")
        .field(8, 'g', "sa{sv}as")
        .body();
    m.string(interface);
    const size_t lengthAt = (m.size() + 3) / 4 * 4;
    m.u32(0).align(8);
    const size_t start = m.size();
    m.align(8).string("Name").signature("s").string("unrelated");
    for (const auto& [name, on] : entries) m.align(8).string(name).signature("b").u32(on);
    m.put(lengthAt, static_cast<uint32_t>(m.size() - start));
    m.u32(0);  // no invalidated properties
    return m.done();
}

int read(const std::vector<uint8_t>& message) {
    EXPECT_EQ(wire::messageLength(message), message.size());
    return wire::enabledIn(message.data(), message.size(), kGet);
}

TEST(AccessibilityStatus, OurCallsAreWholeMessagesAndOnlyWhole) {
    const std::vector<uint8_t> call =
        wire::methodCall(kGet, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
                         {"org.a11y.Status", "IsEnabled"}, false);
    EXPECT_EQ(call[0], 'l');
    EXPECT_EQ(call[1], 1);  // a method call
    EXPECT_EQ(call[2], 2);  // that starts no service
    EXPECT_EQ(wire::messageLength(call), call.size());
    // Two calls in a row: the first is found; a part of one is not yet a message.
    std::vector<uint8_t> two = call;
    two.insert(two.end(), call.begin(), call.end());
    EXPECT_EQ(wire::messageLength(two), call.size());
    EXPECT_EQ(wire::messageLength(std::vector<uint8_t>(call.begin(), call.end() - 1)), 0u);
    EXPECT_EQ(wire::messageLength(std::vector<uint8_t>(call.begin(), call.begin() + 15)), 0u);
    // Its body holds the two strings.
    const std::string bytes(call.begin(), call.end());
    EXPECT_NE(bytes.find("org.a11y.Status"), std::string::npos);
    EXPECT_NE(bytes.find(std::string("IsEnabled\0", 10)), std::string::npos);
}

struct Case {
    const char* name;
    std::vector<uint8_t> message;
    int expected;  // -1: says nothing of the setting
};

TEST(AccessibilityStatus, TheSettingIsReadFromTheGetReplyAndFromChanges) {
    const Case cases[] = {
        {"reply: on", getReply(true, kGet, "b", 1), 1},
        {"reply: off", getReply(true, kGet, "b", 0), 0},
        {"reply: on, big-endian", getReply(false, kGet, "b", 1), 1},
        {"reply to another call", getReply(true, 2, "b", 1), -1},
        {"reply of another type", getReply(true, kGet, "u", 1), -1},
        {"change: on", changed(true, "org.a11y.Status", {{"IsEnabled", true}}), 1},
        {"change: off after another entry",
         changed(true, "org.a11y.Status", {{"ScreenReaderEnabled", true}, {"IsEnabled", false}}), 0},
        {"change: on, big-endian", changed(false, "org.a11y.Status", {{"IsEnabled", true}}), 1},
        {"change without the setting", changed(true, "org.a11y.Status", {{"ScreenReaderEnabled", true}}), -1},
        {"change of another interface", changed(true, "org.example.Other", {{"IsEnabled", true}}), -1},
        {"change on another path", changed(true, "org.a11y.Status", {{"IsEnabled", true}}, "/elsewhere"), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.message), c.expected) << c.name;
}

// A message cut short (as a bus never sends one, but a reader must not trust) is read within its
// bounds: nothing until the setting's value is all there.
TEST(AccessibilityStatus, ACutMessageIsReadOnlyAsFarAsItGoes) {
    const std::vector<uint8_t> whole = changed(true, "org.a11y.Status", {{"IsEnabled", true}});
    const size_t valueEnd = whole.size() - 4;  // the empty list of invalidated properties follows it
    for (size_t cut = 0; cut <= whole.size(); ++cut)
        EXPECT_EQ(wire::enabledIn(whole.data(), cut, kGet), cut < valueEnd ? -1 : 1) << cut;
}

}  // namespace

namespace {

// Lengths near 4 GiB, which wrap a sum in a 32-bit build (the PowerPC one runs this): a string
// or array that says it is that long is read as not fitting, and a message that says it is that
// long is too long, never a short one.
TEST(AccessibilityStatus, LengthsNearFourGigabytesNeitherWrapNorRead) {
    for (uint32_t huge : {0xffffffffu, 0xfffffffeu, 0xfffffff0u, 0x80000000u}) {
        // A 24-byte message whose path string claims `huge` bytes.
        Message m(true, 4, 9);
        m.align(8);
        std::vector<uint8_t> bytes = m.done();
        const uint8_t field[] = {1, 1, 'o', 0};
        bytes.insert(bytes.end(), field, field + 4);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(huge >> (8 * i)));
        bytes[12] = 8;  // the header fields' length
        EXPECT_EQ(bytes.size(), 24u);
        EXPECT_EQ(wire::enabledIn(bytes.data(), bytes.size(), kGet), -1) << huge;
        wire::Header header;
        EXPECT_FALSE(wire::readHeader(bytes.data(), bytes.size(), &header)) << huge;
        // Declared lengths whose sum wraps.
        std::vector<uint8_t> declared = bytes;
        for (int i = 0; i < 4; ++i) declared[4 + i] = static_cast<uint8_t>(huge >> (8 * i));
        EXPECT_EQ(wire::messageLength(declared), wire::kTooLong) << huge;
        for (int i = 0; i < 4; ++i)
            declared[4 + i] = 0, declared[12 + i] = static_cast<uint8_t>(huge >> (8 * i));
        EXPECT_EQ(wire::messageLength(declared), wire::kTooLong) << huge;
        EXPECT_FALSE(wire::readHeader(declared.data(), declared.size(), &header)) << huge;
    }
}

}  // namespace
