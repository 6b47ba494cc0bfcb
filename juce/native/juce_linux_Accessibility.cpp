/*
  ==============================================================================

   AT-SPI 2 for JUCE on Linux: the bridge between JUCE's AccessibilityHandlers
   and the desktop's accessibility bus, which screen readers such as Orca read.

   The application is registered on the accessibility bus (found through
   AT_SPI_BUS_ADDRESS or the session bus's org.a11y.Bus) and embedded in the
   registry's desktop; each AccessibilityHandler is then an object at
   /org/a11y/atspi/accessible/<n>, with the application itself at .../root.

   Nothing of this runs until a handler exists, and then only a background
   thread looks for the bus: where there is none (no session bus, no bus
   launcher), the thread ends and nothing else happens. libdbus is opened at
   run time, by that thread, so a program that never meets an accessibility
   bus never loads it. A D-Bus failure only ends the bridge.

   JUCE interface     ->  AT-SPI interfaces
   (every handler)        Accessible, Component
   actions                Action (press "click", toggle, focus, showMenu)
   value (numeric)        Value
   value (text), text     Text
   table                  Table, Selection (the selected cells)
   cell                   TableCell
   the application        Application (on the root object)

  ==============================================================================
*/

#include <dbus/dbus.h>

namespace juce
{

#define JUCE_NATIVE_ACCESSIBILITY_INCLUDED 1

//==============================================================================
// The few libdbus functions the bridge calls, opened at run time
struct AtspiDBusFunctions
{
    #define JUCE_ATSPI_DBUS_FUNCTIONS(X) \
        X (dbus_threads_init_default) \
        X (dbus_error_init) \
        X (dbus_error_free) \
        X (dbus_error_is_set) \
        X (dbus_bus_get_private) \
        X (dbus_bus_register) \
        X (dbus_bus_get_unique_name) \
        X (dbus_connection_open_private) \
        X (dbus_connection_close) \
        X (dbus_connection_unref) \
        X (dbus_connection_set_exit_on_disconnect) \
        X (dbus_connection_get_unix_fd) \
        X (dbus_connection_read_write) \
        X (dbus_connection_dispatch) \
        X (dbus_connection_flush) \
        X (dbus_connection_send) \
        X (dbus_connection_send_with_reply_and_block) \
        X (dbus_connection_add_filter) \
        X (dbus_connection_get_is_connected) \
        X (dbus_message_new_method_call) \
        X (dbus_message_new_method_return) \
        X (dbus_message_new_error) \
        X (dbus_message_new_signal) \
        X (dbus_message_unref) \
        X (dbus_message_get_type) \
        X (dbus_message_get_path) \
        X (dbus_message_get_interface) \
        X (dbus_message_get_member) \
        X (dbus_message_get_no_reply) \
        X (dbus_message_iter_init) \
        X (dbus_message_iter_init_append) \
        X (dbus_message_iter_get_arg_type) \
        X (dbus_message_iter_get_basic) \
        X (dbus_message_iter_next) \
        X (dbus_message_iter_recurse) \
        X (dbus_message_iter_append_basic) \
        X (dbus_message_iter_open_container) \
        X (dbus_message_iter_close_container)

    #define JUCE_ATSPI_DECLARE(name) decltype (&::name) name = nullptr;
    JUCE_ATSPI_DBUS_FUNCTIONS (JUCE_ATSPI_DECLARE)
    #undef JUCE_ATSPI_DECLARE

    bool load()
    {
        if (! library.open ("libdbus-1.so.3"))
            return false;

        #define JUCE_ATSPI_LOAD(name) name = reinterpret_cast<decltype (name)> (library.getFunction (#name)); \
                                      if (name == nullptr) return false;
        JUCE_ATSPI_DBUS_FUNCTIONS (JUCE_ATSPI_LOAD)
        #undef JUCE_ATSPI_LOAD

        return dbus_threads_init_default() != 0;
    }

    DynamicLibrary library;
};

//==============================================================================
// An object reference on the bus: a connection's name and an object path
struct AtspiReference
{
    String bus, path;
};

// Writes message arguments, one D-Bus type at a time
class AtspiWriter
{
public:
    AtspiWriter (const AtspiDBusFunctions& f, DBusMessage* message) : dbus (f)
    {
        dbus.dbus_message_iter_init_append (message, &iters.emplace_back());
    }

    AtspiWriter& string (const String& s)
    {
        const auto utf8 = s.toStdString();
        const char* p = utf8.c_str();
        dbus.dbus_message_iter_append_basic (&top(), DBUS_TYPE_STRING, &p);
        return *this;
    }

    AtspiWriter& objectPath (const String& s)
    {
        const auto utf8 = s.toStdString();
        const char* p = utf8.c_str();
        dbus.dbus_message_iter_append_basic (&top(), DBUS_TYPE_OBJECT_PATH, &p);
        return *this;
    }

    AtspiWriter& int32 (int v)          { dbus_int32_t x = v;  dbus.dbus_message_iter_append_basic (&top(), DBUS_TYPE_INT32, &x);   return *this; }
    AtspiWriter& uint32 (uint32 v)      { dbus_uint32_t x = v; dbus.dbus_message_iter_append_basic (&top(), DBUS_TYPE_UINT32, &x);  return *this; }
    AtspiWriter& int16 (int v)          { dbus_int16_t x = (dbus_int16_t) v; dbus.dbus_message_iter_append_basic (&top(), DBUS_TYPE_INT16, &x); return *this; }
    AtspiWriter& boolean (bool v)       { dbus_bool_t x = v ? 1 : 0; dbus.dbus_message_iter_append_basic (&top(), DBUS_TYPE_BOOLEAN, &x); return *this; }
    AtspiWriter& real (double v)        { dbus.dbus_message_iter_append_basic (&top(), DBUS_TYPE_DOUBLE, &v); return *this; }

    AtspiWriter& reference (const AtspiReference& r)
    {
        open (DBUS_TYPE_STRUCT, nullptr);
        string (r.bus);
        objectPath (r.path);
        return close();
    }

    // Containers: a struct, an array of `signature`, a variant holding `signature`,
    // a dict entry; each closed by close()
    AtspiWriter& open (int type, const char* signature)
    {
        auto& parent = top();
        iters.emplace_back();
        dbus.dbus_message_iter_open_container (&parent, type, signature, &iters.back());
        return *this;
    }

    AtspiWriter& close()
    {
        auto child = iters.back();
        iters.pop_back();
        dbus.dbus_message_iter_close_container (&top(), &child);
        return *this;
    }

private:
    DBusMessageIter& top()              { return iters.back(); }

    const AtspiDBusFunctions& dbus;
    std::deque<DBusMessageIter> iters;     // a deque: an open iterator must not move
};

// Reads the arguments of a method call, checking each one's type
class AtspiReader
{
public:
    AtspiReader (const AtspiDBusFunctions& f, DBusMessage* message) : dbus (f)
    {
        hasArgs = dbus.dbus_message_iter_init (message, &iter) != 0;
    }

    bool int32 (int& v)
    {
        return basic (DBUS_TYPE_INT32, [&] { dbus_int32_t x; dbus.dbus_message_iter_get_basic (&iter, &x); v = x; });
    }

    bool uint32 (uint32& v)
    {
        return basic (DBUS_TYPE_UINT32, [&] { dbus_uint32_t x; dbus.dbus_message_iter_get_basic (&iter, &x); v = x; });
    }

    bool string (String& v)
    {
        return basic (DBUS_TYPE_STRING, [&] { const char* x = nullptr; dbus.dbus_message_iter_get_basic (&iter, &x); v = String::fromUTF8 (x); });
    }

    bool real (double& v)
    {
        return basic (DBUS_TYPE_DOUBLE, [&] { dbus.dbus_message_iter_get_basic (&iter, &v); });
    }

