// D-Bus's wire format for the few messages of the accessibility setting, written and read by
// hand: no library, every bound checked without overflow (32-bit builds too), either byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wire {

constexpr uint8_t kMethodCall = 1;
constexpr uint8_t kMethodReturn = 2;
constexpr uint8_t kError = 3;
constexpr uint8_t kSignal = 4;

// The setting's messages are small; a message that says it is bigger ends the connection.
constexpr size_t kMaxMessage = 1 << 20;
constexpr size_t kTooLong = SIZE_MAX;

// A method call with string arguments, little-endian.
std::vector<uint8_t> methodCall(uint32_t serial, const char* destination, const char* path,
                                const char* interface, const char* member,
                                const std::vector<std::string>& stringArguments, bool autoStart);

// The length of the first whole message in the bytes; 0 while it has not all arrived; kTooLong
// when it declares more than kMaxMessage.
size_t messageLength(const uint8_t* bytes, size_t size);
inline size_t messageLength(const std::vector<uint8_t>& bytes) {
    return messageLength(bytes.data(), bytes.size());
}

// A message's header fields; false when they do not read within the message.
struct Header {
    uint8_t type = 0;
    uint32_t replySerial = 0;
    std::string path, interface, member, signature, sender;
    size_t body = 0;  // where the body starts
};
bool readHeader(const uint8_t* message, size_t length, Header* header);

// The IsEnabled a message carries: a Get reply's (to getSerial) or a PropertiesChanged signal's
// of org.a11y.Status on /org/a11y/bus; -1 when it says nothing of it, else 0 or 1. Whoever sent
// it: that is for the caller to check.
int enabledIn(const uint8_t* message, size_t length, uint32_t getSerial);
// The body's leading strings, when the signature starts with `count` of them.
bool stringsIn(const uint8_t* message, size_t length, const Header& header, size_t count,
               std::vector<std::string>* strings);

}  // namespace wire
