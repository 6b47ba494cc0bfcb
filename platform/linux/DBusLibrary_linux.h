#pragma once

#include <dbus/dbus.h>

// libdbus, opened the first time the desktop portal is asked for rather than
// linked: linked, it and the libraries it needs in turn (libsystemd,
// libgcrypt, liblzma, libzstd and others) were loaded and relocated at every
// start, about 1 MiB resident, for a picker that only Wayland sessions use.
// The members are libdbus's functions under their names without the dbus_
// prefix, each with its own type.
namespace Platform
{

#define TINTORA_DBUS_FUNCTIONS(X) \
    X (bus_add_match) \
    X (bus_get_private) \
    X (bus_get_unique_name) \
    X (connection_close) \
    X (connection_pop_message) \
    X (connection_read_write) \
    X (connection_send) \
    X (connection_set_exit_on_disconnect) \
    X (connection_unref) \
    X (error_free) \
    X (error_has_name) \
    X (error_init) \
    X (message_get_args) \
    X (message_get_path) \
    X (message_get_reply_serial) \
    X (message_is_signal) \
    X (message_iter_append_basic) \
    X (message_iter_close_container) \
    X (message_iter_get_arg_type) \
    X (message_iter_get_basic) \
    X (message_iter_init) \
    X (message_iter_init_append) \
    X (message_iter_next) \
    X (message_iter_open_container) \
    X (message_iter_recurse) \
    X (message_new_method_call) \
    X (message_unref) \
    X (set_error_from_message) \
    X (threads_init_default)

struct DBusLibrary
{
    // libdbus-1.so.3 with every function above, or nullptr where it cannot be
    // opened or lacks one (the portal is then said to be out of reach)
    static const DBusLibrary* get();

   #define TINTORA_DBUS_MEMBER(name) decltype (&::dbus_##name) name = nullptr;
    TINTORA_DBUS_FUNCTIONS (TINTORA_DBUS_MEMBER)
   #undef TINTORA_DBUS_MEMBER
};

} // namespace Platform