    // A variant holding an int or a double
    bool variantNumber (double& v)
    {
        if (! hasArgs || dbus.dbus_message_iter_get_arg_type (&iter) != DBUS_TYPE_VARIANT)
            return false;

        DBusMessageIter inner;
        dbus.dbus_message_iter_recurse (&iter, &inner);
        const auto type = dbus.dbus_message_iter_get_arg_type (&inner);

        if (type == DBUS_TYPE_DOUBLE)      dbus.dbus_message_iter_get_basic (&inner, &v);
        else if (type == DBUS_TYPE_INT32)  { dbus_int32_t x; dbus.dbus_message_iter_get_basic (&inner, &x); v = x; }
        else return false;

        hasArgs = dbus.dbus_message_iter_next (&iter) != 0;
        return true;
    }

private:
    template <typename Fn>
    bool basic (int type, Fn&& read)
    {
        if (! hasArgs || dbus.dbus_message_iter_get_arg_type (&iter) != type)
            return false;

        read();
        hasArgs = dbus.dbus_message_iter_next (&iter) != 0;
        return true;
    }

    const AtspiDBusFunctions& dbus;
    DBusMessageIter iter;
    bool hasArgs = false;
};

//==============================================================================
class AccessibilityNativeHandle
{
public:
    explicit AccessibilityNativeHandle (AccessibilityHandler& h) : handler (h), id (++lastId) {}

    String getPath() const          { return "/org/a11y/atspi/accessible/" + String (id); }

    AccessibilityHandler& handler;
    const uint32 id;

private:
    static uint32 lastId;
};

uint32 AccessibilityNativeHandle::lastId = 0;

//==============================================================================
class AtspiBridge  : private Thread,
                     private DeletedAtShutdown
{
public:
    AtspiBridge() : Thread ("AT-SPI bus")
    {
        startThread();
    }

    ~AtspiBridge() override
    {
        stopThread (4000);
        disconnect();
        clearSingletonInstance();
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (AtspiBridge)

    //==============================================================================
    void add (AccessibilityNativeHandle& handle)        { handles[handle.id] = &handle; }
    void remove (AccessibilityNativeHandle& handle)     { handles.erase (handle.id); }

    bool isConnected() const                            { return connection != nullptr; }

    //==============================================================================
    // Events, sent only while registered on the bus
    void stateChanged (const AccessibilityHandler& handler, const char* state, bool isSet)
    {
        sendEvent (handler, "org.a11y.atspi.Event.Object", "StateChanged", state, isSet ? 1 : 0, 0,
                   [] (AtspiWriter& w) { w.open (DBUS_TYPE_VARIANT, "i").int32 (0).close(); });
    }

    void focusChanged (const AccessibilityHandler& handler)
    {
        if (! isConnected())
            return;

        // A screen reader follows the active window, then the focus inside it
        if (auto* window = topLevelOf (handler); window != nullptr && idOf (window) != activeWindow)
        {
            if (auto* previous = findHandler (activeWindow))
                windowEvent (*previous, "Deactivate");

            activeWindow = idOf (window);
            windowEvent (*window, "Activate");
        }

        stateChanged (handler, "focused", true);
        sendEvent (handler, "org.a11y.atspi.Event.Focus", "Focus", "", 0, 0, noValue);
    }

    void nameChanged (const AccessibilityHandler& handler)
    {
        sendEvent (handler, "org.a11y.atspi.Event.Object", "PropertyChange", "accessible-name", 0, 0,
                   [name = handler.getTitle()] (AtspiWriter& w) { w.open (DBUS_TYPE_VARIANT, "s").string (name).close(); });
    }

    void windowEvent (const AccessibilityHandler& window, const char* member)
    {
        sendEvent (window, "org.a11y.atspi.Event.Window", member, "", 0, 0,
                   [name = window.getTitle()] (AtspiWriter& w) { w.open (DBUS_TYPE_VARIANT, "s").string (name).close(); });
    }

    void valueChanged (const AccessibilityHandler& handler)
    {
        // A text value is what the object is called by (a combo box's
        // selected item); a number is its value
        nameChanged (handler);

        if (auto* value = handler.getValueInterface(); value != nullptr && isNumericValue (handler))
            sendEvent (handler, "org.a11y.atspi.Event.Object", "PropertyChange", "accessible-value", 0, 0,
                       [v = value->getCurrentValue()] (AtspiWriter& w) { w.open (DBUS_TYPE_VARIANT, "d").real (v).close(); });
    }

    void caretMoved (const AccessibilityHandler& handler)
    {
        if (auto* text = handler.getTextInterface())
            sendEvent (handler, "org.a11y.atspi.Event.Object", "TextCaretMoved", "", text->getTextInsertionOffset(), 0, noValue);
    }

    // A table's selected cell changed: the cell that was selected and the one
    // that is now each say so
    void selectionChanged (const AccessibilityHandler& table)
    {
        if (! isConnected())
            return;

        sendEvent (table, "org.a11y.atspi.Event.Object", "SelectionChanged", "", 0, 0, noValue);

        auto& last = lastSelected[idOf (&table)];
        std::set<uint32> now;

        for (auto* cell : selectedCells (table))
            now.insert (idOf (cell));

        for (auto id : last)
            if (now.count (id) == 0)
                if (auto* cell = findHandler (id))
                    stateChanged (*cell, "selected", false);

        for (auto id : now)
            if (last.count (id) == 0)
                if (auto* cell = findHandler (id))
                    stateChanged (*cell, "selected", true);

        last = std::move (now);
    }

    // An announcement is said twice over, for screen readers old and new:
    // as Object:Announcement from the active window (detail1 its politeness:
    // 1 polite, 2 assertive), and as a notification object named by the text
    // that starts showing, which screen readers that predate the
    // announcement event (Orca 43) speak
    void announce (const String& text, bool assertive)
    {
        if (! isConnected())
            return;

        const AccessibilityHandler* source = findHandler (activeWindow);

        sendEventFrom (source != nullptr ? referenceTo (source).path : String (rootPath),
                       "org.a11y.atspi.Event.Object", "Announcement", "", assertive ? 2 : 1, 0,
                       [text] (AtspiWriter& w) { w.open (DBUS_TYPE_VARIANT, "s").string (text).close(); });

        lastAnnouncement = text;
        sendEventFrom (announcementPath, "org.a11y.atspi.Event.Object", "StateChanged", "showing", 1, 0, noValue);
    }

private:
    static constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
    static constexpr const char* nullPath = "/org/a11y/atspi/null";
    static constexpr const char* announcementPath = "/org/a11y/atspi/accessible/announcement";

    // An event that carries no value of its own: 0 in the variant
    static void noValue (AtspiWriter& w)        { w.open (DBUS_TYPE_VARIANT, "i").int32 (0).close(); }

    //==============================================================================
    // The background part: find the bus, connect, register, embed. Then the
    // connection is handed to the message thread, which alone uses it.
    void run() override
    {
        auto functions = std::make_unique<AtspiDBusFunctions>();

        if (! shouldLook() || ! functions->load())
            return;

        const auto address = findBusAddress (*functions);

        if (address.isEmpty() || threadShouldExit())
            return;

        DBusError error;
        functions->dbus_error_init (&error);
        auto* c = functions->dbus_connection_open_private (address.toRawUTF8(), &error);

        if (c == nullptr)
        {
            functions->dbus_error_free (&error);
            return;
        }

        functions->dbus_connection_set_exit_on_disconnect (c, 0);

        if (! functions->dbus_bus_register (c, &error))
        {
            functions->dbus_error_free (&error);
            functions->dbus_connection_close (c);
            functions->dbus_connection_unref (c);
            return;
        }

        // Into the registry's desktop; calls that come meanwhile wait in the
        // connection until the message thread reads it
        const auto name = String::fromUTF8 (functions->dbus_bus_get_unique_name (c));
        const auto desktopReference = embed (*functions, c, name);

        MessageManager::callAsync ([c, name, desktopReference,
                                    f = std::shared_ptr<AtspiDBusFunctions> (std::move (functions))]() mutable
        {
            if (auto* bridge = getInstanceWithoutCreating())
            {
                bridge->takeConnection (c, name, desktopReference, std::move (f));
            }
            else
            {
                f->dbus_connection_close (c);
                f->dbus_connection_unref (c);
            }
        });
    }

    // Only where an accessibility bus can be: named outright, or a session bus
    static bool shouldLook()
    {
        if (SystemStats::getEnvironmentVariable ("NO_AT_BRIDGE", {}) == "1")
            return false;

        if (SystemStats::getEnvironmentVariable ("AT_SPI_BUS_ADDRESS", {}).isNotEmpty())
            return true;

        if (SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {}).isNotEmpty())
            return true;

        const auto runtimeDir = SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
        return runtimeDir.isNotEmpty() && File (runtimeDir).getChildFile ("bus").exists();
    }

    String findBusAddress (const AtspiDBusFunctions& f)
    {
        const auto named = SystemStats::getEnvironmentVariable ("AT_SPI_BUS_ADDRESS", {});

        if (named.isNotEmpty())
            return named;

        DBusError error;
        f.dbus_error_init (&error);
        auto* session = f.dbus_bus_get_private (DBUS_BUS_SESSION, &error);

        if (session == nullptr)
        {
            f.dbus_error_free (&error);
            return {};
        }

        f.dbus_connection_set_exit_on_disconnect (session, 0);
        String address;

        if (auto* call = f.dbus_message_new_method_call ("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"))
        {
            if (auto* reply = f.dbus_connection_send_with_reply_and_block (session, call, 3000, &error))
            {
                AtspiReader (f, reply).string (address);
                f.dbus_message_unref (reply);
            }

            f.dbus_message_unref (call);
        }

        f.dbus_error_free (&error);
        f.dbus_connection_close (session);
        f.dbus_connection_unref (session);
        return address;
    }

    //==============================================================================
    void takeConnection (DBusConnection* c, const String& name, const AtspiReference& desktopReference,
                         std::shared_ptr<AtspiDBusFunctions> f)
    {
        dbus = std::move (f);
        connection = c;
        uniqueName = name;
        desktop = desktopReference;

        dbus->dbus_connection_add_filter (c, [] (DBusConnection*, DBusMessage* m, void* self)
                                          {
                                              return static_cast<AtspiBridge*> (self)->handleMessage (m);
                                          }, this, nullptr);

        int fd = -1;

        if (dbus->dbus_connection_get_unix_fd (c, &fd) && fd >= 0)
        {
            connectionFd = fd;
            LinuxEventLoop::registerFdCallback (fd, [this] (int) { readAndDispatch(); });
        }

        readAndDispatch();

        // The focus a screen reader missed while the bus was being found
        if (auto* focused = Component::getCurrentlyFocusedComponent())
            if (auto* handler = focused->getAccessibilityHandler())
                if (auto* focus = handler->hasFocus (false) ? handler : handler->getChildFocus())
                    focusChanged (*focus);
    }

    static AtspiReference embed (const AtspiDBusFunctions& f, DBusConnection* c, const String& name)
    {
        AtspiReference result;
        auto* call = f.dbus_message_new_method_call ("org.a11y.atspi.Registry", rootPath,
                                                     "org.a11y.atspi.Socket", "Embed");
        if (call == nullptr)
            return result;

        AtspiWriter (f, call).reference ({ name, rootPath });

        DBusError error;
        f.dbus_error_init (&error);

        if (auto* reply = f.dbus_connection_send_with_reply_and_block (c, call, 3000, &error))
        {
            DBusMessageIter iter, inner;

            if (f.dbus_message_iter_init (reply, &iter) && f.dbus_message_iter_get_arg_type (&iter) == DBUS_TYPE_STRUCT)
            {
                f.dbus_message_iter_recurse (&iter, &inner);
                const char* bus = nullptr;
                const char* path = nullptr;

                if (f.dbus_message_iter_get_arg_type (&inner) == DBUS_TYPE_STRING)
                    f.dbus_message_iter_get_basic (&inner, &bus);

                f.dbus_message_iter_next (&inner);

                if (f.dbus_message_iter_get_arg_type (&inner) == DBUS_TYPE_OBJECT_PATH)
                    f.dbus_message_iter_get_basic (&inner, &path);

                if (bus != nullptr && path != nullptr)
                    result = { String::fromUTF8 (bus), String::fromUTF8 (path) };
            }

            f.dbus_message_unref (reply);
        }

        f.dbus_error_free (&error);
        f.dbus_message_unref (call);
        return result;
    }

    void readAndDispatch()
    {
        if (connection == nullptr)
            return;

        if (! dbus->dbus_connection_read_write (connection, 0) || ! dbus->dbus_connection_get_is_connected (connection))
        {
            disconnect();
            return;
        }

        while (connection != nullptr && dbus->dbus_connection_dispatch (connection) == DBUS_DISPATCH_DATA_REMAINS)
        {
        }
    }

    void disconnect()
    {
        if (connection == nullptr)
            return;

        if (connectionFd >= 0)
            LinuxEventLoop::unregisterFdCallback (connectionFd);

        connectionFd = -1;
        dbus->dbus_connection_close (connection);
        dbus->dbus_connection_unref (connection);
        connection = nullptr;
    }

    //==============================================================================
    AccessibilityHandler* findHandler (uint32 id) const
    {
        const auto it = handles.find (id);
        return it != handles.end() ? &it->second->handler : nullptr;
    }

    AccessibilityHandler* findHandler (const String& path) const
    {
        const String prefix ("/org/a11y/atspi/accessible/");

        if (! path.startsWith (prefix) || ! path.substring (prefix.length()).containsOnly ("0123456789"))
            return nullptr;

        return findHandler ((uint32) path.substring (prefix.length()).getLargeIntValue());
    }

    AtspiReference referenceTo (const AccessibilityHandler* handler) const
    {
        if (handler != nullptr)
            if (auto* native = handler->getNativeImplementation())
                return { uniqueName, native->getPath() };

        return { {}, nullPath };
    }

    static AccessibilityHandler* topLevelOf (const AccessibilityHandler& handler)
    {
        auto* h = const_cast<AccessibilityHandler*> (&handler);

        while (auto* parent = h->getParent())
            h = parent;

        return h;
    }

    uint32 idOf (const AccessibilityHandler* handler) const
    {
        if (handler != nullptr)
            if (auto* native = handler->getNativeImplementation())
                return native->id;

        return 0;
    }

    // The application's windows: the handlers of the components on the desktop
    static std::vector<AccessibilityHandler*> topLevelHandlers()
    {
        std::vector<AccessibilityHandler*> result;
        auto& desktop = Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible())
                if (auto* h = c->getAccessibilityHandler(); h != nullptr && ! h->isIgnored())
                    result.push_back (h);

        return result;
    }

