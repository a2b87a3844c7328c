// Fuzz target: the libdbus side. A method call built by libdbus from a fuzzed list of arguments
// (numbers, strings, paths, variants, structs, arrays, nested), sent through libdbus's own
// marshalling as a peer's message arrives, then read by MessageReader in a fuzzed order of reads
// and descents: every read stays defined, whatever the message holds.
#include <dbus/dbus.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/a11y/dbus_library.h"
#include "platform/a11y/message.h"

using fuzz_support::check;

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // What is left of the message's signature, which libdbus holds to 255 characters (past that
    // it corrupts the message it builds): containers only while there is room.
    int signatureLeft = 200;
    uint8_t next() { return at < size ? data[at++] : 0; }
    bool done() const { return at >= size; }
};

// Text libdbus accepts (it refuses invalid UTF-8 by aborting): letters from the input.
std::string text(Input& in) {
    std::string s;
    const size_t length = in.next() % 12;
    for (size_t i = 0; i < length; ++i) s.push_back(static_cast<char>('a' + in.next() % 26));
    return s;
}

void appendValue(Input& in, DBusMessageIter* it, int depth);

// A container's contents as one signature libdbus can open.
void appendValue(Input& in, DBusMessageIter* it, int depth) {
    const uint8_t kind = in.next() % (depth < 4 && in.signatureLeft > 16 ? 10 : 6);
    in.signatureLeft -= kind == 7 || kind == 8 ? 2 : 1;
    DBusMessageIter inner;
    switch (kind) {
    case 0: {
        dbus_int32_t v = static_cast<dbus_int32_t>(in.next() | in.next() << 8 | in.next() << 16 |
                                                   static_cast<uint32_t>(in.next()) << 24);
        dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &v);
        break;
    }
    case 1: {
        dbus_uint32_t v = in.next();
        dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &v);
        break;
    }
    case 2: {
        dbus_bool_t v = in.next() & 1;
        dbus_message_iter_append_basic(it, DBUS_TYPE_BOOLEAN, &v);
        break;
    }
    case 3: {
        const std::string s = text(in);
        const char* p = s.c_str();
        dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
        break;
    }
    case 4: {
        const char* p = (in.next() & 1) ? "/org/a11y/atspi/accessible/root" : "/org/a11y/atspi/accessible/1";
        dbus_message_iter_append_basic(it, DBUS_TYPE_OBJECT_PATH, &p);
        break;
    }
    case 5: {
        unsigned char v = in.next();
        dbus_message_iter_append_basic(it, DBUS_TYPE_BYTE, &v);
        break;
    }
    case 6: {  // a variant of one basic type
        static const char* signatures[] = {"i", "s", "u", "b"};
        const uint8_t which = in.next() % 4;
        dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, signatures[which], &inner);
        dbus_int32_t number = in.next();
        dbus_bool_t truth = number & 1;
        const std::string s = text(in);
        const char* p = s.c_str();
        if (which == 0) dbus_message_iter_append_basic(&inner, DBUS_TYPE_INT32, &number);
        if (which == 1) dbus_message_iter_append_basic(&inner, DBUS_TYPE_STRING, &p);
        if (which == 2) dbus_message_iter_append_basic(&inner, DBUS_TYPE_UINT32, &number);
        if (which == 3) dbus_message_iter_append_basic(&inner, DBUS_TYPE_BOOLEAN, &truth);
        dbus_message_iter_close_container(it, &inner);
        break;
    }
    case 7: {  // a struct of any values
        dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &inner);
        const uint8_t count = 1 + in.next() % 3;
        for (uint8_t i = 0; i < count; ++i) appendValue(in, &inner, depth + 1);
        dbus_message_iter_close_container(it, &inner);
        break;
    }
    case 8: {  // an array of numbers
        dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "i", &inner);
        const uint8_t count = in.next() % 5;
        for (uint8_t i = 0; i < count; ++i) {
            dbus_int32_t v = in.next();
            dbus_message_iter_append_basic(&inner, DBUS_TYPE_INT32, &v);
        }
        dbus_message_iter_close_container(it, &inner);
        break;
    }
    default: {  // a variant holding a variant
        dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "v", &inner);
        DBusMessageIter deeper;
        dbus_message_iter_open_container(&inner, DBUS_TYPE_VARIANT, "s", &deeper);
        const std::string s = text(in);
        const char* p = s.c_str();
        dbus_message_iter_append_basic(&deeper, DBUS_TYPE_STRING, &p);
        dbus_message_iter_close_container(&inner, &deeper);
        dbus_message_iter_close_container(it, &inner);
        break;
    }
    }
}

// Reads in the order the input says, descending into what it stands on when asked.
void readAll(Input& in, MessageReader& reader, int depth) {
    while (!in.done()) {
        switch (in.next() % 8) {
        case 0: reader.string(); break;
        case 1: reader.int32(); break;
        case 2: reader.uint32(); break;
        case 3: reader.boolean(); break;
        case 4: reader.type(); break;
        case 5:
            if (depth < 6) {
                MessageReader inner(reader);
                readAll(in, inner, depth + 1);
            }
            break;
        case 6: return;
        default:
            if (reader.failed()) {
                check(reader.type() == DBUS_TYPE_INVALID, "a failed reader still stands on a value");
                check(reader.int32() == 0 && reader.string().empty(), "a failed reader reads values");
            }
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const DBusLibrary* dbus = dbusLibrary();
    check(dbus != nullptr, "libdbus could not be loaded");
    Input in{data, size};
    DBusMessage* built = dbus_message_new_method_call(":1.1", "/org/a11y/atspi/accessible/root",
                                                      "org.freedesktop.DBus.Properties", "Set");
    DBusMessageIter it;
    dbus_message_iter_init_append(built, &it);
    const uint8_t count = in.next() % 6;
    for (uint8_t i = 0; i < count; ++i) appendValue(in, &it, 0);
    dbus_message_set_serial(built, 1);
    // As a peer's message arrives: marshalled and read back by libdbus.
    char* bytes = nullptr;
    int length = 0;
    check(dbus_message_marshal(built, &bytes, &length), "libdbus could not marshal");
    // libdbus refuses to read back a message nested deeper than it allows: no peer could send it.
    dbus_message_unref(built);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* message = dbus_message_demarshal(bytes, length, &error);
    dbus_free(bytes);
    if (!message) {
        dbus_error_free(&error);
        return 0;
    }
    {
        MessageReader reader(*dbus, message);
        readAll(in, reader, 0);
    }
    dbus_message_unref(message);
    dbus_error_free(&error);
    return 0;
}
