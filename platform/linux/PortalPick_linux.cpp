// The desktop portal's colour picker (org.freedesktop.portal.Screenshot's
// PickColor), for Wayland sessions: there the X server that JUCE talks to
// sees only the X programs' windows, and reading its screen gives black.
// libdbus on a thread of its own: the call, then the Response signal on the
// request object, which may come whenever the user is done.
#include "platform/Platform.h"
#include "platform/linux/DBusLibrary_linux.h"

#include <atomic>
#include <thread>

namespace Platform
{
namespace
{

// libdbus's functions: only called once run() has found them
const DBusLibrary& dbus()
{
    return *DBusLibrary::get();
}

constexpr const char* portalService = "org.freedesktop.portal.Desktop";
constexpr const char* requestInterface = "org.freedesktop.portal.Request";

// How long the portal may take to take the call (not to pick: the user
// takes as long as they like)
constexpr juce::uint32 replyTimeoutMs = 25000;

struct Result
{
    std::optional<juce::Colour> colour;
    juce::String whyNot;
};

// What a failed call says, in a few words
juce::String describe (const DBusError& error)
{
    if (dbus().error_has_name (&error, DBUS_ERROR_SERVICE_UNKNOWN) || dbus().error_has_name (&error, DBUS_ERROR_NAME_HAS_NO_OWNER))
        return "no desktop portal is running (xdg-desktop-portal)";

    if (dbus().error_has_name (&error, DBUS_ERROR_UNKNOWN_METHOD) || dbus().error_has_name (&error, DBUS_ERROR_UNKNOWN_INTERFACE)
         || dbus().error_has_name (&error, DBUS_ERROR_UNKNOWN_OBJECT))
        return "the desktop portal cannot pick colours here";

    if (dbus().error_has_name (&error, DBUS_ERROR_NO_REPLY) || dbus().error_has_name (&error, DBUS_ERROR_TIMEOUT))
        return "the desktop portal did not answer";

    return juce::String ("the desktop portal failed: ") + (error.message != nullptr ? error.message : error.name);
}

// A component of the picked colour, 0 to 1
juce::uint8 level (double value)
{
    return (juce::uint8) juce::roundToInt (juce::jlimit (0.0, 1.0, value) * 255.0);
}

// The Response signal's results: a{sv}, with "color" holding (ddd)
std::optional<juce::Colour> colourIn (DBusMessageIter& results)
{
    if (dbus().message_iter_get_arg_type (&results) != DBUS_TYPE_ARRAY)
        return std::nullopt;

    DBusMessageIter entries;
    dbus().message_iter_recurse (&results, &entries);

    for (; dbus().message_iter_get_arg_type (&entries) == DBUS_TYPE_DICT_ENTRY; dbus().message_iter_next (&entries))
    {
        DBusMessageIter entry, value, rgb;
        dbus().message_iter_recurse (&entries, &entry);

        if (dbus().message_iter_get_arg_type (&entry) != DBUS_TYPE_STRING)
            continue;

        const char* key = nullptr;
        dbus().message_iter_get_basic (&entry, &key);

        if (juce::String (key) != "color" || ! dbus().message_iter_next (&entry)
             || dbus().message_iter_get_arg_type (&entry) != DBUS_TYPE_VARIANT)
            continue;

        dbus().message_iter_recurse (&entry, &value);

        if (dbus().message_iter_get_arg_type (&value) != DBUS_TYPE_STRUCT)
            return std::nullopt;

        dbus().message_iter_recurse (&value, &rgb);
        double components[3] {};

        for (auto& component : components)
        {
            if (dbus().message_iter_get_arg_type (&rgb) != DBUS_TYPE_DOUBLE)
                return std::nullopt;

            dbus().message_iter_get_basic (&rgb, &component);
            dbus().message_iter_next (&rgb);
        }

        return juce::Colour (level (components[0]), level (components[1]), level (components[2]));
    }

    return std::nullopt;
}

class PortalPick final : public DesktopPick
{
public:
    PortalPick (juce::String parentWindowToUse, Done doneToUse)
        : state (std::make_shared<State>()), parentWindow (std::move (parentWindowToUse))
    {
        state->done = std::move (doneToUse);
        thread = std::thread ([this] { deliver (run()); });
    }

    ~PortalPick() override
    {
        state->stopping = true;
        thread.join();
    }

private:
    struct State
    {
        std::atomic<bool> stopping { false };
        Done done;
    };

    void deliver (Result result)
    {
        if (state->stopping)
            return;

        // On the message thread, unless the pick has gone meanwhile
        juce::MessageManager::callAsync ([weakState = std::weak_ptr<State> (state), result]
        {
            if (auto alive = weakState.lock(); alive != nullptr && ! alive->stopping)
                alive->done (result.colour, result.whyNot);
        });
    }

    Result run()
    {
        if (DBusLibrary::get() == nullptr)
            return { {}, "libdbus-1.so.3 could not be loaded to reach the desktop portal" };

        DBusError error;
        dbus().error_init (&error);
        auto* connection = dbus().bus_get_private (DBUS_BUS_SESSION, &error);

        if (connection == nullptr)
        {
            dbus().error_free (&error);
            return { {}, "there is no session bus to reach the desktop portal" };
        }

        dbus().connection_set_exit_on_disconnect (connection, false);
        auto result = pick (connection);
        dbus().connection_close (connection);
        dbus().connection_unref (connection);
        return result;
    }