    std::vector<AccessibilityHandler*> childrenOf (const AccessibilityHandler* handler) const
    {
        return handler == nullptr ? topLevelHandlers() : handler->getChildren();
    }

    AtspiReference parentOf (const AccessibilityHandler* handler) const
    {
        if (handler == nullptr)
            return desktop.path.isNotEmpty() ? desktop : AtspiReference { {}, nullPath };

        if (auto* parent = handler->getParent())
            return referenceTo (parent);

        return { uniqueName, rootPath };
    }

    //==============================================================================
    template <typename WriteValue>
    void sendEvent (const AccessibilityHandler& handler, const char* interface, const char* member,
                    const char* detail, int detail1, int detail2, WriteValue&& writeValue)
    {
        if (isConnected())
            sendEventFrom (referenceTo (&handler).path, interface, member, detail, detail1, detail2, writeValue);
    }

    template <typename WriteValue>
    void sendEventFrom (const String& path, const char* interface, const char* member,
                        const char* detail, int detail1, int detail2, WriteValue&& writeValue)
    {
        if (! isConnected() || path == nullPath)
            return;

        if (auto* signal = dbus->dbus_message_new_signal (path.toRawUTF8(), interface, member))
        {
            AtspiWriter w (*dbus, signal);
            w.string (detail).int32 (detail1).int32 (detail2);
            writeValue (w);
            w.open (DBUS_TYPE_ARRAY, "{sv}").close();
            dbus->dbus_connection_send (connection, signal, nullptr);
            dbus->dbus_message_unref (signal);
            dbus->dbus_connection_flush (connection);
        }
    }

