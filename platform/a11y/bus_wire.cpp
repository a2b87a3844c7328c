// The setting's messages in D-Bus's wire format: calls written, replies and signals read within
// their bounds.
#include "platform/a11y/bus_wire.h"

namespace wire {
namespace {

// Builds D-Bus messages into a byte vector and takes received ones apart, keeping no state between
// calls. methodCall fills a Writer and goes back to patch in the lengths it could not know
// beforehand. For incoming bytes, messageLength says how many make one message, readHeader finds
// the fields and the body's start, and enabledIn or stringsIn read from that body. stringsIn needs
// the Header that readHeader filled from the same bytes, while enabledIn calls readHeader itself.
// A Reader that has failed stays failed, so several values can be read before `bad` is tested.
constexpr uint8_t kNoAutoStart = 2;

// Appends values in the wire format, little-endian, each at its alignment.
struct Writer {
    std::vector<uint8_t> bytes;
    // Pads by the offset from the start of `bytes`, so the vector must hold one message from its
    // first byte. At 13 bytes, align(8) adds three zeros.
    void align(size_t n) {
        while (bytes.size() % n) bytes.push_back(0);
    }
    void byte(uint8_t v) { bytes.push_back(v); }
    void u32(uint32_t v) {
        align(4);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void put(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void string(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    void signature(const std::string& s) {
        byte(static_cast<uint8_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    // A field is a code and then a variant, whose signature comes before its value. A 'g' value
    // has a one-byte length and no padding, unlike a string, hence the two branches.
    void field(uint8_t code, const char* type, const std::string& value) {
        align(8);
        byte(code);
        signature(type);
        if (type[0] == 'g')
            signature(value);
        else
            string(value);
    }
};

// Reads values of one message; `bad` once anything did not fit. `at` never passes `length`, and
// every comparison is of what is left, so that no sum can wrap.
struct Reader {
    const uint8_t* data;
    size_t length;
    bool little;
    size_t at = 0;
    bool bad = false;

    size_t left() const { return length - at; }
    bool align(size_t n) {
        // The outer modulo turns a full step into none: for n = 8, `at` 13 gives 3, while 16 gives
        // 8 % 8 = 0.
        const size_t pad = (n - at % n) % n;
        if (bad || pad > left()) return !(bad = true);
        at += pad;
        return true;
    }
    uint8_t byte() {
        if (bad || left() < 1) return bad = true, 0;
        return data[at++];
    }
    uint32_t u32() {
        if (!align(4) || left() < 4) return bad = true, 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{data[at + (little ? i : 3 - i)]} << (8 * i);
        at += 4;
        return v;
    }
    std::string text(size_t size) {
        // `>=` keeps room for the terminating zero: with 5 bytes left, a size of 4 fits and uses
        // all 5, and a size of 5 fails.
        if (bad || size >= left()) return bad = true, std::string();
        std::string s(reinterpret_cast<const char*>(data + at), size);
        at += size + 1;
        return s;
    }
    std::string string() {
        const uint32_t size = u32();
        return text(size);
    }
    std::string signature() {
        const uint8_t size = byte();
        return text(size);
    }
    // A value of a single complete type this reader meets; false for any other.
    bool skip(char type) {
        switch (type) {
        case 'y': byte(); return !bad;
        case 'b':
        case 'u':
        case 'i': u32(); return !bad;
        case 's':
        case 'o': string(); return !bad;
        case 'g': signature(); return !bad;
        default: return false;
        }
    }
};

}  // namespace

std::vector<uint8_t> methodCall(uint32_t serial, const char* destination, const char* path,
                                const char* interface, const char* member,
                                const std::vector<std::string>& stringArguments, bool autoStart) {
    Writer w;
    w.byte('l');
    w.byte(kMethodCall);
    w.byte(autoStart ? 0 : kNoAutoStart);
    w.byte(1);
    w.u32(0);  // the body's length, filled in below
    w.u32(serial);
    w.u32(0);  // the header fields' length, filled in below
    w.field(1, "o", path);
    w.field(2, "s", interface);
    w.field(3, "s", member);
    w.field(6, "s", destination);
    if (!stringArguments.empty()) w.field(8, "g", std::string(stringArguments.size(), 's'));
    // Measured before the padding below, because the declared length leaves out the zeros between
    // the last field and the body.
    w.put(12, static_cast<uint32_t>(w.bytes.size() - 16));
    w.align(8);
    const size_t body = w.bytes.size();
    for (const std::string& argument : stringArguments) w.string(argument);
    w.put(4, static_cast<uint32_t>(w.bytes.size() - body));
    return w.bytes;
}

size_t messageLength(const uint8_t* bytes, size_t size) {
    if (size < 16) return 0;
    Reader r{bytes, size, bytes[0] == 'l'};
    r.at = 4;
    const uint32_t body = r.u32();
    r.at = 12;
    const uint32_t fields = r.u32();
    // In 64 bits: two declared lengths near 4 GiB would wrap a 32-bit size_t.
    const uint64_t total = (16 + uint64_t{fields} + 7) / 8 * 8 + body;
    // Tested before the size, so an oversized message is reported from its first 16 bytes. Fields
    // of 109 bytes and a body of 4 give 128 + 4 = 132.
    if (total > kMaxMessage) return kTooLong;
    return size >= total ? static_cast<size_t>(total) : 0;
}

bool readHeader(const uint8_t* message, size_t length, Header* header) {
    if (length < 16) return false;
    Reader r{message, length, message[0] == 'l'};
    header->type = message[1];
    r.at = 12;
    const uint32_t fieldsLength = r.u32();
    if (fieldsLength > length - 16) return false;
    const size_t fieldsEnd = 16 + size_t{fieldsLength};
    // The second position test catches padding that steps past the last field, where the body's
    // bytes would otherwise be taken for a field code.
    while (!r.bad && r.at < fieldsEnd && r.align(8) && r.at < fieldsEnd) {
        const uint8_t code = r.byte();
        const std::string type = r.signature();
        if (type.size() != 1) return false;
        if (code == 5 && type == "u")
            header->replySerial = r.u32();
        else if (code == 1 && type == "o")
            header->path = r.string();
        else if (code == 2 && type == "s")
            header->interface = r.string();
        else if (code == 3 && type == "s")
            header->member = r.string();
        else if (code == 7 && type == "s")
            header->sender = r.string();
        else if (code == 8 && type == "g")
            header->signature = r.signature();
        else if (!r.skip(type[0]))
            return false;
    }
    if (r.bad) return false;
    const size_t pad = (8 - fieldsEnd % 8) % 8;
    // When the message ends inside the padding, the body starts at `length`, and a Reader placed
    // there fails on its first read.
    header->body = pad > length - fieldsEnd ? length : fieldsEnd + pad;
    return true;
}

int enabledIn(const uint8_t* message, size_t length, uint32_t getSerial) {
    Header h;
    if (!readHeader(message, length, &h)) return -1;
    Reader r{message, length, message[0] == 'l'};
    r.at = h.body;
    if (h.type == kMethodReturn && h.replySerial == getSerial && h.signature == "v") {
        if (r.signature() != "b") return -1;
        const uint32_t on = r.u32();
        return r.bad ? -1 : on != 0;
    }
    if (h.type != kSignal || h.member != "PropertiesChanged" ||
        h.interface != "org.freedesktop.DBus.Properties" || h.path != "/org/a11y/bus" ||
        h.signature != "sa{sv}as" || r.string() != "org.a11y.Status")
        return -1;
    const uint32_t arrayLength = r.u32();
    if (!r.align(8)) return -1;
    // Set after the align, since the array's length does not count the padding before its first
    // entry. Comparing with left() keeps the sum from wrapping.
    const size_t arrayEnd = arrayLength > r.left() ? length : r.at + arrayLength;
    while (!r.bad && r.at < arrayEnd) {
        r.align(8);
        const std::string name = r.string();
        const std::string type = r.signature();
        if (type == "b") {
            const uint32_t on = r.u32();
            if (name == "IsEnabled" && !r.bad) return on != 0;
        } else if (type.size() != 1 || !r.skip(type[0])) {
            return -1;
        }
    }
    return -1;
}

bool stringsIn(const uint8_t* message, size_t length, const Header& header, size_t count,
               std::vector<std::string>* strings) {
    // For a count of 2, "ssu" passes because its first other type is at index 2, and "su" fails at
    // index 1. With nothing but 's' the search gives npos, which is not below the count.
    if (header.signature.size() < count || header.signature.find_first_not_of('s') < count) return false;
    Reader r{message, length, message[0] == 'l'};
    r.at = header.body;
    strings->clear();
    for (size_t i = 0; i < count && !r.bad; ++i) strings->push_back(r.string());
    return !r.bad;
}

}  // namespace wire
