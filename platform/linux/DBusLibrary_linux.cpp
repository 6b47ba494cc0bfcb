/*
 * Loads libdbus at run time and hands callers one shared table of its functions, or nullptr.
 */
#include "platform/linux/DBusLibrary_linux.h"

#include <dlfcn.h>

namespace Platform
{

const DBusLibrary* DBusLibrary::get()
{
    // Opened once, and never closed: libdbus keeps state for the process
    static const DBusLibrary* const library = []() -> const DBusLibrary*
    {
        auto* handle = dlopen ("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
            return nullptr;

        static DBusLibrary loaded;
        bool complete = true;

       // For bus_add_match this looks up "dbus_bus_add_match"; one missing name keeps `complete`
       // false to the end.
       #define TINTORA_DBUS_RESOLVE(name) \
        loaded.name = reinterpret_cast<decltype (loaded.name)> (dlsym (handle, "dbus_" #name)); \
        complete = complete && loaded.name != nullptr;

        TINTORA_DBUS_FUNCTIONS (TINTORA_DBUS_RESOLVE)
       #undef TINTORA_DBUS_RESOLVE

        return complete ? &loaded : nullptr;
    }();

    // A failure is kept too: later calls get nullptr without another try.
    return library;
}

} // namespace Platform