    Result pick (DBusConnection* connection)
    {
        // The portal answers on a request object whose path it derives from
        // our name and a token of ours; listening before asking means the
        // answer cannot come first
        const auto token = "tintora" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
        const auto sender = juce::String (dbus().bus_get_unique_name (connection)).substring (1).replaceCharacter ('.', '_');
        auto requestPath = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
        listenTo (connection, requestPath);

        auto* call = dbus().message_new_method_call (portalService, "/org/freedesktop/portal/desktop",
                                                     "org.freedesktop.portal.Screenshot", "PickColor");
        DBusMessageIter arguments, options, entry, value;
        const auto parent = parentWindow.toStdString();
        const auto tokenText = token.toStdString();
        const char* parentText = parent.c_str();
        const char* handleToken = "handle_token";
        const char* tokenValue = tokenText.c_str();

        dbus().message_iter_init_append (call, &arguments);
        dbus().message_iter_append_basic (&arguments, DBUS_TYPE_STRING, &parentText);
        dbus().message_iter_open_container (&arguments, DBUS_TYPE_ARRAY, "{sv}", &options);
        dbus().message_iter_open_container (&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus().message_iter_append_basic (&entry, DBUS_TYPE_STRING, &handleToken);
        dbus().message_iter_open_container (&entry, DBUS_TYPE_VARIANT, "s", &value);
        dbus().message_iter_append_basic (&value, DBUS_TYPE_STRING, &tokenValue);
        dbus().message_iter_close_container (&entry, &value);
        dbus().message_iter_close_container (&options, &entry);
        dbus().message_iter_close_container (&arguments, &options);

        // If the portal leaves mid-pick (a crash, a restart of the desktop) no
        // Response will ever come: its name changing hands ends the pick
        const auto ownerRule = juce::String ("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                             "member='NameOwnerChanged',arg0='") + portalService + "'";
        dbus().bus_add_match (connection, ownerRule.toRawUTF8(), nullptr);

        // Sent without blocking, so that a close of the window mid-call need
        // not wait for the call to time out
        dbus_uint32_t serial = 0;
        const auto sent = dbus().connection_send (connection, call, &serial);
        dbus().message_unref (call);

        if (! sent)
            return { {}, "the desktop portal could not be asked" };

        const auto replyDeadline = juce::Time::getMillisecondCounter() + replyTimeoutMs;
        bool replied = false;

        while (! state->stopping)
        {
            if (! dbus().connection_read_write (connection, 100))
                return { {}, "the session bus closed" };

            if (! replied && juce::Time::getMillisecondCounter() > replyDeadline)
                return { {}, "the desktop portal did not answer" };

            while (auto* message = dbus().connection_pop_message (connection))
            {
                std::optional<Result> answer;

                if (! replied && dbus().message_get_reply_serial (message) == serial)
                {
                    replied = true;
                    answer = readReply (connection, message, requestPath);
                }
                else if (dbus().message_is_signal (message, requestInterface, "Response")
                          && requestPath == dbus().message_get_path (message))
                {
                    answer = read (message);
                }
                else if (dbus().message_is_signal (message, DBUS_INTERFACE_DBUS, "NameOwnerChanged"))
                {
                    const char* name = nullptr;

                    if (dbus().message_get_args (message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)
                         && juce::String (name) == portalService)
                        answer = Result { {}, "the desktop portal went away" };
                }

                dbus().message_unref (message);

                if (answer)
                    return *answer;
            }
        }

        return {};
    }

    // The call's reply: an error, or the request object the answer will come
    // on (older portals choose its path themselves)
    static std::optional<Result> readReply (DBusConnection* connection, DBusMessage* reply, juce::String& requestPath)
    {
        DBusError error;
        dbus().error_init (&error);

        if (dbus().set_error_from_message (&error, reply))
        {
            auto why = describe (error);
            dbus().error_free (&error);
            return Result { {}, why };
        }

        const char* handle = nullptr;

        if (dbus().message_get_args (reply, nullptr, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID)
             && requestPath != handle)
        {
            requestPath = handle;
            listenTo (connection, requestPath);
        }

        return std::nullopt;
    }

    static void listenTo (DBusConnection* connection, const juce::String& path)
    {
        const auto rule = "type='signal',interface='" + juce::String (requestInterface)
                            + "',member='Response',path='" + path + "'";
        dbus().bus_add_match (connection, rule.toRawUTF8(), nullptr);
    }

    // The Response: 0 picked, 1 cancelled by the user, 2 anything else
    static Result read (DBusMessage* message)
    {
        DBusMessageIter arguments;
        dbus_uint32_t response = 2;

        if (! dbus().message_iter_init (message, &arguments) || dbus().message_iter_get_arg_type (&arguments) != DBUS_TYPE_UINT32)
            return { {}, "the desktop portal's answer made no sense" };

        dbus().message_iter_get_basic (&arguments, &response);

        if (response == 1)
            return {};

        if (response != 0)
            return { {}, "the desktop portal could not pick a colour" };

        dbus().message_iter_next (&arguments);

        if (auto colour = colourIn (arguments))
            return { colour, {} };

        return { {}, "the desktop portal gave no colour" };
    }

    std::shared_ptr<State> state;
    juce::String parentWindow;
    std::thread thread;
};

} // namespace

std::unique_ptr<DesktopPick> DesktopPick::start (juce::ComponentPeer* parent, Done done)
{
    if (juce::SystemStats::getEnvironmentVariable ("WAYLAND_DISPLAY", {}).isEmpty())
        return nullptr;

    // Without libdbus the pick still starts, and ends at once saying why
    static const bool threadsReady = DBusLibrary::get() != nullptr && dbus().threads_init_default() != 0;
    juce::ignoreUnused (threadsReady);

    // The portal places its picker over our window; under XWayland that is
    // an X window
    const auto parentWindow = parent != nullptr ? "x11:" + juce::String::toHexString ((juce::pointer_sized_int) parent->getNativeHandle())
                                                : juce::String();
    return std::make_unique<PortalPick> (parentWindow, std::move (done));
}

} // namespace Platform
