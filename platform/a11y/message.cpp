// D-Bus message arguments written and read through libdbus's iterators.
#include "platform/a11y/message.h"

// Wraps libdbus's iterators so that arguments are appended or read in order, one call for each
// value. Writers nest by scope: an inner one opens a container on the outer one's iterator, and
// its destructor closes it. Readers move on after each value, and the first mismatch sets `bad`,
// after which reads give empty values, so a caller can check failed() once at the end.
MessageWriter::MessageWriter(const DBusLibrary& library, DBusMessage* message) : dbus(library) {
    dbus.dbus_message_iter_init_append(message, &iter);
}

// Keeps a pointer to the container's iterator, so the outer writer must outlive this one and
// append nothing until it is gone.
MessageWriter::MessageWriter(MessageWriter& container, int type, const char* signature)
    : dbus(container.dbus), outer(&container.iter) {
    dbus.dbus_message_iter_open_container(outer, type, signature, &iter);
}

MessageWriter::~MessageWriter() {
    if (outer) dbus.dbus_message_iter_close_container(outer, &iter);
}

void MessageWriter::string(const std::string& value) {
    const char* text = value.c_str();
    dbus.dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &text);
}

void MessageWriter::objectPath(const std::string& value) {
    const char* text = value.c_str();
    dbus.dbus_message_iter_append_basic(&iter, DBUS_TYPE_OBJECT_PATH, &text);
}

void MessageWriter::int32(int32_t value) {
    dbus_int32_t v = value;
    dbus.dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &v);
}

void MessageWriter::uint32(uint32_t value) {
    dbus_uint32_t v = value;
    dbus.dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &v);
}

void MessageWriter::boolean(bool value) {
    // libdbus reads a dbus_bool_t through the pointer, which is wider than a C++ bool.
    dbus_bool_t v = value;
    dbus.dbus_message_iter_append_basic(&iter, DBUS_TYPE_BOOLEAN, &v);
}

void MessageWriter::real(double value) {
    dbus.dbus_message_iter_append_basic(&iter, DBUS_TYPE_DOUBLE, &value);
}

void MessageWriter::reference(const std::string& bus, const std::string& path) {
    MessageWriter pair(*this, DBUS_TYPE_STRUCT, nullptr);
    pair.string(bus);
    pair.objectPath(path);
}

MessageReader::MessageReader(const DBusLibrary& library, DBusMessage* message) : dbus(library) {
    if (!dbus.dbus_message_iter_init(message, &iter)) bad = true;
}

// Only a container has contents: a basic value, or the end of the arguments, marks both readers
// as failed.
MessageReader::MessageReader(MessageReader& container) : dbus(container.dbus), bad(container.bad) {
    const int type = container.type();
    if (type != DBUS_TYPE_VARIANT && type != DBUS_TYPE_STRUCT && type != DBUS_TYPE_ARRAY &&
        type != DBUS_TYPE_DICT_ENTRY)
        bad = container.bad = true;
    // `iter` stays unset here, so every later read has to test `bad` before touching it.
    if (bad) return;
    dbus.dbus_message_iter_recurse(&container.iter, &iter);
    // The outer reader steps past the whole container at once, so its next read gives the value
    // after it, however much of the contents is read here.
    dbus.dbus_message_iter_next(&container.iter);
}

int MessageReader::type() const {
    return bad ? DBUS_TYPE_INVALID : dbus.dbus_message_iter_get_arg_type(const_cast<DBusMessageIter*>(&iter));
}

bool MessageReader::take(int wanted, void* value) {
    if (bad || dbus.dbus_message_iter_get_arg_type(&iter) != wanted) {
        bad = true;
        return false;
    }
    dbus.dbus_message_iter_get_basic(&iter, value);
    dbus.dbus_message_iter_next(&iter);
    return true;
}

std::string MessageReader::string() {
    const char* text = nullptr;
    // `text` is still null when take fails, so the empty string is returned in its place.
    if (type() == DBUS_TYPE_OBJECT_PATH) return take(DBUS_TYPE_OBJECT_PATH, &text) ? text : "";
    return take(DBUS_TYPE_STRING, &text) ? text : "";
}

int32_t MessageReader::int32() {
    dbus_int32_t v = 0;
    return take(DBUS_TYPE_INT32, &v) ? v : 0;
}

uint32_t MessageReader::uint32() {
    dbus_uint32_t v = 0;
    return take(DBUS_TYPE_UINT32, &v) ? v : 0;
}

bool MessageReader::boolean() {
    dbus_bool_t v = 0;
    return take(DBUS_TYPE_BOOLEAN, &v) && v;
}
