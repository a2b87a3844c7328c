// Fuzz target: bytes from the session bus as the setting's reader takes them, a stream of
// messages cut where their lengths say, each read for its header, the setting and its strings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/a11y/bus_wire.h"

using fuzz_support::check;

namespace {

void readOne(const uint8_t* message, size_t length) {
    wire::Header header;
    if (wire::readHeader(message, length, &header)) {
        check(header.body <= length, "the body starts past the message");
        std::vector<std::string> strings;
        for (size_t count = 1; count <= 3; ++count)
            if (wire::stringsIn(message, length, header, count, &strings))
                check(strings.size() == count, "strings read short");
    }
    const int enabled = wire::enabledIn(message, length, 3);
    check(enabled >= -1 && enabled <= 1, "the setting is neither on, off nor absent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input as a stream, the way the watch cuts it.
    size_t at = 0;
    while (at < size) {
        const size_t length = wire::messageLength(data + at, size - at);
        if (length == 0 || length == wire::kTooLong) break;
        check(length >= 16 && length <= size - at, "a message longer than the bytes");
        readOne(data + at, length);
        at += length;
    }
    // And as one message whatever it declares, in a buffer of exactly its size, so that a read
    // past its end is seen.
    std::vector<uint8_t> exact(data, data + size);
    readOne(exact.data(), exact.size());
    return 0;
}