    //==============================================================================
    DBusHandlerResult handleMessage (DBusMessage* message)
    {
        if (dbus->dbus_message_get_type (message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;

        const auto path = String::fromUTF8 (dbus->dbus_message_get_path (message));
        const auto* interfaceName = dbus->dbus_message_get_interface (message);
        const auto interface = String::fromUTF8 (interfaceName != nullptr ? interfaceName : "");
        const auto member = String::fromUTF8 (dbus->dbus_message_get_member (message));

        const auto isRoot = path == rootPath;
        auto* handler = isRoot ? nullptr : findHandler (path);

        DBusMessage* reply = nullptr;

        if (isRoot || handler != nullptr)
        {
            reply = dbus->dbus_message_new_method_return (message);

            if (reply != nullptr && ! answer (handler, interface, member, message, reply))
            {
                dbus->dbus_message_unref (reply);
                reply = dbus->dbus_message_new_error (message, DBUS_ERROR_UNKNOWN_METHOD,
                                                      (interface + "." + member + " is not answered here").toRawUTF8());
            }
        }
        else if (path == announcementPath)
        {
            reply = dbus->dbus_message_new_method_return (message);

            if (reply != nullptr && ! answerAnnouncement (interface, member, message, reply))
            {
                dbus->dbus_message_unref (reply);
                reply = dbus->dbus_message_new_error (message, DBUS_ERROR_UNKNOWN_METHOD,
                                                      (interface + "." + member + " is not answered here").toRawUTF8());
            }
        }
        else if (path == "/org/a11y/atspi/cache" && member == "GetItems")
        {
            // No cache is kept here: clients ask each object
            reply = dbus->dbus_message_new_method_return (message);

            if (reply != nullptr)
                AtspiWriter (*dbus, reply).open (DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)").close();
        }
        else if (path.startsWith ("/org/a11y/atspi/"))
        {
            // An object that has gone (or never was): said at once, so that
            // no client waits for a reply that cannot come
            reply = dbus->dbus_message_new_error (message, DBUS_ERROR_UNKNOWN_OBJECT, "no such accessible object");
        }
        else
        {
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        }

        if (reply != nullptr)
        {
            if (! dbus->dbus_message_get_no_reply (message))
                dbus->dbus_connection_send (connection, reply, nullptr);

            dbus->dbus_message_unref (reply);
            dbus->dbus_connection_flush (connection);
        }

        return DBUS_HANDLER_RESULT_HANDLED;
    }

    // The interfaces an object offers (the root: the application)
    StringArray interfacesOf (const AccessibilityHandler* handler) const
    {
        StringArray names { "org.a11y.atspi.Accessible", "org.a11y.atspi.Component" };

        if (handler == nullptr)
            return { "org.a11y.atspi.Accessible", "org.a11y.atspi.Application" };

        if (! actionTypes (*handler).empty())
            names.add ("org.a11y.atspi.Action");

        if (isNumericValue (*handler))
            names.add ("org.a11y.atspi.Value");

        if (handler->getTextInterface() != nullptr || (handler->getValueInterface() != nullptr && ! isNumericValue (*handler)))
            names.add ("org.a11y.atspi.Text");

        if (handler->getTableInterface() != nullptr)
            names.addArray ({ "org.a11y.atspi.Table", "org.a11y.atspi.Selection" });

        if (handler->getCellInterface() != nullptr)
            names.add ("org.a11y.atspi.TableCell");

        return names;
    }

    bool answer (AccessibilityHandler* handler, const String& interface, const String& member,
                 DBusMessage* call, DBusMessage* reply)
    {
        if (interface == "org.freedesktop.DBus.Properties")
            return answerProperties (handler, member, call, reply);

        if (interface.isNotEmpty() && ! interfacesOf (handler).contains (interface))
            return false;

        if (interface == "org.a11y.atspi.Accessible" || interface.isEmpty())
            if (answerAccessible (handler, member, call, reply))
                return true;

        if (handler == nullptr)
            return interface == "org.a11y.atspi.Application" && member == "GetLocale"
                   && (AtspiWriter (*dbus, reply).string (SystemStats::getUserLanguage()), true);

        if (interface == "org.a11y.atspi.Component" || interface.isEmpty())
            if (answerComponent (*handler, member, call, reply))
                return true;

        if (interface == "org.a11y.atspi.Action")       return answerAction (*handler, member, call, reply);
        if (interface == "org.a11y.atspi.Text")         return answerText (*handler, member, call, reply);
        if (interface == "org.a11y.atspi.Table")        return answerTable (*handler, member, call, reply);
        if (interface == "org.a11y.atspi.TableCell")    return answerTableCell (*handler, member, reply);
        if (interface == "org.a11y.atspi.Selection")    return answerSelection (*handler, member, call, reply);

        return false;
    }

    //==============================================================================
    // The notification that carries the last announcement: in no window's
    // children, but its parent is the active window
    bool answerAnnouncement (const String& interface, const String& member, DBusMessage* call, DBusMessage* reply)
    {
        AtspiWriter w (*dbus, reply);
        const auto parent = [this]
        {
            auto* window = findHandler (activeWindow);
            return window != nullptr ? referenceTo (window) : AtspiReference { uniqueName, rootPath };
        };

        if (interface == "org.freedesktop.DBus.Properties" && (member == "Get" || member == "GetAll"))
        {
            AtspiReader r (*dbus, call);
            String iface, name;

            if (! r.string (iface) || iface != "org.a11y.atspi.Accessible")
                return false;

            const auto write = [&] (const String& property)
            {
                if (property == "Parent")           w.open (DBUS_TYPE_VARIANT, "(so)").reference (parent()).close();
                else if (property == "ChildCount")  w.open (DBUS_TYPE_VARIANT, "i").int32 (0).close();
                else if (property == "Name")        w.open (DBUS_TYPE_VARIANT, "s").string (lastAnnouncement).close();
                else                                w.open (DBUS_TYPE_VARIANT, "s").string ({}).close();
            };

            if (member == "Get")
            {
                if (! r.string (name) || ! StringArray { "Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId", "HelpText" }.contains (name))
                    return false;

                write (name);
                return true;
            }

            w.open (DBUS_TYPE_ARRAY, "{sv}");

            for (auto* property : { "Name", "Description", "Parent", "ChildCount" })
            {
                w.open (DBUS_TYPE_DICT_ENTRY, nullptr).string (property);
                write (property);
                w.close();
            }

            w.close();
            return true;
        }

        if (interface.isNotEmpty() && interface != "org.a11y.atspi.Accessible")
            return false;

        if (member == "GetRole")            { w.uint32 (101); return true; }   // notification
        if (member == "GetRoleName" || member == "GetLocalizedRoleName")  { w.string ("notification"); return true; }
        if (member == "GetChildren")        { w.open (DBUS_TYPE_ARRAY, "(so)").close(); return true; }
        if (member == "GetIndexInParent")   { w.int32 (-1); return true; }
        if (member == "GetRelationSet")     { w.open (DBUS_TYPE_ARRAY, "(ua(so))").close(); return true; }
        if (member == "GetAttributes")      { w.open (DBUS_TYPE_ARRAY, "{ss}").close(); return true; }
        if (member == "GetApplication")     { w.reference ({ uniqueName, rootPath }); return true; }
        if (member == "GetInterfaces")      { w.open (DBUS_TYPE_ARRAY, "s").string ("org.a11y.atspi.Accessible").close(); return true; }

        if (member == "GetState")
        {
            // enabled, sensitive, showing, visible
            const auto bits = ((uint64) 1 << 8) | ((uint64) 1 << 24) | ((uint64) 1 << 25) | ((uint64) 1 << 30);
            w.open (DBUS_TYPE_ARRAY, "u").uint32 ((uint32) bits).uint32 ((uint32) (bits >> 32)).close();
            return true;
        }

        return false;
    }

    //==============================================================================
    bool answerAccessible (AccessibilityHandler* handler, const String& member, DBusMessage* call, DBusMessage* reply)
    {
        AtspiWriter w (*dbus, reply);
        AtspiReader r (*dbus, call);
        const auto children = childrenOf (handler);

        if (member == "GetChildAtIndex")
        {
            int index = 0;

            if (! r.int32 (index) || ! isPositiveAndBelow (index, (int) children.size()))
                return false;

            w.reference (referenceTo (children[(size_t) index]));
            return true;
        }

        if (member == "GetChildren")
        {
            w.open (DBUS_TYPE_ARRAY, "(so)");

            for (auto* child : children)
                w.reference (referenceTo (child));

            w.close();
            return true;
        }

        if (member == "GetIndexInParent")
        {
            int index = -1;

            if (handler != nullptr)
            {
                const auto siblings = childrenOf (handler->getParent());
                const auto it = std::find (siblings.begin(), siblings.end(), handler);
                index = it != siblings.end() ? (int) std::distance (siblings.begin(), it) : -1;
            }

            w.int32 (index);
            return true;
        }

        if (member == "GetRelationSet")
        {
            w.open (DBUS_TYPE_ARRAY, "(ua(so))").close();
            return true;
        }

        if (member == "GetRole")            { w.uint32 (roleOf (handler)); return true; }
        if (member == "GetRoleName" || member == "GetLocalizedRoleName")
                                            { w.string (roleNameOf (handler)); return true; }

        if (member == "GetState")
        {
            const auto bits = stateOf (handler);
            w.open (DBUS_TYPE_ARRAY, "u").uint32 ((uint32) (bits & 0xffffffff)).uint32 ((uint32) (bits >> 32)).close();
            return true;
        }

        if (member == "GetAttributes")
        {
            w.open (DBUS_TYPE_ARRAY, "{ss}");

            if (handler != nullptr && handler->getRole() == AccessibilityRole::staticText)
            {
                // Read out when it changes, as a live region is
                w.open (DBUS_TYPE_DICT_ENTRY, nullptr).string ("container-live").string ("polite").close();
                w.open (DBUS_TYPE_DICT_ENTRY, nullptr).string ("live").string ("polite").close();
            }

            w.close();
            return true;
        }

        if (member == "GetApplication")     { w.reference ({ uniqueName, rootPath }); return true; }

        if (member == "GetInterfaces")
        {
            w.open (DBUS_TYPE_ARRAY, "s");

            for (auto& name : interfacesOf (handler))
                w.string (name);

            w.close();
            return true;
        }

        return false;
    }

    //==============================================================================
    bool answerProperties (AccessibilityHandler* handler, const String& member, DBusMessage* call, DBusMessage* reply)
    {
        AtspiReader r (*dbus, call);
        String interface, name;
        AtspiWriter w (*dbus, reply);

        if (member == "Get" && r.string (interface) && r.string (name))
        {
            const auto signature = propertySignature (handler, interface, name);

            if (signature == nullptr)
                return false;

            w.open (DBUS_TYPE_VARIANT, signature);
            writeProperty (handler, interface, name, w);
            w.close();
            return true;
        }

        if (member == "GetAll" && r.string (interface))
        {
            w.open (DBUS_TYPE_ARRAY, "{sv}");

            for (auto* property : propertyNames (interface))
            {
                if (auto* signature = propertySignature (handler, interface, property))
                {
                    w.open (DBUS_TYPE_DICT_ENTRY, nullptr).string (property).open (DBUS_TYPE_VARIANT, signature);
                    writeProperty (handler, interface, property, w);
                    w.close().close();
                }
            }

            w.close();
            return true;
        }

        if (member == "Set" && r.string (interface) && r.string (name))
        {
            double value = 0;

            if (handler == nullptr && interface == "org.a11y.atspi.Application" && name == "Id" && r.variantNumber (value))
            {
                applicationId = (int) value;
                return true;
            }

            if (handler != nullptr && interface == "org.a11y.atspi.Value" && name == "CurrentValue" && r.variantNumber (value))
                if (auto* v = handler->getValueInterface(); v != nullptr && ! v->isReadOnly())
                    return (v->setValue (value), true);
        }

        return false;
    }

    static std::vector<const char*> propertyNames (const String& interface)
    {
        if (interface == "org.a11y.atspi.Accessible")   return { "Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId", "HelpText" };
        if (interface == "org.a11y.atspi.Application")  return { "ToolkitName", "Version", "AtspiVersion", "Id" };
        if (interface == "org.a11y.atspi.Action")       return { "NActions" };
        if (interface == "org.a11y.atspi.Value")        return { "MinimumValue", "MaximumValue", "MinimumIncrement", "CurrentValue", "Text" };
        if (interface == "org.a11y.atspi.Text")         return { "CharacterCount", "CaretOffset" };
        if (interface == "org.a11y.atspi.Table")        return { "NRows", "NColumns", "Caption", "Summary", "NSelectedRows", "NSelectedColumns" };
        if (interface == "org.a11y.atspi.TableCell")    return { "ColumnSpan", "Position", "RowSpan", "Table" };
        if (interface == "org.a11y.atspi.Selection")    return { "NSelectedChildren" };
        return {};
    }

    const char* propertySignature (const AccessibilityHandler* handler, const String& interface, const String& name) const
    {
        if (! interfacesOf (handler).contains (interface))
            return nullptr;

        for (auto* property : propertyNames (interface))
        {
            if (name != property)
                continue;

            if (name == "Parent" || name == "Caption" || name == "Summary" || name == "Table")   return "(so)";
            if (name == "Position")                                                               return "(ii)";
            if (interface == "org.a11y.atspi.Value" && name != "Text")                            return "d";
            if (name == "Name" || name == "Description" || name == "Locale" || name == "AccessibleId"
                 || name == "HelpText" || name == "ToolkitName" || name == "Version" || name == "AtspiVersion"
                 || name == "Text")                                                               return "s";
            return "i";
        }

        return nullptr;
    }

    void writeProperty (AccessibilityHandler* handler, const String& interface, const String& name, AtspiWriter& w)
    {
        if (interface == "org.a11y.atspi.Accessible")
        {
            if (name == "Name")             w.string (handler != nullptr ? handler->getTitle() : applicationName());
            else if (name == "Description") w.string (handler != nullptr ? handler->getDescription() : String());
            else if (name == "Parent")      w.reference (parentOf (handler));
            else if (name == "ChildCount")  w.int32 ((int) childrenOf (handler).size());
            else if (name == "Locale")      w.string (SystemStats::getUserLanguage());
            else if (name == "AccessibleId") w.string (handler != nullptr ? handler->getComponent().getComponentID() : String());
            else if (name == "HelpText")    w.string (handler != nullptr ? handler->getHelp() : String());
            return;
        }

        if (interface == "org.a11y.atspi.Application")
        {
            if (name == "ToolkitName")      w.string ("JUCE");
            else if (name == "Version")     w.string (SystemStats::getJUCEVersion());
            else if (name == "AtspiVersion") w.string ("2.1");
            else                            w.int32 (applicationId);
            return;
        }

        jassert (handler != nullptr);

        if (interface == "org.a11y.atspi.Action")
        {
            w.int32 ((int) actionTypes (*handler).size());
        }
        else if (interface == "org.a11y.atspi.Value")
        {
            auto* value = handler->getValueInterface();
            const auto range = value->getRange();

            if (name == "MinimumValue")             w.real (range.getMinimumValue());
            else if (name == "MaximumValue")        w.real (range.getMaximumValue());
            else if (name == "MinimumIncrement")    w.real (range.getInterval());
            else if (name == "CurrentValue")        w.real (value->getCurrentValue());
            else                                    w.string (value->getCurrentValueAsString());
        }
        else if (interface == "org.a11y.atspi.Text")
        {
            if (name == "CharacterCount")   w.int32 (textOf (*handler).length());
            else                            w.int32 (handler->getTextInterface() != nullptr ? handler->getTextInterface()->getTextInsertionOffset() : 0);
        }
        else if (interface == "org.a11y.atspi.Table")
        {
            auto* table = handler->getTableInterface();

            if (name == "NRows")                w.int32 (table->getNumRows());
            else if (name == "NColumns")        w.int32 (table->getNumColumns());
            else if (name == "Caption" || name == "Summary")  w.reference ({ {}, nullPath });
            else if (name == "NSelectedRows")   w.int32 (0);
            else                                w.int32 (0);
        }
        else if (interface == "org.a11y.atspi.TableCell")
        {
            const auto place = cellPlace (*handler);

            if (name == "ColumnSpan")       w.int32 (place.columnSpan);
            else if (name == "RowSpan")     w.int32 (place.rowSpan);
            else if (name == "Position")    w.open (DBUS_TYPE_STRUCT, nullptr).int32 (place.row).int32 (place.column).close();
            else                            w.reference (referenceTo (handler->getCellInterface()->getTableHandler()));
        }
        else if (interface == "org.a11y.atspi.Selection")
        {
            w.int32 ((int) selectedCells (*handler).size());
        }
    }

    static String applicationName()
    {
        if (auto* app = JUCEApplicationBase::getInstance())
            return app->getApplicationName();

        return "JUCE Application";
    }

    //==============================================================================
    static uint32 roleOf (const AccessibilityHandler* handler)
    {
        if (handler == nullptr)
            return 75;   // application

        switch (handler->getRole())
        {
            case AccessibilityRole::button:         return 43;  // push button
            case AccessibilityRole::toggleButton:   return handler->getCurrentState().isCheckable() ? 7 : 62;  // check box, toggle button
            case AccessibilityRole::radioButton:    return 44;
            case AccessibilityRole::comboBox:       return 11;
            case AccessibilityRole::image:          return 27;
            case AccessibilityRole::slider:         return 51;
            case AccessibilityRole::label:          return 29;
            case AccessibilityRole::staticText:     return 116; // static
            case AccessibilityRole::editableText:   return 79;  // entry
            case AccessibilityRole::menuItem:       return 35;
            case AccessibilityRole::menuBar:        return 34;
            case AccessibilityRole::popupMenu:      return 41;
            case AccessibilityRole::table:          return 55;
            case AccessibilityRole::tableHeader:    return 71;  // header
            case AccessibilityRole::column:         return 10;  // column header
            case AccessibilityRole::row:            return 90;  // table row
            case AccessibilityRole::cell:           return 56;
            case AccessibilityRole::hyperlink:      return 88;  // link
            case AccessibilityRole::list:           return 31;
            case AccessibilityRole::listItem:       return 32;
            case AccessibilityRole::tree:           return 65;
            case AccessibilityRole::treeItem:       return 91;
            case AccessibilityRole::progressBar:    return 42;
            case AccessibilityRole::group:          return 99;  // grouping
            case AccessibilityRole::dialogWindow:   return 16;
            case AccessibilityRole::window:         return 23;  // frame
            case AccessibilityRole::scrollBar:      return 48;
            case AccessibilityRole::tooltip:        return 64;
            case AccessibilityRole::splashScreen:   return 69;  // window
            case AccessibilityRole::ignored:
            case AccessibilityRole::unspecified:    break;
        }

        return 39;  // panel
    }

    static String roleNameOf (const AccessibilityHandler* handler)
    {
        static const std::map<uint32, const char*> names
        {
            { 75, "application" }, { 43, "push button" }, { 7, "check box" }, { 62, "toggle button" },
            { 44, "radio button" }, { 11, "combo box" }, { 27, "image" }, { 51, "slider" }, { 29, "label" },
            { 116, "static" }, { 79, "entry" }, { 35, "menu item" }, { 34, "menu bar" }, { 41, "popup menu" },
            { 55, "table" }, { 71, "header" }, { 10, "column header" }, { 90, "table row" }, { 56, "table cell" },
            { 88, "link" }, { 31, "list" }, { 32, "list item" }, { 65, "tree" }, { 91, "tree item" },
            { 42, "progress bar" }, { 99, "grouping" }, { 16, "dialog" }, { 23, "frame" }, { 48, "scroll bar" },
            { 64, "tool tip" }, { 69, "window" }, { 39, "panel" }
        };

        const auto it = names.find (roleOf (handler));
        return it != names.end() ? it->second : "unknown";
    }

    uint64 stateOf (const AccessibilityHandler* handler) const
    {
        uint64 bits = 0;
        const auto set = [&bits] (int state) { bits |= (uint64) 1 << state; };

        if (handler == nullptr)
            return bits;

        const auto& component = handler->getComponent();
        const auto state = handler->getCurrentState();

        if (component.isEnabled())      { set (8); set (24); }   // enabled, sensitive
        if (component.isVisible())      set (30);
        if (component.isShowing() && handler->isVisibleWithinParent())   set (25);   // showing
        if (state.isFocusable())        set (11);
        if (state.isFocused() || handler->hasFocus (false))   set (12);
        if (state.isSelectable())       set (22);
        if (state.isSelected())         set (23);
        if (state.isMultiSelectable())  set (18);
        if (state.isCheckable())        set (41);
        if (state.isChecked())          set (4);
        if (state.isExpandable())       set (9);
        if (state.isExpanded())         set (10);
        if (state.isCollapsed())        set (5);

        if (handler->getRole() == AccessibilityRole::window && component.isOnDesktop())
        {
            set (21);   // resizable
            if (auto* peer = component.getPeer(); peer != nullptr && peer->isFocused())
                set (1);    // active
        }

        if (auto* text = handler->getTextInterface())
        {
            set (38);   // selectable text
            set (text->isReadOnly() ? 43 : 7);      // read only, or editable
            set (26);   // single line
        }
        else if (auto* value = handler->getValueInterface(); value != nullptr && value->isReadOnly())
        {
            set (43);
        }

        return bits;
    }

    //==============================================================================
    Rectangle<int> extentsOf (const AccessibilityHandler& handler, uint32 coordType) const
    {
        const auto& component = handler.getComponent();
        auto bounds = component.getScreenBounds();

        if (auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (bounds))
            bounds = (bounds.toDouble() * display->scale).toNearestInt();

        if (coordType == 1)         // window
        {
            if (auto* top = component.getTopLevelComponent())
                bounds -= top->getScreenPosition();
        }
        else if (coordType == 2)    // parent
        {
            if (auto* parent = handler.getParent())
                bounds -= parent->getComponent().getScreenPosition();
        }

        return bounds;
    }

    // The deepest descendant under a point (in screen coordinates)
    const AccessibilityHandler* handlerAt (const AccessibilityHandler& handler, Point<int> screenPoint) const
    {
        for (auto* child : handler.getChildren())
            if (extentsOf (*child, 0).contains (screenPoint))
                return handlerAt (*child, screenPoint);

        return &handler;
    }

    bool answerComponent (AccessibilityHandler& handler, const String& member, DBusMessage* call, DBusMessage* reply)
    {
        AtspiReader r (*dbus, call);
        AtspiWriter w (*dbus, reply);
        int x = 0, y = 0;
        uint32 coordType = 0;

        if (member == "GetExtents" && r.uint32 (coordType))
        {
            const auto b = extentsOf (handler, coordType);
            w.open (DBUS_TYPE_STRUCT, nullptr).int32 (b.getX()).int32 (b.getY()).int32 (b.getWidth()).int32 (b.getHeight()).close();
            return true;
        }

        if (member == "GetPosition" && r.uint32 (coordType))
        {
            const auto b = extentsOf (handler, coordType);
            w.int32 (b.getX()).int32 (b.getY());
            return true;
        }

        if (member == "GetSize")
        {
            const auto b = extentsOf (handler, 0);
            w.int32 (b.getWidth()).int32 (b.getHeight());
            return true;
        }

        if ((member == "Contains" || member == "GetAccessibleAtPoint") && r.int32 (x) && r.int32 (y) && r.uint32 (coordType))
        {
            auto point = Point<int> (x, y);
            const auto own = extentsOf (handler, coordType);
            const auto screen = extentsOf (handler, 0);
            point += screen.getPosition() - own.getPosition();

            if (member == "Contains")
                w.boolean (screen.contains (point));
            else
                w.reference (screen.contains (point) ? referenceTo (handlerAt (handler, point)) : AtspiReference { {}, nullPath });

            return true;
        }

        if (member == "GetLayer")       { w.uint32 (handler.getRole() == AccessibilityRole::window ? 7 : 3); return true; }  // window, widget
        if (member == "GetMDIZOrder")   { w.int16 (0); return true; }
        if (member == "GetAlpha")       { w.real (1.0); return true; }

        if (member == "GrabFocus")
        {
            handler.grabFocus();
            handler.getActions().invoke (AccessibilityActionType::focus);
            w.boolean (handler.hasFocus (false));
            return true;
        }

        return false;
    }

    //==============================================================================
    static std::vector<AccessibilityActionType> actionTypes (const AccessibilityHandler& handler)
    {
        std::vector<AccessibilityActionType> types;

        for (auto type : { AccessibilityActionType::press, AccessibilityActionType::toggle,
                           AccessibilityActionType::focus, AccessibilityActionType::showMenu })
            if (handler.getActions().contains (type))
                types.push_back (type);

        return types;
    }

    static const char* actionName (AccessibilityActionType type)
    {
        switch (type)
        {
            case AccessibilityActionType::press:     return "click";
            case AccessibilityActionType::toggle:    return "toggle";
            case AccessibilityActionType::focus:     return "focus";
            case AccessibilityActionType::showMenu:  return "showMenu";
        }

        return "";
    }

    bool answerAction (AccessibilityHandler& handler, const String& member, DBusMessage* call, DBusMessage* reply)
    {
        AtspiReader r (*dbus, call);
        AtspiWriter w (*dbus, reply);
        const auto types = actionTypes (handler);

        if (member == "GetActions")
        {
            w.open (DBUS_TYPE_ARRAY, "(sss)");

            for (auto type : types)
                w.open (DBUS_TYPE_STRUCT, nullptr).string (actionName (type)).string ({}).string ({}).close();

            w.close();
            return true;
        }

        int index = 0;

        if (! r.int32 (index) || ! isPositiveAndBelow (index, (int) types.size()))
            return false;

        const auto type = types[(size_t) index];

        if (member == "GetName" || member == "GetLocalizedName")    { w.string (actionName (type)); return true; }
        if (member == "GetDescription" || member == "GetKeyBinding") { w.string ({}); return true; }

        if (member == "DoAction")
        {
            // After the reply: an action may open a menu, or take its time
            MessageManager::callAsync ([safe = Component::SafePointer<Component> (&handler.getComponent()), type]
                                       {
                                           if (safe != nullptr)
                                               if (auto* h = safe->getAccessibilityHandler())
                                                   h->getActions().invoke (type);
                                       });
            w.boolean (true);
            return true;
        }

        return false;
    }

    //==============================================================================
    static bool isNumericValue (const AccessibilityHandler& handler)
    {
        if (auto* value = handler.getValueInterface())
            return ! value->getRange().isValid() ? handler.getRole() == AccessibilityRole::slider
                                                    || handler.getRole() == AccessibilityRole::progressBar
                                                 : true;
        return false;
    }

    static String textOf (const AccessibilityHandler& handler)
    {
        if (auto* text = handler.getTextInterface())
            return text->isDisplayingProtectedText() ? String::repeatedString (String::charToString (0x2022), text->getTotalNumCharacters())
                                                     : text->getAllText();

        if (auto* value = handler.getValueInterface())
            return value->getCurrentValueAsString();

        return {};
    }

    bool answerText (AccessibilityHandler& handler, const String& member, DBusMessage* call, DBusMessage* reply)
    {
        AtspiReader r (*dbus, call);
        AtspiWriter w (*dbus, reply);
        const auto text = textOf (handler);
        const auto length = text.length();
        auto* textInterface = handler.getTextInterface();
        int start = 0, end = 0;
        uint32 kind = 0;

        if (member == "GetText" && r.int32 (start) && r.int32 (end))
        {
            if (end < 0 || end > length)
                end = length;

            start = jlimit (0, end, start);
            w.string (text.substring (start, end));
            return true;
        }

        if (member == "GetCharacterAtOffset" && r.int32 (start))
        {
            w.int32 (isPositiveAndBelow (start, length) ? (int) text[start] : 0);
            return true;
        }

        if (member == "GetCaretOffset")     { w.int32 (textInterface != nullptr ? textInterface->getTextInsertionOffset() : 0); return true; }
        if (member == "GetNSelections")
        {
            w.int32 (textInterface != nullptr && ! textInterface->getSelection().isEmpty() ? 1 : 0);
            return true;
        }

        if (member == "GetSelection" && r.int32 (start))
        {
            const auto selection = textInterface != nullptr ? textInterface->getSelection() : Range<int>();
            w.int32 (selection.getStart()).int32 (selection.getEnd());
            return true;
        }

        if ((member == "SetCaretOffset" || member == "SetSelection" || member == "AddSelection") && textInterface != nullptr)
        {
            int index = 0;

            if (member == "SetSelection" && ! r.int32 (index))
                return false;

            if (! r.int32 (start))
                return false;

            if (member != "SetCaretOffset" && ! r.int32 (end))
                return false;

            if (member == "SetCaretOffset")
                end = start;

            textInterface->setSelection ({ jlimit (0, length, jmin (start, end)), jlimit (0, length, jmax (start, end)) });
            w.boolean (true);
            return true;
        }

        if (member == "GetStringAtOffset" && r.int32 (start) && r.uint32 (kind))
        {
            // Characters one by one; words between spaces; a line, a sentence
            // or a paragraph is the whole text (these hold one line)
            Range<int> range (0, length);

            if (kind == 0)
            {
                range = isPositiveAndBelow (start, length) ? Range<int> (start, start + 1) : Range<int> (start, start);
            }
            else if (kind == 1 && isPositiveAndBelow (start, length))
            {
                int b = start, e = start;

                while (b > 0 && ! CharacterFunctions::isWhitespace (text[b - 1]))  --b;
                while (e < length && ! CharacterFunctions::isWhitespace (text[e]))  ++e;

                range = { b, e };
            }

            w.string (text.substring (range.getStart(), range.getEnd())).int32 (range.getStart()).int32 (range.getEnd());
            return true;
        }

        if (member == "GetCharacterExtents" && r.int32 (start) && r.uint32 (kind) && textInterface != nullptr)
        {
            auto bounds = textInterface->getTextBounds ({ start, start + 1 }).getBounds();

            if (kind != 0)
                bounds -= extentsOf (handler, 0).getPosition() - extentsOf (handler, kind).getPosition();

            w.int32 (bounds.getX()).int32 (bounds.getY()).int32 (bounds.getWidth()).int32 (bounds.getHeight());
            return true;
        }

        if (member == "GetDefaultAttributes")
        {
            w.open (DBUS_TYPE_ARRAY, "{ss}").close();
            return true;
        }

        if (member == "GetAttributeRun" || member == "GetAttributes")
        {
            w.open (DBUS_TYPE_ARRAY, "{ss}").close().int32 (0).int32 (length);
            return true;
        }

        return false;
    }

    //==============================================================================
    struct CellPlace { int row = -1, column = -1, rowSpan = 1, columnSpan = 1; };

    static CellPlace cellPlace (const AccessibilityHandler& cell)
    {
        CellPlace place;

        if (auto* cellInterface = cell.getCellInterface())
        {
            if (auto* table = cellInterface->getTableHandler())
            {
                if (auto* tableInterface = table->getTableInterface())
                {
                    if (const auto rows = tableInterface->getRowSpan (cell))
                        place.row = rows->begin, place.rowSpan = rows->num;

                    if (const auto columns = tableInterface->getColumnSpan (cell))
                        place.column = columns->begin, place.columnSpan = columns->num;
                }
            }
        }

        return place;
    }

    static std::vector<const AccessibilityHandler*> selectedCells (const AccessibilityHandler& table)
    {
        std::vector<const AccessibilityHandler*> cells;

        if (auto* t = table.getTableInterface())
            for (int row = 0; row < t->getNumRows(); ++row)
                for (int column = 0; column < t->getNumColumns(); ++column)
                    if (auto* cell = t->getCellHandler (row, column))
                        if (cell->getCurrentState().isSelected() && cell->getCellInterface() != nullptr)
                            if (const auto place = cellPlace (*cell); place.row == row && place.column == column)
                                cells.push_back (cell);     // a spanning cell once, at its first place

        return cells;
    }

    // Column headers are the header's children; a row, which JUCE names,
    // stands as its own header
    static const AccessibilityHandler* columnHeader (const AccessibilityTableInterface& table, int column)
    {
        if (auto* header = table.getHeaderHandler())
        {
            const auto columns = header->getChildren();

            if (isPositiveAndBelow (column, (int) columns.size()))
                return columns[(size_t) column];
        }

        return nullptr;
    }

    bool answerTable (AccessibilityHandler& handler, const String& member, DBusMessage* call, DBusMessage* reply)
    {
        auto& table = *handler.getTableInterface();
        AtspiReader r (*dbus, call);
        AtspiWriter w (*dbus, reply);
        const auto columns = jmax (1, table.getNumColumns());
        int row = 0, column = 0, index = 0;

        // Cells are numbered row by row: index = row * columns + column
        if (member == "GetAccessibleAt" && r.int32 (row) && r.int32 (column))
        {
            w.reference (referenceTo (table.getCellHandler (row, column)));
            return true;
        }

        if (member == "GetIndexAt" && r.int32 (row) && r.int32 (column))
        {
            w.int32 (table.getCellHandler (row, column) != nullptr ? row * columns + column : -1);
            return true;
        }

        if (member == "GetRowAtIndex" && r.int32 (index))       { w.int32 (index >= 0 ? index / columns : -1); return true; }
        if (member == "GetColumnAtIndex" && r.int32 (index))    { w.int32 (index >= 0 ? index % columns : -1); return true; }

        if (member == "GetRowDescription" && r.int32 (row))
        {
            auto* rowHandler = table.getRowHandler (row);
            w.string (rowHandler != nullptr ? rowHandler->getTitle() : String());
            return true;
        }

        if (member == "GetColumnDescription" && r.int32 (column))
        {
            auto* header = columnHeader (table, column);
            w.string (header != nullptr ? header->getTitle() : String());
            return true;
        }

        if ((member == "GetRowExtentAt" || member == "GetColumnExtentAt") && r.int32 (row) && r.int32 (column))
        {
            const auto* cell = table.getCellHandler (row, column);
            const auto place = cell != nullptr ? cellPlace (*cell) : CellPlace();
            w.int32 (member == "GetRowExtentAt" ? place.rowSpan : place.columnSpan);
            return true;
        }

        if (member == "GetRowHeader" && r.int32 (row))         { w.reference (referenceTo (table.getRowHandler (row))); return true; }
        if (member == "GetColumnHeader" && r.int32 (column))   { w.reference (referenceTo (columnHeader (table, column))); return true; }

        if (member == "GetSelectedRows" || member == "GetSelectedColumns")
        {
            w.open (DBUS_TYPE_ARRAY, "i").close();
            return true;
        }

        if ((member == "IsRowSelected" || member == "IsColumnSelected") && r.int32 (index))
        {
            w.boolean (false);
            return true;
        }

        if (member == "IsSelected" && r.int32 (row) && r.int32 (column))
        {
            const auto* cell = table.getCellHandler (row, column);
            w.boolean (cell != nullptr && cell->getCurrentState().isSelected());
            return true;
        }

        if (member == "GetRowColumnExtentsAtIndex" && r.int32 (index))
        {
            const auto* cell = index >= 0 ? table.getCellHandler (index / columns, index % columns) : nullptr;
            const auto place = cell != nullptr ? cellPlace (*cell) : CellPlace();
            w.boolean (cell != nullptr).int32 (place.row).int32 (place.column).int32 (place.rowSpan).int32 (place.columnSpan)
             .boolean (cell != nullptr && cell->getCurrentState().isSelected());
            return true;
        }

        return false;
    }

    bool answerTableCell (AccessibilityHandler& handler, const String& member, DBusMessage* reply)
    {
        AtspiWriter w (*dbus, reply);
        const auto place = cellPlace (handler);
        auto* table = handler.getCellInterface()->getTableHandler();
        auto* tableInterface = table != nullptr ? table->getTableInterface() : nullptr;

        if (member == "GetRowColumnSpan")
        {
            w.boolean (place.row >= 0).int32 (place.row).int32 (place.column).int32 (place.rowSpan).int32 (place.columnSpan);
            return true;
        }

        if (member == "GetColumnHeaderCells" || member == "GetRowHeaderCells")
        {
            w.open (DBUS_TYPE_ARRAY, "(so)");

            if (tableInterface != nullptr)
            {
                const auto* header = member == "GetColumnHeaderCells" ? columnHeader (*tableInterface, place.column)
                                                                      : tableInterface->getRowHandler (place.row);
                if (header != nullptr)
                    w.reference (referenceTo (header));
            }

            w.close();
            return true;
        }

        return false;
    }

    bool answerSelection (AccessibilityHandler& handler, const String& member, DBusMessage* call, DBusMessage* reply)
    {
        AtspiReader r (*dbus, call);
        AtspiWriter w (*dbus, reply);
        const auto selected = selectedCells (handler);
        auto& table = *handler.getTableInterface();
        const auto columns = jmax (1, table.getNumColumns());
        int index = 0;

        if (member == "GetSelectedChild" && r.int32 (index))
        {
            w.reference (isPositiveAndBelow (index, (int) selected.size()) ? referenceTo (selected[(size_t) index])
                                                                             : AtspiReference { {}, nullPath });
            return true;
        }

        // Children by cell index, as the table numbers them
        if ((member == "SelectChild" || member == "IsChildSelected" || member == "DeselectChild") && r.int32 (index))
        {
            const auto* cell = index >= 0 ? table.getCellHandler (index / columns, index % columns) : nullptr;

            if (member == "IsChildSelected")
            {
                w.boolean (cell != nullptr && cell->getCurrentState().isSelected());
            }
            else if (member == "SelectChild" && cell != nullptr && cell->getActions().contains (AccessibilityActionType::press))
            {
                cell->getActions().invoke (AccessibilityActionType::press);
                w.boolean (true);
            }
            else
            {
                w.boolean (false);
            }

            return true;
        }

        if (member == "DeselectSelectedChild" || member == "SelectAll" || member == "ClearSelection")
        {
            if (member == "DeselectSelectedChild")
                r.int32 (index);

            w.boolean (false);  // one cell is always selected here, or none: nothing to add or take away
            return true;
        }

        return false;
    }

    //==============================================================================
    std::map<uint32, AccessibilityNativeHandle*> handles;
    std::shared_ptr<AtspiDBusFunctions> dbus;
    DBusConnection* connection = nullptr;
    int connectionFd = -1;
    String uniqueName;
    AtspiReference desktop;
    int applicationId = 0;
    uint32 activeWindow = 0;
    String lastAnnouncement;
    std::map<uint32, std::set<uint32>> lastSelected;

    JUCE_DECLARE_NON_COPYABLE (AtspiBridge)
};

JUCE_IMPLEMENT_SINGLETON (AtspiBridge)

//==============================================================================
class AccessibilityHandler::AccessibilityNativeImpl
{
public:
    explicit AccessibilityNativeImpl (AccessibilityHandler& owner)
        : handle (owner)
    {
        if (auto* bridge = AtspiBridge::getInstance())
            bridge->add (handle);
    }

    ~AccessibilityNativeImpl()
    {
        if (auto* bridge = AtspiBridge::getInstanceWithoutCreating())
            bridge->remove (handle);
    }

    AccessibilityNativeHandle handle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccessibilityNativeImpl)
};

AccessibilityNativeHandle* AccessibilityHandler::getNativeImplementation() const
{
    return nativeImpl != nullptr ? &nativeImpl->handle : nullptr;
}

static AtspiBridge* getConnectedAtspiBridge()
{
    if (auto* bridge = AtspiBridge::getInstanceWithoutCreating())
        if (bridge->isConnected())
            return bridge;

    return nullptr;
}

void notifyAccessibilityEventInternal (const AccessibilityHandler& handler, InternalAccessibilityEvent eventType)
{
    auto* bridge = getConnectedAtspiBridge();

    if (bridge == nullptr)
        return;

    switch (eventType)
    {
        case InternalAccessibilityEvent::focusChanged:
            if (handler.hasFocus (false))
                bridge->focusChanged (handler);
            else
                bridge->stateChanged (handler, "focused", false);
            break;

        case InternalAccessibilityEvent::windowOpened:
            bridge->windowEvent (handler, "Create");
            break;

        case InternalAccessibilityEvent::windowClosed:
            bridge->windowEvent (handler, "Destroy");
            break;

        // Handlers are made when first asked for, so their coming says
        // nothing new; a client that asks sees what there is
        case InternalAccessibilityEvent::elementCreated:
        case InternalAccessibilityEvent::elementDestroyed:
        case InternalAccessibilityEvent::elementMovedOrResized:
            break;
    }
}

void AccessibilityHandler::notifyAccessibilityEvent (AccessibilityEvent eventType) const
{
    auto* bridge = getConnectedAtspiBridge();

    if (bridge == nullptr)
        return;

    switch (eventType)
    {
        case AccessibilityEvent::titleChanged:          bridge->nameChanged (*this); break;
        case AccessibilityEvent::valueChanged:          bridge->valueChanged (*this); break;
        case AccessibilityEvent::textSelectionChanged:  bridge->caretMoved (*this); break;
        case AccessibilityEvent::rowSelectionChanged:   bridge->selectionChanged (*this); break;

        // Not sent: AT-SPI wants the text inserted or deleted, which JUCE
        // does not say, and which children came or went
        case AccessibilityEvent::textChanged:
        case AccessibilityEvent::structureChanged:
            break;
    }
}

void AccessibilityHandler::postAnnouncement (const String& announcementString, AnnouncementPriority priority)
{
    if (auto* bridge = getConnectedAtspiBridge())
        bridge->announce (announcementString, priority == AnnouncementPriority::high);
}

} // namespace juce
