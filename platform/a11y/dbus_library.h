// libdbus, loaded once the session's accessibility is on: until then the program loads nothing more.
#pragma once

#include <dbus/dbus.h>

// Every libdbus function the bridge calls.
#define PELLMARK_DBUS_FUNCTIONS(X)             \
    X(dbus_error_init)                         \
    X(dbus_error_free)                         \
    X(dbus_error_is_set)                       \
    X(dbus_bus_get_private)                    \
    X(dbus_bus_register)                       \
    X(dbus_bus_get_unique_name)                \
    X(dbus_bus_set_unique_name)                \
    X(dbus_bus_add_match)                      \
    X(dbus_connection_open_private)            \
    X(dbus_connection_ref)                     \
    X(dbus_connection_close)                   \
    X(dbus_connection_unref)                   \
    X(dbus_connection_set_exit_on_disconnect)  \
    X(dbus_connection_set_watch_functions)     \
    X(dbus_connection_dispatch)                \
    X(dbus_connection_get_dispatch_status)     \
    X(dbus_connection_send)                    \
    X(dbus_connection_send_with_reply)         \
    X(dbus_connection_add_filter)              \
    X(dbus_connection_register_fallback)       \
    X(dbus_connection_get_is_connected)        \
    X(dbus_connection_get_is_authenticated)    \
    X(dbus_connection_get_outgoing_size)       \
    X(dbus_connection_set_max_message_size)    \
    X(dbus_connection_set_max_received_size)   \
    X(dbus_server_listen)                      \
    X(dbus_server_get_address)                 \
    X(dbus_server_set_auth_mechanisms)         \
    X(dbus_server_set_new_connection_function) \
    X(dbus_server_set_watch_functions)         \
    X(dbus_server_disconnect)                  \
    X(dbus_server_unref)                       \
    X(dbus_free)                               \
    X(dbus_watch_get_unix_fd)                  \
    X(dbus_watch_get_flags)                    \
    X(dbus_watch_get_enabled)                  \
    X(dbus_watch_handle)                       \
    X(dbus_pending_call_set_notify)            \
    X(dbus_pending_call_steal_reply)           \
    X(dbus_pending_call_unref)                 \
    X(dbus_pending_call_cancel)                \
    X(dbus_message_new_method_call)            \
    X(dbus_message_new_method_return)          \
    X(dbus_message_new_error)                  \
    X(dbus_message_new_signal)                 \
    X(dbus_message_unref)                      \
    X(dbus_message_get_type)                   \
    X(dbus_message_get_interface)              \
    X(dbus_message_get_member)                 \
    X(dbus_message_get_path)                   \
    X(dbus_message_get_signature)              \
    X(dbus_message_get_sender)                 \
    X(dbus_message_is_signal)                  \
    X(dbus_message_set_auto_start)             \
    X(dbus_message_iter_init)                  \
    X(dbus_message_iter_init_append)           \
    X(dbus_message_iter_append_basic)          \
    X(dbus_message_iter_open_container)        \
    X(dbus_message_iter_close_container)       \
    X(dbus_message_iter_get_arg_type)          \
    X(dbus_message_iter_get_basic)             \
    X(dbus_message_iter_recurse)               \
    X(dbus_message_iter_next)

// A table of pointers to libdbus functions, through which the message and key code makes its calls
// instead of linking to the library. One list of names drives both halves: here it declares the
// members, and in dbus_library.cpp it looks up each symbol and stores it in the member of the same
// name. dbusLibrary() fills a single static table on its first call and hands it out only if every
// lookup succeeded, so code holding the pointer it returns need not test members one by one. A
// table made any other way has null members, and calling through one would crash.
struct DBusLibrary {
// The `::` picks libdbus's own declaration rather than the member being declared under the same
// name. decltype does not evaluate its operand, so the header supplies the exact function type
// without the program needing the symbol at link time.
#define PELLMARK_DBUS_POINTER(name) decltype(&::name) name = nullptr;
    // Expands to one member for each name: X(dbus_free) becomes `decltype(&::dbus_free) dbus_free
    // = nullptr;`. A name added to the list gets its member and its lookup together, and also
    // becomes a symbol without which loading fails.
    PELLMARK_DBUS_FUNCTIONS(PELLMARK_DBUS_POINTER)
#undef PELLMARK_DBUS_POINTER
};

// The library, loaded on the first call and kept for the run; null when it cannot be loaded or
// lacks a function.
const DBusLibrary* dbusLibrary();
