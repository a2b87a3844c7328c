// Writing and reading D-Bus message arguments, a value at a time.
#pragma once

#include "platform/a11y/dbus_library.h"

#include <cstdint>
#include <string>

// Appends to a message; a writer made from another opens a container in it, closed when the
// inner writer goes.
class MessageWriter {
public:
    MessageWriter(const DBusLibrary& dbus, DBusMessage* message);
    // type: DBUS_TYPE_STRUCT, DBUS_TYPE_DICT_ENTRY (signature null), DBUS_TYPE_ARRAY or
    // DBUS_TYPE_VARIANT (signature of the contents).
    MessageWriter(MessageWriter& outer, int type, const char* signature);
    MessageWriter(const MessageWriter&) = delete;
    MessageWriter& operator=(const MessageWriter&) = delete;
    ~MessageWriter();

    void string(const std::string& value);
    void objectPath(const std::string& value);
    void int32(int32_t value);
    void uint32(uint32_t value);
    void boolean(bool value);
    void real(double value);
    // An object reference of AT-SPI: (bus name, object path).
    void reference(const std::string& bus, const std::string& path);

private:
    const DBusLibrary& dbus;
    DBusMessageIter iter;
    DBusMessageIter* outer = nullptr;
};

// Reads a message's arguments in order; a value of another type reads as empty and marks the
// reader as failed.
class MessageReader {
public:
    MessageReader(const DBusLibrary& dbus, DBusMessage* message);
    // Reads the contents of the container the reader stands on (a variant, say).
    MessageReader(MessageReader& outer);

    std::string string();
    int32_t int32();
    uint32_t uint32();
    bool boolean();
    int type() const;
    bool failed() const { return bad; }

private:
    const DBusLibrary& dbus;
    DBusMessageIter iter;
    bool bad = false;

    bool take(int type, void* value);
};
