/*
  ==============================================================================

   AT-SPI 2 for JUCE on Linux: the bridge between JUCE's AccessibilityHandlers
   and the desktop's accessibility bus, which screen readers such as Orca read.
   Tintora's patch 0015 includes this file into juce_gui_basics.cpp, where
   libdbus's headers are (juce/patches/README.md).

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
   value (text), text     Text (juce_linux_AccessibilityText.cpp finds its
                          words, sentences and lines, and what a change did)
   table                  Table, Selection (the selected cells)
   cell                   TableCell
   the application        Application (on the root object)

   Events: focus (with window activation), names, values, the focused text's
   caret, text inserted and deleted, a table's selection, children added and
   removed, windows, announcements. Keys go to the registry's device event
   controller before the program sees them (isKeyTaken), through the hook
   the patch adds to XWindowSystem::handleWindowMessage.

  ==============================================================================
*/

#include <dbus/dbus.h>

#include "juce_linux_AccessibilityText.cpp"

namespace juce
{

// JUCE's generic accessibility code tests this macro and leaves out its own empty versions of the
// native class and functions defined at the end of this file.
#define JUCE_NATIVE_ACCESSIBILITY_INCLUDED 1

//==============================================================================
// The few libdbus functions the bridge calls, opened at run time
struct AtspiDBusFunctions
{
    // One list serves twice: it declares the pointers and it looks them up. A function added here
    // is both declared and loaded, and one that the installed libdbus lacks makes load() fail.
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
        X (dbus_message_iter_close_container) \
        X (dbus_message_get_signature) \
        X (dbus_message_get_error_name) \
        X (dbus_connection_send_with_reply) \
        X (dbus_connection_read_write_dispatch) \
        X (dbus_pending_call_get_completed) \
        X (dbus_pending_call_steal_reply) \
        X (dbus_pending_call_set_notify) \
        X (dbus_pending_call_cancel) \
        X (dbus_pending_call_unref)

    // decltype takes the exact signature from the header without a link-time reference to the
    // library. The member has the same name as the global function, hence the leading `::`.
    #define JUCE_ATSPI_DECLARE(name) decltype (&::name) name = nullptr;
    JUCE_ATSPI_DBUS_FUNCTIONS (JUCE_ATSPI_DECLARE)
    #undef JUCE_ATSPI_DECLARE

    bool load()
    {
        // False as soon as the library or one symbol is missing; run() then drops the whole table,
        // so a half-filled one is not used. libdbus's thread support is switched on last, because
        // a connection is opened on the background thread and used on the message thread
        // afterwards.
        if (! library.open ("libdbus-1.so.3"))
            return false;

        // The `return false` is part of the expansion, so load() is left at the first symbol that
        // is not found.
        #define JUCE_ATSPI_LOAD(name) name = reinterpret_cast<decltype (name)> (library.getFunction (#name)); \
                                      if (name == nullptr) return false;
        JUCE_ATSPI_DBUS_FUNCTIONS (JUCE_ATSPI_LOAD)
        #undef JUCE_ATSPI_LOAD

        return dbus_threads_init_default() != 0;
    }

    // The pointers above point into this library, so the table has to outlive each connection
    // opened through it. That is why the bridge keeps the table in a shared_ptr beside the
    // connection.
    DynamicLibrary library;
};

//==============================================================================
// An object reference on the bus: a connection's name and an object path
struct AtspiReference
{
    // An empty `bus` with nullPath as `path` stands for no object; referenceTo() and parentOf()
    // give that pair.
    String bus, path;
};

// Writes message arguments, one D-Bus type at a time
class AtspiWriter
{
public:
    // Appends to `message` in the order of the calls. The message is not owned: the caller sends
    // it and gives up its reference. Each open() needs its close() before the message goes out.
    AtspiWriter (const AtspiDBusFunctions& f, DBusMessage* message) : dbus (f)
    {
        // The first iterator is the message's own top level. It stays at the bottom of the stack
        // and is not closed as a container is.
        dbus.dbus_message_iter_init_append (message, &iters.emplace_back());
    }

    AtspiWriter& string (const String& s)
    {
        // The copy must live until the append is done: libdbus takes the address of a char
        // pointer, reads the text through it and copies the bytes into the message.
        const auto utf8 = s.toStdString();
        const char* p = utf8.c_str();
        dbus.dbus_message_iter_append_basic (&top(), DBUS_TYPE_STRING, &p);
        return *this;
    }

    AtspiWriter& objectPath (const String& s)
    {
        // As in string(), but D-Bus checks the form of an object path, and an empty string is not
        // one. A missing object is therefore written with nullPath.
        const auto utf8 = s.toStdString();
        const char* p = utf8.c_str();
        dbus.dbus_message_iter_append_basic (&top(), DBUS_TYPE_OBJECT_PATH, &p);
        return *this;
    }

    // Each value is first put into a variable of the D-Bus type's own width, because libdbus reads
    // as many bytes at the address as the type code says. A dbus_bool_t, for one, is four bytes
    // wide, whatever size bool has.
    AtspiWriter& int32 (int v)          { dbus_int32_t x = v;  dbus.dbus_message_iter_append_basic (&top(), DBUS_TYPE_INT32, &x);   return *this; }
    AtspiWriter& uint32 (uint32 v)      { dbus_uint32_t x = v; dbus.dbus_message_iter_append_basic (&top(), DBUS_TYPE_UINT32, &x);  return *this; }
    // Only 16 bits are kept, so a modifier mask with its top bit set goes out negative: 0x8000 is
    // sent as -32768, with the same bits.
    AtspiWriter& int16 (int v)          { dbus_int16_t x = (dbus_int16_t) v; dbus.dbus_message_iter_append_basic (&top(), DBUS_TYPE_INT16, &x); return *this; }
    AtspiWriter& boolean (bool v)       { dbus_bool_t x = v ? 1 : 0; dbus.dbus_message_iter_append_basic (&top(), DBUS_TYPE_BOOLEAN, &x); return *this; }
    AtspiWriter& real (double v)        { dbus.dbus_message_iter_append_basic (&top(), DBUS_TYPE_DOUBLE, &v); return *this; }

    // The pair "(so)" by which AT-SPI names an object: the connection's name, then the object's
    // path on it.
    AtspiWriter& reference (const AtspiReference& r)
    {
        // A struct is opened without a signature, as is a dict entry: D-Bus takes its type from
        // what is written inside. Arrays and variants have to name theirs.
        open (DBUS_TYPE_STRUCT, nullptr);
        string (r.bus);
        objectPath (r.path);
        return close();
    }

    // Containers: a struct, an array of `signature`, a variant holding `signature`,
    // a dict entry; each closed by close()
    AtspiWriter& open (int type, const char* signature)
    {
        // Taken before emplace_back(), after which top() would be the child and not the container
        // it is opened in.
        auto& parent = top();
        iters.emplace_back();
        dbus.dbus_message_iter_open_container (&parent, type, signature, &iters.back());
        return *this;
    }

    AtspiWriter& close()
    {
        // The child is copied and popped first, so that top() is its parent when libdbus joins the
        // two.
        auto child = iters.back();
        iters.pop_back();
        dbus.dbus_message_iter_close_container (&top(), &child);
        return *this;
    }

private:
    // The innermost open container, which is where the next argument goes.
    DBusMessageIter& top()              { return iters.back(); }

    const AtspiDBusFunctions& dbus;
    std::deque<DBusMessageIter> iters;     // a deque: an open iterator must not move
};

// Reads the arguments of a method call, checking each one's type
class AtspiReader
{
public:
    // Reads arguments from first to last and does not own the message. A message without arguments
    // leaves hasArgs false, and each read then fails without touching the iterator.
    AtspiReader (const AtspiDBusFunctions& f, DBusMessage* message) : dbus (f)
    {
        hasArgs = dbus.dbus_message_iter_init (message, &iter) != 0;
    }

    // `v` is written only when the argument has the right type, here and in the other reads, so a
    // caller's default survives a failed read. isKeyTaken() relies on this for its `taken`.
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
        // libdbus hands out a pointer into the message; fromUTF8 copies the text, so the String
        // may outlive the message. findBusAddress() needs that, as it drops the reply before it
        // returns the address.
        return basic (DBUS_TYPE_STRING, [&] { const char* x = nullptr; dbus.dbus_message_iter_get_basic (&iter, &x); v = String::fromUTF8 (x); });
    }

    bool boolean (bool& v)
    {
        // Read into a dbus_bool_t because libdbus writes four bytes, more than a bool may hold.
        return basic (DBUS_TYPE_BOOLEAN, [&] { dbus_bool_t x = 0; dbus.dbus_message_iter_get_basic (&iter, &x); v = x != 0; });
    }

    bool real (double& v)
    {
        return basic (DBUS_TYPE_DOUBLE, [&] { dbus.dbus_message_iter_get_basic (&iter, &v); });
    }

    // A variant holding an int or a double
    bool variantNumber (double& v)
    {
        // Another argument type, or a variant that holds something else, returns false, moves
        // nothing and leaves `v` alone. An int is widened, so a client may set 5 as well as 5.0.
        if (! hasArgs || dbus.dbus_message_iter_get_arg_type (&iter) != DBUS_TYPE_VARIANT)
            return false;

        DBusMessageIter inner;
        dbus.dbus_message_iter_recurse (&iter, &inner);
        const auto type = dbus.dbus_message_iter_get_arg_type (&inner);

        if (type == DBUS_TYPE_DOUBLE)      dbus.dbus_message_iter_get_basic (&inner, &v);
        else if (type == DBUS_TYPE_INT32)  { dbus_int32_t x; dbus.dbus_message_iter_get_basic (&inner, &x); v = x; }
        else return false;

        // Only the outer iterator moves on, past the variant as a whole; `inner` was there for its
        // content.
        hasArgs = dbus.dbus_message_iter_next (&iter) != 0;
        return true;
    }

private:
    // A mismatch leaves the iterator where it is, so `r.int32 (a) && r.int32 (b)` stops at the
    // first wrong argument. After a match the iterator stands on the next one, which makes the
    // order of the reads the order of the arguments.
    template <typename Fn>
    bool basic (int type, Fn&& read)
    {
        if (! hasArgs || dbus.dbus_message_iter_get_arg_type (&iter) != type)
            return false;

        read();
        // False after the last argument, so that one read too many fails like a wrong type.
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
    // Ids count up from 1. That leaves 0 free for "the application" in toldChildren and "no
    // window" in activeWindow, and keeps the path of a deleted object from passing to the next one
    // made.
    explicit AccessibilityNativeHandle (AccessibilityHandler& h) : handler (h), id (++lastId) {}

    String getPath() const                  { return pathOf (id); }
    // Static, so that a path can be built for a child that no longer exists, as checkChildren()
    // does when it tells of a removal. findHandler() reads the id back out of this form, so the
    // two must keep the same prefix.
    static String pathOf (uint32 id)        { return "/org/a11y/atspi/accessible/" + String (id); }

    // Not owned: the handle is a member of this handler's own native part and is made with it.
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
    // The bridge has two phases. run() finds and joins the bus on the background thread;
    // takeConnection() then stores the connection on the message thread. From there events leave
    // through sendEventFrom() and calls arrive in handleMessage(). Before that isConnected() is
    // false and events are dropped.
    AtspiBridge() : Thread ("AT-SPI bus")
    {
        startThread();
    }

    ~AtspiBridge() override
    {
        // Long enough for one of the 3000 ms calls in findBusAddress() or embed() to run out. The
        // connection is closed only after this wait.
        stopThread (4000);
        disconnect();
        // From here getInstanceWithoutCreating() gives null. A callback still queued by run() then
        // closes its own connection, and one queued by scheduleChildrenCheck() does nothing.
        clearSingletonInstance();
    }

    // This kind of JUCE singleton takes no lock, so the instance is to be asked for on the message
    // thread only. run() keeps to that: it looks the bridge up inside callAsync().
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (AtspiBridge)

    //==============================================================================
    void add (AccessibilityNativeHandle& handle)        { handles[handle.id] = &handle; }
    // Ids are not used again soon, so what was told of this caret and text would only pile up. The
    // object's entry in toldChildren is dropped by checkChildren(), and the check scheduled here
    // also tells clients that the object has left its parent.
    void remove (AccessibilityNativeHandle& handle)
    {
        handles.erase (handle.id);
        toldCarets.erase (handle.id);
        toldTexts.erase (handle.id);
        scheduleChildrenCheck();
    }

    // `dbus` is null until takeConnection(), so a method that reaches through it outside a call
    // from the bus has to ask this first.
    bool isConnected() const                            { return connection != nullptr; }

    //==============================================================================
    // Events, sent only while registered on the bus
    void stateChanged (const AccessibilityHandler& handler, const char* state, bool isSet)
    {
        // AT-SPI wants the state by name here, while stateOf() gives it as a bit number. detail1
        // is 1 when the state is gained and 0 when it is lost.
        sendEvent (handler, "org.a11y.atspi.Event.Object", "StateChanged", state, isSet ? 1 : 0, 0,
                   [] (AtspiWriter& w) { w.open (DBUS_TYPE_VARIANT, "i").int32 (0).close(); });
    }

    void focusChanged (const AccessibilityHandler& handler)
    {
        // The order below matters to a listener: children that are new, then the change of window,
        // then the focus, as a state and as a Focus event. A repeated call for the same window
        // sends the focus again but not the window events.
        if (! isConnected())
            return;

        // What came with the focus (the finder's entry) is there before it
        checkChildren();

        // A screen reader follows the active window, then the focus inside it
        if (auto* window = topLevelOf (handler); window != nullptr && idOf (window) != activeWindow)
        {
            // At the first focus activeWindow is 0, an id that no handle has, so nothing is
            // deactivated. The same holds when the previous window has been deleted since.
            if (auto* previous = findHandler (activeWindow))
                windowEvent (*previous, "Deactivate");

            activeWindow = idOf (window);
            windowEvent (*window, "Activate");
        }

        stateChanged (handler, "focused", true);
        sendEvent (handler, "org.a11y.atspi.Event.Focus", "Focus", "", 0, 0, noValue);

        // The caret is where the focus found it: only its moves are told
        if (auto* text = handler.getTextInterface())
        {
            // The starting point for caretMoved() and textChanged(). With the caret at 5 when the
            // focus comes, a report of 5 sends nothing afterwards and a report of 6 sends a move.
            toldCarets[idOf (&handler)] = text->getTextInsertionOffset();
            toldTexts[idOf (&handler)] = textOf (handler);
        }
    }

    void nameChanged (const AccessibilityHandler& handler)
    {
        // The new title travels in the event's variant, so a listener has it without asking back.
        sendEvent (handler, "org.a11y.atspi.Event.Object", "PropertyChange", "accessible-name", 0, 0,
                   [name = handler.getTitle()] (AtspiWriter& w) { w.open (DBUS_TYPE_VARIANT, "s").string (name).close(); });
    }

    void windowEvent (const AccessibilityHandler& window, const char* member)
    {
        // `member` is the event itself (Create, Destroy, Activate, Deactivate), and the window's
        // title goes with it.
        sendEvent (window, "org.a11y.atspi.Event.Window", member, "", 0, 0,
                   [name = window.getTitle()] (AtspiWriter& w) { w.open (DBUS_TYPE_VARIANT, "s").string (name).close(); });
    }

    void valueChanged (const AccessibilityHandler& handler)
    {
        // A text value is what the object is called by (a combo box's
        // selected item); a number is its value
        nameChanged (handler);

        // isNumericValue() also decides whether the object offers the Value interface, so the
        // event goes out only for objects whose value a client can then read as a number.
        if (auto* value = handler.getValueInterface(); value != nullptr && isNumericValue (handler))
            sendEvent (handler, "org.a11y.atspi.Event.Object", "PropertyChange", "accessible-value", 0, 0,
                       [v = value->getCurrentValue()] (AtspiWriter& w) { w.open (DBUS_TYPE_VARIANT, "d").real (v).close(); });
    }

    // JUCE tells of the caret whenever it is placed, focused or not, and
    // often where it was already; a screen reader that hears of a caret
    // before the focus takes the text in silently
    void caretMoved (const AccessibilityHandler& handler)
    {
        auto* text = handler.getTextInterface();

        // `false` asks whether this very handler has the focus, not whether one of its children
        // has.
        if (text == nullptr || ! handler.hasFocus (false))
            return;

        const auto offset = text->getTextInsertionOffset();
        // A text not met before gets an entry of 0 here, so a first caret at 0 counts as no move.
        auto& told = toldCarets[idOf (&handler)];

        if (told == offset)
            return;

        told = offset;
        sendEvent (handler, "org.a11y.atspi.Event.Object", "TextCaretMoved", "", offset, 0, noValue);
    }

    // JUCE says only that a text changed; what went and what came is found
    // against the text told before, so that typing and deleting are echoed
    void textChanged (const AccessibilityHandler& handler)
    {
        if (handler.getTextInterface() == nullptr)
            return;

        // An object without an entry starts from an empty string, so its first change is measured
        // against no text at all.
        auto& told = toldTexts[idOf (&handler)];
        const auto now = textOf (handler);
        const auto change = AtspiText::changeBetween (told, now);
        // Only now, because `told` is a reference into the map and was the old text in the
        // comparison above.
        told = now;

        const auto send = [&] (const char* detail, const String& piece)
        {
            // A piece that is empty sends nothing. Replacing a word therefore sends two events at
            // the same offset, the removed text and then the inserted one, while plain typing
            // sends the insertion alone. detail1 is the offset and detail2 the length.
            if (piece.isNotEmpty())
                sendEvent (handler, "org.a11y.atspi.Event.Object", "TextChanged", detail, change.offset, piece.length(),
                           [piece] (AtspiWriter& w) { w.open (DBUS_TYPE_VARIANT, "s").string (piece).close(); });
        };

        send ("delete", change.removed);
        send ("insert", change.inserted);
    }

    //==============================================================================
    // JUCE tells nothing when a component comes or goes (shown, hidden, added),
    // so the children a client was given are looked at again after each
    // event, and what changed is sent as children-changed
    void scheduleChildrenCheck()
    {
        // One check waits at a time, so a burst of events costs one pass. Until a client has asked
        // for children there is no told list to compare with, and nothing is scheduled.
        if (childrenCheckPending || toldChildren.empty())
            return;

        childrenCheckPending = true;
        // The bridge may be deleted before the callback runs, so it is looked up again there and
        // not captured.
        MessageManager::callAsync ([]
        {
            if (auto* bridge = getInstanceWithoutCreating())
                bridge->checkChildren();
        });
    }

    void checkChildren()
    {
        // Cleared before the connection is tested, so that a check that finds no bus does not
        // block the ones after it.
        childrenCheckPending = false;

        if (! isConnected())
            return;

        // Each told list is compared by id with the children as they are now. If 4, 7, 9 were told
        // and 4, 9, 12 are there, 7 is removed at index 1 and 12 added at index 2: a removal
        // counts in the old list, an addition in the new one. Children that only changed places
        // send nothing.
        for (auto it = toldChildren.begin(); it != toldChildren.end();)
        {
            auto* parent = it->first != 0 ? findHandler (it->first) : nullptr;

            // Under key 0 a null parent is right, as that is the application. Under another key it
            // means the parent has gone: its list is dropped, and erase() gives the entry to go on
            // with.
            if (it->first != 0 && parent == nullptr)
            {
                it = toldChildren.erase (it);
                continue;
            }

            const auto path = parent != nullptr ? referenceTo (parent).path : String (rootPath);
            const auto now = idsOf (childrenOf (parent));
            const auto& before = it->second;

            const auto send = [&] (const char* detail, int index, uint32 child)
            {
                sendEventFrom (path, "org.a11y.atspi.Event.Object", "ChildrenChanged", detail, index, 0,
                               [this, child] (AtspiWriter& w)
                               {
                                   // The child is named by its id alone, since for a removal its
                                   // handler may no longer exist.
                                   w.open (DBUS_TYPE_VARIANT, "(so)").reference ({ uniqueName, AccessibilityNativeHandle::pathOf (child) }).close();
                               });
            };

            // Removals from the last, so that each index holds when it is read
            for (auto i = (int) before.size(); --i >= 0;)
                if (std::find (now.begin(), now.end(), before[(size_t) i]) == now.end())
                    send ("remove", i, before[(size_t) i]);

            for (size_t i = 0; i < now.size(); ++i)
                if (std::find (before.begin(), before.end(), now[i]) == before.end())
                    send ("add", (int) i, now[i]);

            // Last, because `before` refers to this same vector and both loops above read it.
            it->second = now;
            ++it;
        }
    }

    //==============================================================================
    // A key, before the program acts on it, goes to the registry's device
    // event controller, which hands it to the screen reader's key listeners
    // (as GTK's and Qt's bridges do): Orca hears every key, cuts its speech,
    // echoes it, and takes its own commands for itself. True when a listener
    // took it, so that the program never sees it.
    bool isKeyTaken (const XKeyEvent& event)
    {
        // Runs while the program handles an X event and may hold it up for keyAnswerTimeoutMs.
        // Whatever goes wrong, the answer is false, so the key still reaches the program.
        if (! isConnected())
            return false;

        auto* call = dbus->dbus_message_new_method_call ("org.a11y.atspi.Registry", "/org/a11y/atspi/registry/deviceeventcontroller",
                                                         "org.a11y.atspi.DeviceEventController", "NotifyListenersSync");
        if (call == nullptr)
            return false;

        const auto key = describeKey (event);

        // AtspiDeviceEvent, as the registry reads it from atk-bridge: type,
        // keysym, keycode, modifiers, time, the text or the key's name, and
        // whether it is text
        AtspiWriter (*dbus, call).open (DBUS_TYPE_STRUCT, nullptr)
                                 .uint32 (event.type == KeyRelease ? 1 : 0)
                                 .int32 ((int) key.sym)
                                 .int16 ((int) event.keycode)
                                 .int16 ((int) (event.state & 0xffff))
                                 .int32 ((int) event.time)
                                 .string (key.name)
                                 .boolean (key.isText)
                                 .close();

        // While an earlier key waits for its answer the registry is stuck:
        // the key is told, but not waited for
        if (unansweredKey != nullptr)
        {
            // No pending call is asked for. The reply to this one finds nobody waiting, and
            // handleMessage() passes it over because it is not a method call.
            dbus->dbus_connection_send (connection, call, nullptr);
            dbus->dbus_message_unref (call);
            dbus->dbus_connection_flush (connection);
            return false;
        }

        DBusPendingCall* pending = nullptr;
        // The infinite timeout leaves the limit to the loop below, so a late answer still arrives
        // as an answer. libdbus can return true with a null `pending` when the connection is
        // closed, hence the second test.
        const auto sent = dbus->dbus_connection_send_with_reply (connection, call, &pending, DBUS_TIMEOUT_INFINITE) && pending != nullptr;
        dbus->dbus_message_unref (call);

        if (! sent)
            return false;

        dbus->dbus_connection_flush (connection);

        // The screen reader may ask about the program before it answers, so
        // calls are served meanwhile; but the window waits a short time at most
        const auto deadline = Time::getMillisecondCounter() + (uint32) keyAnswerTimeoutMs;

        // Each round both serves incoming calls, through handleMessage(), and completes `pending`
        // when its reply arrives. Without the serving, a screen reader that asks for the focused
        // object before answering would wait for this program while the program waits for it.
        while (! dbus->dbus_pending_call_get_completed (pending))
        {
            const auto now = Time::getMillisecondCounter();

            // The time is compared before the subtraction, so `deadline - now` is above zero and
            // cannot wrap round to a huge unsigned wait. A false return from libdbus means the
            // connection was lost.
            if (now >= deadline || ! dbus->dbus_connection_read_write_dispatch (connection, (int) (deadline - now)))
                break;
        }

        // The loop ends on an answer, on time running out or on a lost connection; these tests
        // tell the three apart.
        if (! dbus->dbus_pending_call_get_completed (pending))
        {
            if (! dbus->dbus_connection_get_is_connected (connection))
            {
                // disconnect() only gives up the call kept in unansweredKey, and this one has not
                // been put there, so it is let go first.
                dbus->dbus_pending_call_cancel (pending);
                dbus->dbus_pending_call_unref (pending);
                disconnect();
                return false;
            }

            // The reference passes to unansweredKey; keyAnsweredLate() or disconnect() releases
            // it. While it is set, further keys take the short way above and cost no wait. The
            // program acts on this key itself, and what the late answer says is not read.
            unansweredKey = pending;
            dbus->dbus_pending_call_set_notify (pending, [] (DBusPendingCall* p, void* self)
                                                {
                                                    static_cast<AtspiBridge*> (self)->keyAnsweredLate (p);
                                                }, this, nullptr);
            return false;
        }

        // Stays false when the reply is an error or does not start with a boolean.
        bool taken = false;

        // The stolen reply belongs to the caller, so it gets its own unref besides the one for
        // `pending`.
        if (auto* reply = dbus->dbus_pending_call_steal_reply (pending))
        {
            if (dbus->dbus_message_get_type (reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN)
                AtspiReader (*dbus, reply).boolean (taken);

            dbus->dbus_message_unref (reply);
        }

        dbus->dbus_pending_call_unref (pending);
        return taken;
    }

    // A table's selected cell changed: the cell that was selected and the one
    // that is now each say so
    void selectionChanged (const AccessibilityHandler& table)
    {
        if (! isConnected())
            return;

        sendEvent (table, "org.a11y.atspi.Event.Object", "SelectionChanged", "", 0, 0, noValue);

        // Ids are kept rather than pointers, as a cell may be deleted between two changes;
        // findHandler() then gives null and the cell is passed over. If {12} was selected and {15}
        // is now, 12 is told as cleared and then 15 as set, and a cell in both sets is not
        // mentioned.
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

        // `last` is a reference into lastSelected, so this is what the next change is compared
        // with; it has to wait until both loops are done.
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

        // Null before the first focus or after the active window has gone; the application's root
        // then speaks.
        const AccessibilityHandler* source = findHandler (activeWindow);

        sendEventFrom (source != nullptr ? referenceTo (source).path : String (rootPath),
                       "org.a11y.atspi.Event.Object", "Announcement", "", assertive ? 2 : 1, 0,
                       [text] (AtspiWriter& w) { w.open (DBUS_TYPE_VARIANT, "s").string (text).close(); });

        // Stored before the event below: a client that hears of it asks the announcement object
        // for its Name, and answerAnnouncement() reads that from here.
        lastAnnouncement = text;
        sendEventFrom (announcementPath, "org.a11y.atspi.Event.Object", "StateChanged", "showing", 1, 0, noValue);
        scheduleChildrenCheck();
    }

private:
    // "root" is not a number, so findHandler() does not match it. handleMessage() compares it
    // itself and passes a null handler on, which stands for the application in the answering
    // methods.
    static constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
    // The longest that one key can hold up the window while the screen reader decides.
    static constexpr int keyAnswerTimeoutMs = 1000;
    // AT-SPI's path for "no object". A reference may carry it, but sendEventFrom() sends no event
    // from it.
    static constexpr const char* nullPath = "/org/a11y/atspi/null";
    // Not a number either, so it belongs to no handler and is answered by answerAnnouncement().
    static constexpr const char* announcementPath = "/org/a11y/atspi/accessible/announcement";

    // An event that carries no value of its own: 0 in the variant
    static void noValue (AtspiWriter& w)        { w.open (DBUS_TYPE_VARIANT, "i").int32 (0).close(); }

    // Lists of ids can still be compared when the handlers in them have been deleted, which
    // pointers would not allow. The order is kept, since children-changed events carry an index.
    std::vector<uint32> idsOf (const std::vector<AccessibilityHandler*>& handlers) const
    {
        std::vector<uint32> ids;

        for (auto* h : handlers)
            ids.push_back (idOf (h));

        return ids;
    }

    void keyAnsweredLate (DBusPendingCall* pending)
    {
        // libdbus calls this while dispatching the reply. Clearing unansweredKey lets isKeyTaken()
        // wait for an answer again from the next key on.
        if (pending == unansweredKey)
        {
            dbus->dbus_pending_call_unref (pending);
            unansweredKey = nullptr;
        }
    }

    struct KeyDescription
    {
        KeySym sym = 0;
        String name;
        bool isText = false;
    };

    // The keysym with the modifiers applied (Shift+a is "A"), and what a
    // screen reader calls the key: its text where it types one, else its
    // keysym's name ("Tab", "Insert", "Shift_L"), which Orca matches its
    // commands and its own modifier key against
    static KeyDescription describeKey (const XKeyEvent& event)
    {
        KeyDescription key;
        // XLookupString takes a pointer to an event it may change, and the caller's is const.
        auto copy = event;
        char chars[64] = {};

        {
            XWindowSystemUtilities::ScopedXLock xLock;
            // Only the keysym is used afterwards. The characters that come with it are limited to
            // Latin-1, so the character is worked out from the keysym instead.
            X11Symbols::getInstance()->xLookupString (&copy, chars, (int) sizeof (chars) - 1, &key.sym, nullptr);
        }

        juce_wchar c = 0;

        // Keysyms of the form 0x01xxxxxx carry a Unicode code point in their low 24 bits:
        // 0x010020ac is U+20AC. The rest, such as Tab (0xff09), leave `c` at 0 and go by name.
        if ((key.sym >= 0x20 && key.sym <= 0x7e) || (key.sym >= 0xa0 && key.sym <= 0xff))
            c = (juce_wchar) key.sym;           // Latin-1 keysyms are their characters
        else if ((key.sym & 0xff000000) == 0x01000000)
            c = (juce_wchar) (key.sym & 0x00ffffff);

        // With Control held a key types nothing: Ctrl+c is described by its keysym's name, "c",
        // with isText false.
        if (c != 0 && (event.state & ControlMask) == 0)
        {
            key.name = String::charToString (c);
            key.isText = true;
            return key;
        }

        using KeysymToString = char* (*) (KeySym);
        // Opened once, at the first key that goes by name, and kept from then on. If the library
        // or the function is not found, such a key has an empty name but still its keysym.
        static DynamicLibrary x11 ("libX11.so.6");
        static auto keysymToString = reinterpret_cast<KeysymToString> (x11.getFunction ("XKeysymToString"));

        if (keysymToString != nullptr)
            if (auto* name = keysymToString (key.sym))
                key.name = String::fromUTF8 (name);

        return key;
    }

    //==============================================================================
    // The background part: find the bus, connect, register, embed. Then the
    // connection is handed to the message thread, which alone uses it.
    void run() override
    {
        // The table belongs to this method until the hand-over at its end, so an early return
        // closes the library too. Once `c` is open, each way out either closes it or passes it on.
        auto functions = std::make_unique<AtspiDBusFunctions>();

        // The environment is looked at first, so that libdbus is not even opened where there can
        // be no bus.
        if (! shouldLook() || ! functions->load())
            return;

        const auto address = findBusAddress (*functions);

        // Finding the address may take seconds, in which the program may have begun to quit; no
        // connection is opened then.
        if (address.isEmpty() || threadShouldExit())
            return;

        DBusError error;
        functions->dbus_error_init (&error);
        // Private, so that it is not shared with other code in the process that uses libdbus. Only
        // a private connection may be closed by the one who opened it.
        auto* c = functions->dbus_connection_open_private (address.toRawUTF8(), &error);

        if (c == nullptr)
        {
            functions->dbus_error_free (&error);
            return;
        }

        // With this flag set, libdbus ends the whole process when the bus goes away; here that may
        // end the bridge only.
        functions->dbus_connection_set_exit_on_disconnect (c, 0);

        // A connection opened by address is unknown to the bus until it registers. Registering
        // gives it the unique name read below, and other messages are not accepted before it.
        if (! functions->dbus_bus_register (c, &error))
        {
            functions->dbus_error_free (&error);
            // A private connection has to be closed before its last reference is dropped.
            functions->dbus_connection_close (c);
            functions->dbus_connection_unref (c);
            return;
        }

        // Into the registry's desktop; calls that come meanwhile wait in the
        // connection until the message thread reads it
        const auto name = String::fromUTF8 (functions->dbus_bus_get_unique_name (c));
        // Comes back empty when the registry does not answer. The connection is used all the same,
        // and parentOf() then gives the application no parent.
        const auto desktopReference = embed (*functions, c, name);

        // The table goes into a shared_ptr because the callback is stored in a std::function,
        // which must be copyable, and a unique_ptr is not.
        MessageManager::callAsync ([c, name, desktopReference,
                                    f = std::shared_ptr<AtspiDBusFunctions> (std::move (functions))]() mutable
        {
            if (auto* bridge = getInstanceWithoutCreating())
            {
                // From here on the bridge owns the connection, and disconnect() closes it.
                bridge->takeConnection (c, name, desktopReference, std::move (f));
            }
            else
            {
                // The bridge was deleted while this waited, and nobody else knows of the
                // connection. The captured table keeps libdbus loaded until these two calls are
                // done.
                f->dbus_connection_close (c);
                f->dbus_connection_unref (c);
            }
        });
    }

    // Only where an accessibility bus can be: named outright, or a session bus
    static bool shouldLook()
    {
        // The user's way to switch such bridges off. It comes before the bus variables, so it wins
        // over them.
        if (SystemStats::getEnvironmentVariable ("NO_AT_BRIDGE", {}) == "1")
            return false;

        if (SystemStats::getEnvironmentVariable ("AT_SPI_BUS_ADDRESS", {}).isNotEmpty())
            return true;

        if (SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {}).isNotEmpty())
            return true;

        // Where no address is given, a user's session bus may still listen on the socket "bus" in
        // the runtime directory, for example /run/user/1000/bus, and libdbus tries that place too.
        const auto runtimeDir = SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
        return runtimeDir.isNotEmpty() && File (runtimeDir).getChildFile ("bus").exists();
    }

    String findBusAddress (const AtspiDBusFunctions& f)
    {
        const auto named = SystemStats::getEnvironmentVariable ("AT_SPI_BUS_ADDRESS", {});

        // A bus named outright saves the round trip through the session bus.
        if (named.isNotEmpty())
            return named;

        DBusError error;
        f.dbus_error_init (&error);
        // Private again, so that it may be closed as soon as the question is answered.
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
            // Holds up this background thread for at most 3000 ms. Null means no reply or an
            // error; `address` then stays empty, which run() takes as "no accessibility bus".
            if (auto* reply = f.dbus_connection_send_with_reply_and_block (session, call, 3000, &error))
            {
                AtspiReader (f, reply).string (address);
                f.dbus_message_unref (reply);
            }

            f.dbus_message_unref (call);
        }

        // Freeing an error that was never set does nothing, so success and failure share the
        // clean-up.
        f.dbus_error_free (&error);
        f.dbus_connection_close (session);
        f.dbus_connection_unref (session);
        return address;
    }

    //==============================================================================
    void takeConnection (DBusConnection* c, const String& name, const AtspiReference& desktopReference,
                         std::shared_ptr<AtspiDBusFunctions> f)
    {
        // Runs on the message thread, once run() is done with the connection. The members are
        // filled in before the filter and callbacks are installed, as those use them.
        dbus = std::move (f);
        connection = c;
        uniqueName = name;
        desktop = desktopReference;

        // A filter sees each message as it is dispatched, whatever its path, so no object has to
        // be registered with libdbus one by one. The plain function pointer can carry no `this`,
        // hence the user data.
        dbus->dbus_connection_add_filter (c, [] (DBusConnection*, DBusMessage* m, void* self)
                                          {
                                              return static_cast<AtspiBridge*> (self)->handleMessage (m);
                                          }, this, nullptr);

        int fd = -1;

        // The message loop watches the socket from here on and calls readAndDispatch() when bytes
        // arrive. Without a descriptor connectionFd stays -1, and disconnect() has nothing to
        // unregister.
        if (dbus->dbus_connection_get_unix_fd (c, &fd) && fd >= 0)
        {
            connectionFd = fd;
            LinuxEventLoop::registerFdCallback (fd, [this] (int) { readAndDispatch(); });
        }

        // Called for keys before the program sees them. It looks the bridge up each time instead
        // of holding on to it, and disconnect() takes it away again.
        keyFilterForScreenReaders = [] (const XKeyEvent& event)
        {
            auto* bridge = getInstanceWithoutCreating();
            return bridge != nullptr && bridge->isKeyTaken (event);
        };

        // Calls that came in while embed() waited for its reply are already inside libdbus. The
        // socket would not become readable for them again, so they are served now. Should the
        // connection be lost in this step, focusChanged() finds that out for itself.
        readAndDispatch();

        // The focus a screen reader missed while the bus was being found
        if (auto* focused = Component::getCurrentlyFocusedComponent())
            if (auto* handler = focused->getAccessibilityHandler())
                if (auto* focus = handler->hasFocus (false) ? handler : handler->getChildFocus())
                    focusChanged (*focus);
    }

    static AtspiReference embed (const AtspiDBusFunctions& f, DBusConnection* c, const String& name)
    {
        // Stays empty unless both halves of the reply could be read, so a caller sees a full
        // reference or none.
        AtspiReference result;
        // Embed gives the registry a reference to the application's root and returns the one under
        // which it was placed, which parentOf() later gives as the application's parent.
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
                // AtspiReader has no read for structs, so the "(so)" is taken apart by hand. `bus`
                // and `path` point into the reply and are turned into Strings before it is
                // released.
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

        // A timeout of 0 reads and writes what is possible at once and does not block the message
        // thread. A connection that is lost is noticed here and ends the bridge.
        if (! dbus->dbus_connection_read_write (connection, 0) || ! dbus->dbus_connection_get_is_connected (connection))
        {
            disconnect();
            return;
        }

        // Each dispatch handles one message. `connection` is tested again every round, because
        // what a message set off may have closed it.
        while (connection != nullptr && dbus->dbus_connection_dispatch (connection) == DBUS_DISPATCH_DATA_REMAINS)
        {
        }
    }

    void disconnect()
    {
        // Calling this twice does no harm: the second call finds null. `dbus` is left in place,
        // and `connection` alone marks the bridge as off.
        if (connection == nullptr)
            return;

        // Taken away first, so that no key is sent into a connection that is being closed.
        keyFilterForScreenReaders = nullptr;

        if (unansweredKey != nullptr)
        {
            // The late-answer callback holds a pointer to this bridge; cancelling makes sure it is
            // not called any more.
            dbus->dbus_pending_call_cancel (unansweredKey);
            dbus->dbus_pending_call_unref (unansweredKey);
            unansweredKey = nullptr;
        }

        // Before the close: a closed descriptor's number can be given to another file, which the
        // message loop would then watch.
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
        // Null for an id whose handle has been removed, which is how ids kept from earlier are
        // tested before use.
        const auto it = handles.find (id);
        return it != handles.end() ? &it->second->handler : nullptr;
    }

    AccessibilityHandler* findHandler (const String& path) const
    {
        const String prefix ("/org/a11y/atspi/accessible/");

        // Digits only after the prefix: ".../17" is looked up, ".../root" and ".../17/x" are not.
        // Nothing after the prefix passes the test too and reads as 0, an id that no handle has.
        if (! path.startsWith (prefix) || ! path.substring (prefix.length()).containsOnly ("0123456789"))
            return nullptr;

        // Read as 64 bits and then narrowed, so that ids above the range of int come through.
        return findHandler ((uint32) path.substring (prefix.length()).getLargeIntValue());
    }

    AtspiReference referenceTo (const AccessibilityHandler* handler) const
    {
        // Null gives the null reference, so the result of a lookup can be passed in without a
        // test.
        if (handler != nullptr)
            if (auto* native = handler->getNativeImplementation())
                return { uniqueName, native->getPath() };

        return { {}, nullPath };
    }

    static AccessibilityHandler* topLevelOf (const AccessibilityHandler& handler)
    {
        // The cast is needed because getParent() returns non-const handlers and the walk may end
        // where it began: a handler without a parent is its own top level.
        auto* h = const_cast<AccessibilityHandler*> (&handler);

        while (auto* parent = h->getParent())
            h = parent;

        return h;
    }

    uint32 idOf (const AccessibilityHandler* handler) const
    {
        // 0 for a null handler, which is the key of the application in toldChildren, and also for
        // a handler without a native part.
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

        // Hidden windows and ignored handlers are left out, so hiding a window shows up in the
        // next children check as a removal, and showing it again as an addition.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible())
                if (auto* h = c->getAccessibilityHandler(); h != nullptr && ! h->isIgnored())
                    result.push_back (h);

        return result;
    }

    std::vector<AccessibilityHandler*> childrenOf (const AccessibilityHandler* handler) const
    {
        // Null is the application, whose children are its windows. The list is asked for anew each
        // time, so it shows the components as they are now.
        return handler == nullptr ? topLevelHandlers() : handler->getChildren();
    }

    AtspiReference parentOf (const AccessibilityHandler* handler) const
    {
        // The chain a client climbs: an object's parent handler, then the application's root for a
        // top-level one, then the registry's desktop for the root.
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
        // Without a bus the event is lost, not queued; takeConnection() makes up for the focus
        // alone.
        if (isConnected())
            sendEventFrom (referenceTo (&handler).path, interface, member, detail, detail1, detail2, writeValue);
    }

    template <typename WriteValue>
    void sendEventFrom (const String& path, const char* interface, const char* member,
                        const char* detail, int detail1, int detail2, WriteValue&& writeValue)
    {
        // An event has to come from an object the client can ask about; one without a path of its
        // own sends none.
        if (! isConnected() || path == nullPath)
            return;

        if (auto* signal = dbus->dbus_message_new_signal (path.toRawUTF8(), interface, member))
        {
            AtspiWriter w (*dbus, signal);
            // The body of an AT-SPI event is "siiva{sv}": the detail, two numbers, one variant and
            // a dictionary, sent empty. writeValue must add exactly one variant, or the signature
            // no longer fits.
            w.string (detail).int32 (detail1).int32 (detail2);
            writeValue (w);
            w.open (DBUS_TYPE_ARRAY, "{sv}").close();
            // Sending only queues the signal; the flush below puts it on the socket now instead of
            // at the next turn of the message loop. The queue holds its own reference, so the one
            // here is dropped.
            dbus->dbus_connection_send (connection, signal, nullptr);
            dbus->dbus_message_unref (signal);
            dbus->dbus_connection_flush (connection);
        }
    }

    //==============================================================================
    DBusHandlerResult handleMessage (DBusMessage* message)
    {
        // Replies and signals are not for this method; libdbus matches a reply to its pending call
        // by itself.
        if (dbus->dbus_message_get_type (message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;

        const auto path = String::fromUTF8 (dbus->dbus_message_get_path (message));
        // D-Bus lets a call leave out its interface. It is then empty, and answer() tries the
        // Accessible and Component methods by name.
        const auto* interfaceName = dbus->dbus_message_get_interface (message);
        const auto interface = String::fromUTF8 (interfaceName != nullptr ? interfaceName : "");
        const auto member = String::fromUTF8 (dbus->dbus_message_get_member (message));

        // Null has two meanings here, the application and "not found", and `isRoot` tells them
        // apart below.
        const auto isRoot = path == rootPath;
        auto* handler = isRoot ? nullptr : findHandler (path);

        DBusMessage* reply = nullptr;

        if (isRoot || handler != nullptr)
        {
            // Null means that the signature is not checked; the typed reads of the answering
            // method then have to catch a wrong argument.
            const auto* expected = expectedSignature (interface, member);
            const String given (dbus->dbus_message_get_signature (message));
            // Cleared for each call, so that a refusal from an earlier one is not reported again.
            argumentError = {};

            if (expected != nullptr && given != expected)
            {
                argumentError = member + " takes (" + expected + "), not (" + given + ")";
            }
            else
            {
                reply = dbus->dbus_message_new_method_return (message);

                // The answer is written straight into the reply, which may be partly filled when
                // false comes back. It is thrown away then, and a fresh error message takes its
                // place.
                if (reply != nullptr && ! answer (handler, interface, member, message, reply))
                {
                    dbus->dbus_message_unref (reply);
                    reply = nullptr;

                    if (argumentError.isEmpty())
                        reply = dbus->dbus_message_new_error (message, DBUS_ERROR_UNKNOWN_METHOD,
                                                              (interface + "." + member + " is not answered here").toRawUTF8());
                }
            }

            // `reply` is null on both ways to this point, the signature mismatch and an answer
            // that refused its arguments, so nothing is overwritten.
            if (argumentError.isNotEmpty())
                reply = dbus->dbus_message_new_error (message, DBUS_ERROR_INVALID_ARGS, argumentError.toRawUTF8());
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

            // Even an empty array carries the full signature of its elements, which clients
            // compare with the one they expect.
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
            // A caller may say that it wants no reply. The message made for it is released all the
            // same.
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
        // More than an answer to GetInterfaces: answer() and propertySignature() refuse what is
        // not in this list. The methods behind them rely on that when they use the handler's
        // table, cell or value interface without testing it for null.
        StringArray names { "org.a11y.atspi.Accessible", "org.a11y.atspi.Component" };

        if (handler == nullptr)
            return { "org.a11y.atspi.Accessible", "org.a11y.atspi.Application" };

        if (! actionTypes (*handler).empty())
            names.add ("org.a11y.atspi.Action");

        if (isNumericValue (*handler))
            names.add ("org.a11y.atspi.Value");

        // A value that is not a number is offered as text, read through textOf(). Such an object
        // has no text interface, so answerText() gives it caret 0 and no selection.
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
        // Asked for on each object and so not in interfacesOf(). The interface that matters is the
        // one named in the arguments, and propertySignature() checks that for reads.
        if (interface == "org.freedesktop.DBus.Properties")
            return answerProperties (handler, member, call, reply);

        if (interface.isNotEmpty() && ! interfacesOf (handler).contains (interface))
            return false;

        if (interface == "org.a11y.atspi.Accessible" || interface.isEmpty())
            if (answerAccessible (handler, member, call, reply))
                return true;

        // The root has no more than this one method beyond Accessible. The comma expression writes
        // the reply and then yields true; for another member `&&` stops before anything is
        // written.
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

            // Writes one property as a variant. A name it does not know comes out as an empty
            // string, which is why Get checks the name against a list first.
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

            // The same dictionary form as in answerProperties(): for each property an entry
            // holding its name and a variant.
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
            // A state set travels as two 32-bit words, the low one first. These four bits make
            // 0x43000100 and a second word of 0.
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
        // For a null handler these are the application's windows, so the root is answered by the
        // same code as the objects below it.
        const auto children = childrenOf (handler);

        if (member == "GetChildAtIndex")
        {
            int index = 0;

            if (! r.int32 (index) || ! isPositiveAndBelow (index, (int) children.size()))
                return false;

            // Noted as a whole although one child was asked for: from now on checkChildren()
            // compares this parent's children with the list and tells clients what changed.
            toldChildren[idOf (handler)] = idsOf (children);
            w.reference (referenceTo (children[(size_t) index]));
            return true;
        }

        if (member == "GetChildren")
        {
            toldChildren[idOf (handler)] = idsOf (children);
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
                // A top-level handler has a null parent, so its siblings are the application's
                // windows. The index stays -1 for the application itself and for a handler its
                // parent does not list.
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
            // The low word comes first, so state 41 (checkable) is bit 9 of the second.
            w.open (DBUS_TYPE_ARRAY, "u").uint32 ((uint32) (bits & 0xffffffff)).uint32 ((uint32) (bits >> 32)).close();
            return true;
        }

        if (member == "GetAttributes")
        {
            // Opened for every object, since the reply has to hold its dictionary even when there
            // is nothing to put in.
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

        // `member` is compared before anything is read, here as in the other answering methods, so
        // the reader is still at the first argument when the right branch is reached.
        if (member == "Get" && r.string (interface) && r.string (name))
        {
            // Needed before the variant is opened, as a variant states the type of its content.
            // writeProperty() must then write exactly that type.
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

            // An interface the object does not offer gives null signatures throughout, and so an
            // empty dictionary rather than an error.
            for (auto* property : propertyNames (interface))
            {
                if (auto* signature = propertySignature (handler, interface, property))
                {
                    // Two containers are open after this line, the entry and the variant inside
                    // it; the two close() calls end them from the inside out.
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

            // The registry gives each application a number by setting this property. It is only
            // stored, and given back when asked for.
            if (handler == nullptr && interface == "org.a11y.atspi.Application" && name == "Id" && r.variantNumber (value))
            {
                applicationId = (int) value;
                return true;
            }

            // The component's own code runs here, before the reply goes out. A read-only value
            // falls through to false, and the client gets an error.
            if (handler != nullptr && interface == "org.a11y.atspi.Value" && name == "CurrentValue" && r.variantNumber (value))
                if (auto* v = handler->getValueInterface(); v != nullptr && ! v->isReadOnly())
                    return (v->setValue (value), true);
        }

        return false;
    }

    // Decides which names a Get accepts and which a GetAll lists. A name added here also needs its
    // type in propertySignature() and its value in writeProperty().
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

        // The name has to be in the list first, so an unknown one gives null and does not fall
        // through to the "i" at the end.
        for (auto* property : propertyNames (interface))
        {
            if (name != property)
                continue;

            if (name == "Parent" || name == "Caption" || name == "Summary" || name == "Table")   return "(so)";
            if (name == "Position")                                                               return "(ii)";
            // Value's Text is left to the string line below, while its other properties are
            // doubles. Names that match no line, such as ChildCount, NRows or CaretOffset, are
            // 32-bit integers.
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
        // Writes the bare value into the variant its caller has opened. Only names that
        // propertySignature() accepted arrive here, so the last `else` of each group stands for
        // the name or names left over.
        if (interface == "org.a11y.atspi.Accessible")
        {
            if (name == "Name")             w.string (handler != nullptr ? handler->getTitle() : applicationName());
            else if (name == "Description") w.string (handler != nullptr ? handler->getDescription() : String());
            else if (name == "Parent")      w.reference (parentOf (handler));
            else if (name == "ChildCount")
            {
                const auto children = childrenOf (handler);
                // A client that has read the count counts as told, so it hears when the children
                // change, as after GetChildren.
                toldChildren[idOf (handler)] = idsOf (children);
                w.int32 ((int) children.size());
            }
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

        // The root offers only Accessible and Application, and both have returned above.
        jassert (handler != nullptr);

        if (interface == "org.a11y.atspi.Action")
        {
            w.int32 ((int) actionTypes (*handler).size());
        }
        else if (interface == "org.a11y.atspi.Value")
        {
            // Not null: the Value interface is offered only where isNumericValue() holds, and that
            // requires a value interface.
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
            // Counted on what textOf() gives, so it agrees with the offsets in answerText(). A
            // text value has no caret and reports 0.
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
        // Null where no JUCE application object exists, as in a plug-in; the fixed name stands in
        // then.
        if (auto* app = JUCEApplicationBase::getInstance())
            return app->getApplicationName();

        return "JUCE Application";
    }

    //==============================================================================
    static uint32 roleOf (const AccessibilityHandler* handler)
    {
        // The numbers are AT-SPI's role values as they go over the bus, so they cannot be chosen
        // freely. roleNameOf() looks its text up by the same numbers: a role added here needs a
        // name there, or it reads "unknown".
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
            // Both end as a panel. There is no default label, so a compiler that checks switches
            // over an enum can point out a role that is not listed.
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
        // The numbers are AT-SPI's state values, each a bit in the set. Some are above 31, such as
        // 41 and 43, so the 1 is widened to 64 bits before it is shifted.
        const auto set = [&bits] (int state) { bits |= (uint64) 1 << state; };

        if (handler == nullptr)
            return bits;

        const auto& component = handler->getComponent();
        const auto state = handler->getCurrentState();

        if (component.isEnabled())      { set (8); set (24); }   // enabled, sensitive
        if (component.isVisible())      set (30);
        // Visible (30) is the component's own flag. Showing asks more: the parents have to be
        // visible as well, and the object must not lie outside the part of its parent that can be
        // seen.
        if (component.isShowing() && handler->isVisibleWithinParent())   set (25);   // showing
        if (state.isFocusable())        set (11);
        // Either source is enough: what the handler reports as its state, or the focus as JUCE
        // keeps it.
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
            // Asked of the window's peer and not read from activeWindow, which changes only when
            // focusChanged() runs.
            if (auto* peer = component.getPeer(); peer != nullptr && peer->isFocused())
                set (1);    // active
        }

        if (auto* text = handler->getTextInterface())
        {
            set (38);   // selectable text
            // The two exclude each other: 43 for a text that can only be read, 7 for one that can
            // be edited.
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

        // JUCE gives bounds in logical pixels; the display's scale turns them into physical ones.
        // At scale 1.5 a box of 100 by 30 at (10, 20) becomes 150 by 45 at (15, 30). Without a
        // display the bounds stay as they are.
        if (auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (bounds))
            bounds = (bounds.toDouble() * display->scale).toNearestInt();

        // Other types, such as 0 for the screen, leave the bounds as they are.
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
        // The first child that contains the point wins, and the search goes on inside that child
        // alone. If none does, the handler itself is the answer; the caller has already checked
        // that the point lies in it.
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
            // The size does not depend on the origin, so this method takes no coordinate type and
            // screen coordinates serve.
            const auto b = extentsOf (handler, 0);
            w.int32 (b.getWidth()).int32 (b.getHeight());
            return true;
        }

        if ((member == "Contains" || member == "GetAccessibleAtPoint") && r.int32 (x) && r.int32 (y) && r.uint32 (coordType))
        {
            auto point = Point<int> (x, y);
            const auto own = extentsOf (handler, coordType);
            const auto screen = extentsOf (handler, 0);
            // Shifts the point to the screen by the distance between the object's two origins.
            // With the object at (340, 260) on the screen and (40, 60) in its window, the client's
            // (50, 70) becomes (350, 270).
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
            // The first call asks JUCE to move the focus; the second runs the handler's own focus
            // action, if it has one. The reply tells whether the focus really is there afterwards.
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
        // Clients choose an action by its place in this list, so the order is fixed: an object
        // with press and showMenu has press at 0 and showMenu at 1. The list is built anew for
        // each call.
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

        // Takes no argument, so it has to come before the index is read below.
        if (member == "GetActions")
        {
            w.open (DBUS_TYPE_ARRAY, "(sss)");

            // Each entry is "(sss)": the name, a description and a key binding. Only the name is
            // filled in.
            for (auto type : types)
                w.open (DBUS_TYPE_STRUCT, nullptr).string (actionName (type)).string ({}).string ({}).close();

            w.close();
            return true;
        }

        int index = 0;

        // The methods below all take the index of an action as their argument, so it is read and
        // checked once for them.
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
                                           // By now the component may have been deleted, or have
                                           // been given another handler, so both are looked up
                                           // again.
                                           if (safe != nullptr)
                                               if (auto* h = safe->getAccessibilityHandler())
                                                   h->getActions().invoke (type);
                                       });
            // True says that the action exists and is queued, not that it has run.
            w.boolean (true);
            return true;
        }

        return false;
    }

    //==============================================================================
    static bool isNumericValue (const AccessibilityHandler& handler)
    {
        // A range makes a value a number. Without one only the role can tell: a slider or progress
        // bar still counts, while other values are offered as text. The interfaces, the properties
        // and the events all follow this one answer.
        if (auto* value = handler.getValueInterface())
            return ! value->getRange().isValid() ? handler.getRole() == AccessibilityRole::slider
                                                    || handler.getRole() == AccessibilityRole::progressBar
                                                 : true;
        return false;
    }

    static String textOf (const AccessibilityHandler& handler)
    {
        // Protected text is given as one bullet for each character: lengths and offsets stay
        // right, but the characters themselves do not leave through this method. Events are built
        // on it too, so typing into such a field is told as bullets.
        if (auto* text = handler.getTextInterface())
            return text->isDisplayingProtectedText() ? String::repeatedString (String::charToString (0x2022), text->getTotalNumCharacters())
                                                     : text->getAllText();

        if (auto* value = handler.getValueInterface())
            return value->getCurrentValueAsString();

        return {};
    }

    // The arguments a method takes, where a wrong type must be refused with
    // a clear error rather than read as something else
    static const char* expectedSignature (const String& interface, const String& member)
    {
        // Null means "do not check", for other interfaces and for members missing from the table
        // alike.
        if (interface != "org.a11y.atspi.Text")
            return nullptr;

        // D-Bus type letters: i is an int32, u a uint32, b a boolean, s a string. An empty entry
        // demands a call without arguments, which is not the same as having no entry.
        static const std::map<String, const char*> text
        {
            { "GetText", "ii" }, { "SetCaretOffset", "i" }, { "GetCaretOffset", "" },
            { "GetTextBeforeOffset", "iu" }, { "GetTextAtOffset", "iu" }, { "GetTextAfterOffset", "iu" },
            { "GetStringAtOffset", "iu" }, { "GetCharacterAtOffset", "i" },
            { "GetAttributeValue", "is" }, { "GetAttributes", "i" }, { "GetAttributeRun", "ib" },
            { "GetDefaultAttributes", "" }, { "GetDefaultAttributeSet", "" },
            { "GetCharacterExtents", "iu" }, { "GetRangeExtents", "iiu" }, { "GetOffsetAtPoint", "iiu" },
            { "GetNSelections", "" }, { "GetSelection", "i" }, { "AddSelection", "ii" },
            { "RemoveSelection", "i" }, { "SetSelection", "iii" }
        };

        const auto it = text.find (member);
        return it != text.end() ? it->second : nullptr;
    }

    bool refuseArguments (const String& why)
    {
        // Returns false so that an answer can end with `return refuseArguments (...)`.
        // handleMessage() finds the text set and sends it as an invalid-arguments error instead of
        // "unknown method".
        argumentError = why;
        return false;
    }

    bool answerText (AccessibilityHandler& handler, const String& member, DBusMessage* call, DBusMessage* reply)
    {
        AtspiReader r (*dbus, call);
        AtspiWriter w (*dbus, reply);
        // Offsets in this interface count characters, as juce::String does, and not the bytes of
        // the UTF-8 that goes out.
        const auto text = textOf (handler);
        const auto length = text.length();
        auto* textInterface = handler.getTextInterface();
        // Kept within the text as it is now, so that the caret given to a client is never past the
        // end.
        const auto caret = textInterface != nullptr ? jlimit (0, length, textInterface->getTextInsertionOffset()) : 0;
        const auto selection = textInterface != nullptr ? textInterface->getSelection() : Range<int>();
        // The length itself is allowed: it is the place after the last character, where a caret
        // can stand.
        const auto isOffset = [length] (int offset) { return isPositiveAndNotGreaterThan (offset, length); };
        int start = 0, end = 0, index = 0;
        uint32 kind = 0;

        const auto writePiece = [&w] (const AtspiText::Piece& piece)
        {
            // The text comes with the range it covers, so a client knows from where to ask for the
            // next piece.
            w.string (piece.text).int32 (piece.start).int32 (piece.end);
        };

        if (member == "GetText" && r.int32 (start) && r.int32 (end))
        {
            // An end of -1, or one past the text, means "to the end". In "hello", (0, -1) gives it
            // all, (3, 99) gives "lo" and (4, 2) gives nothing, as the start is held at or below
            // the end.
            if (end < 0 || end > length)
                end = length;

            start = jlimit (0, end, start);
            w.string (text.substring (start, end));
            return true;
        }

        if ((member == "GetTextAtOffset" || member == "GetTextBeforeOffset" || member == "GetTextAfterOffset")
             && r.int32 (start) && r.uint32 (kind))
        {
            // The number comes from the client and is about to be cast to an enum, so it is
            // checked first. An unknown one is refused with a message.
            if (! AtspiText::isValidBoundary (kind))
                return refuseArguments ("no text boundary type " + String (kind) + " (0 to 6)");

            const auto type = (AtspiText::Boundary) kind;

            if (member == "GetTextAtOffset")            writePiece (AtspiText::at (text, start, type));
            else if (member == "GetTextBeforeOffset")   writePiece (AtspiText::before (text, start, type));
            else                                        writePiece (AtspiText::after (text, start, type));

            return true;
        }

        if (member == "GetStringAtOffset" && r.int32 (start) && r.uint32 (kind))
        {
            if (! AtspiText::isValidGranularity (kind))
                return refuseArguments ("no text granularity " + String (kind) + " (0 to 4)");

            writePiece (AtspiText::stringAt (text, start, (AtspiText::Granularity) kind));
            return true;
        }

        if (member == "GetCharacterAtOffset" && r.int32 (start))
        {
            // The character's code point, or 0 at the end of the text and outside it.
            w.int32 (isPositiveAndBelow (start, length) ? (int) text[start] : 0);
            return true;
        }

        if (member == "GetCaretOffset")
        {
            w.int32 (caret);
            return true;
        }

        if (member == "GetNSelections")
        {
            w.int32 (selection.isEmpty() ? 0 : 1);
            return true;
        }

        // One selection at most, as JUCE's text has
        if (member == "GetSelection" && r.int32 (index))
        {
            if (index != 0)
                return refuseArguments ("no selection " + String (index) + ": there is one at most");

            // With nothing selected, index 0 is still answered: both ends are the caret.
            w.int32 (selection.isEmpty() ? caret : selection.getStart()).int32 (selection.isEmpty() ? caret : selection.getEnd());
            return true;
        }

        const auto select = [&] (Range<int> range)
        {
            // False, and nothing changed, for an object that has only a text value or for an
            // offset outside the text. An empty range is allowed and places the caret, which
            // SetCaretOffset and RemoveSelection make use of.
            if (textInterface == nullptr || ! isOffset (range.getStart()) || ! isOffset (range.getEnd()))
                return false;

            textInterface->setSelection (range);
            return true;
        };

        if (member == "SetCaretOffset" && r.int32 (start))
        {
            w.boolean (select ({ start, start }));
            return true;
        }

        if (member == "AddSelection" && r.int32 (start) && r.int32 (end))
        {
            // Refused while something is selected, since a second selection cannot be kept. The
            // ends may come either way round: (7, 3) selects 3 to 7.
            w.boolean (selection.isEmpty() && start != end && select ({ jmin (start, end), jmax (start, end) }));
            return true;
        }

        if (member == "SetSelection" && r.int32 (index) && r.int32 (start) && r.int32 (end))
        {
            w.boolean (index == 0 && select ({ jmin (start, end), jmax (start, end) }));
            return true;
        }

        if (member == "RemoveSelection" && r.int32 (index))
        {
            // The selection collapses onto the caret, so the caret does not move.
            w.boolean (index == 0 && ! selection.isEmpty() && select ({ caret, caret }));
            return true;
        }

        if ((member == "GetCharacterExtents" && r.int32 (start) && r.uint32 (kind))
            || (member == "GetRangeExtents" && r.int32 (start) && r.int32 (end) && r.uint32 (kind)))
        {
            // One character is the range from `start` to the place after it. At the end of the
            // text that place is past the length, so the test below fails and the bounds stay
            // empty.
            if (member == "GetCharacterExtents")
                end = start + 1;

            Rectangle<int> bounds;

            if (textInterface != nullptr && isOffset (start) && isOffset (end) && start < end)
            {
                // A range can cover several lines, each with its own rectangle; the reply has room
                // for one, so it is the smallest that holds them all.
                bounds = textInterface->getTextBounds ({ start, end }).getBounds();

                // The shift of answerComponent() the other way round, from the screen to the
                // coordinates the client asked for.
                if (kind != 0)
                    bounds -= extentsOf (handler, 0).getPosition() - extentsOf (handler, kind).getPosition();
            }

            w.int32 (bounds.getX()).int32 (bounds.getY()).int32 (bounds.getWidth()).int32 (bounds.getHeight());
            return true;
        }

        if (member == "GetOffsetAtPoint" && r.int32 (start) && r.int32 (end) && r.uint32 (kind))
        {
            // `start` and `end` hold x and y here. The point is moved to the screen first, and -1
            // is the answer when it lies outside the object or there is no text interface.
            auto point = Point<int> (start, end) + extentsOf (handler, 0).getPosition() - extentsOf (handler, kind).getPosition();
            w.int32 (textInterface != nullptr && extentsOf (handler, 0).contains (point) ? textInterface->getOffsetAtPoint (point) : -1);
            return true;
        }

        if (member == "GetDefaultAttributes" || member == "GetDefaultAttributeSet")
        {
            w.open (DBUS_TYPE_ARRAY, "{ss}").close();
            return true;
        }

        if (member == "GetAttributeRun" || member == "GetAttributes")
        {
            // No attributes are told, so the text is a single run from 0 to its length, and a
            // client that goes from run to run is done after one.
            w.open (DBUS_TYPE_ARRAY, "{ss}").close().int32 (0).int32 (length);
            return true;
        }

        if (member == "GetAttributeValue")
        {
            w.string ({}).int32 (0).int32 (length).boolean (false);
            return true;
        }

        return false;
    }

    //==============================================================================
    struct CellPlace { int row = -1, column = -1, rowSpan = 1, columnSpan = 1; };

    static CellPlace cellPlace (const AccessibilityHandler& cell)
    {
        // Row and column stay -1 and the spans 1 when the cell belongs to no table, or when the
        // table cannot say where it is. `begin` is the first row or column, `num` how many are
        // covered.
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

        // Goes over the whole grid and skips places without a handler. A cell covering columns 0
        // and 1 of row 2 is met twice, at (2, 0) and (2, 1), but its own place is (2, 0), so only
        // that meeting counts.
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
        // Null when the table has no header or the column is outside it; callers then write an
        // empty name or the null reference.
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
        // Not null, since answer() lets a Table call through only where interfacesOf() lists the
        // interface.
        auto& table = *handler.getTableInterface();
        AtspiReader r (*dbus, call);
        AtspiWriter w (*dbus, reply);
        // At least 1, so that the divisions below also work for a table without columns.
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
            // With 4 columns, row 2 and column 1 give 9; going back, 9 / 4 is row 2 and 9 % 4 is
            // column 1. A place without a cell has no index and gives -1.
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
            // For a place without a cell the default is used, which says a span of 1.
            const auto place = cell != nullptr ? cellPlace (*cell) : CellPlace();
            w.int32 (member == "GetRowExtentAt" ? place.rowSpan : place.columnSpan);
            return true;
        }

        if (member == "GetRowHeader" && r.int32 (row))         { w.reference (referenceTo (table.getRowHandler (row))); return true; }
        if (member == "GetColumnHeader" && r.int32 (column))   { w.reference (referenceTo (columnHeader (table, column))); return true; }

        if (member == "GetSelectedRows" || member == "GetSelectedColumns")
        {
            // Selection is told by cell only, so no row or column is listed as selected, in line
            // with the answers to IsRowSelected and NSelectedRows.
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
            // A negative index is stopped here, as its division and remainder would not be a place
            // in the table.
            const auto* cell = index >= 0 ? table.getCellHandler (index / columns, index % columns) : nullptr;
            const auto place = cell != nullptr ? cellPlace (*cell) : CellPlace();
            // In order: whether there is a cell, its row, column, row span and column span, and
            // whether it is selected. The place is the cell's own, so an index in the middle of a
            // spanning cell reports where that cell begins.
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
            // The first value says whether the place is known: the row is -1 for a cell whose
            // table could not tell it.
            w.boolean (place.row >= 0).int32 (place.row).int32 (place.column).int32 (place.rowSpan).int32 (place.columnSpan);
            return true;
        }

        if (member == "GetColumnHeaderCells" || member == "GetRowHeaderCells")
        {
            w.open (DBUS_TYPE_ARRAY, "(so)");

            if (tableInterface != nullptr)
            {
                // A cell has one header of each kind at most, so the array holds one reference or
                // none. columnHeader() checks the column itself, so an unknown place of -1 finds
                // no header.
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
        // The index means two things below. GetSelectedChild counts among the selected cells, the
        // other methods among all cells. If only the cell at row 2, column 1 of 4 columns is
        // selected, it is 0 for the first and 9 for the others.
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
                // Pressing the cell stands for selecting it. The true that follows says that the
                // press was made, not what the table did with it.
                cell->getActions().invoke (AccessibilityActionType::press);
                w.boolean (true);
            }
            else
            {
                // DeselectChild ends here, and so does SelectChild for a cell that is missing or
                // has no press action.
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
    // Null until takeConnection(), and kept after disconnect().
    std::shared_ptr<AtspiDBusFunctions> dbus;
    // Null means "not connected", before the bus is found and after it is lost. Owned by the
    // bridge and closed in disconnect().
    DBusConnection* connection = nullptr;
    int connectionFd = -1;
    // This connection's name on the bus, which goes into each reference to an object of this
    // program.
    String uniqueName;
    // Where the registry placed the application; empty when it gave no answer.
    AtspiReference desktop;
    int applicationId = 0;
    // The top-level handler last told as activated, by id, so that a deleted window is simply not
    // found; 0 before the first.
    uint32 activeWindow = 0;
    String lastAnnouncement;
    String argumentError;       // set by an answer that refuses its arguments
    // For each table's id, the cells last told as selected, against which the next change is
    // compared.
    std::map<uint32, std::set<uint32>> lastSelected;
    // By the text object's id, like toldTexts: what clients know already. focusChanged() sets
    // both, and remove() drops them with the object.
    std::map<uint32, int> toldCarets;
    std::map<uint32, String> toldTexts;
    std::map<uint32, std::vector<uint32>> toldChildren;     // by parent; the application is 0
    bool childrenCheckPending = false;
    // A key call that outlived its wait. The reference is held here until the answer comes or the
    // connection ends, and no other key is waited for meanwhile.
    DBusPendingCall* unansweredKey = nullptr;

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
        // getInstance() makes the bridge at the first handler, and with it the search for the bus.
        // Handles are entered whether or not a bus is found, so the objects are already known when
        // the connection arrives.
        if (auto* bridge = AtspiBridge::getInstance())
            bridge->add (handle);
    }

    ~AccessibilityNativeImpl()
    {
        // Without creating: a handler that outlives the bridge at shutdown must not start a new
        // one, and its thread, just to be removed from it.
        if (auto* bridge = AtspiBridge::getInstanceWithoutCreating())
            bridge->remove (handle);
    }

    // The bridge keeps the address of this member in its map, so the object must stay where it is,
    // and its destructor has to take the entry out.
    AccessibilityNativeHandle handle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccessibilityNativeImpl)
};

AccessibilityNativeHandle* AccessibilityHandler::getNativeImplementation() const
{
    // May be null; idOf() and referenceTo() allow for that and answer with 0 and the null
    // reference.
    return nativeImpl != nullptr ? &nativeImpl->handle : nullptr;
}

static AtspiBridge* getConnectedAtspiBridge()
{
    // JUCE's notifications all go through here, so without a bus they end at once, and they do not
    // bring the bridge into being.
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

    // Only posted, so the comparison normally runs after this event is out. focusChanged() makes
    // it itself beforehand, because a focus must not land on an object the client has not heard
    // of.
    bridge->scheduleChildrenCheck();

    switch (eventType)
    {
        case InternalAccessibilityEvent::focusChanged:
            // JUCE has one event for both directions; whether the handler has the focus now tells
            // which it was.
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
        // nothing of itself; the children check above sees what changed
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

    // Here too the check is only queued, so it sees the components as they are once the current
    // change is complete.
    bridge->scheduleChildrenCheck();

    switch (eventType)
    {
        case AccessibilityEvent::titleChanged:          bridge->nameChanged (*this); break;
        case AccessibilityEvent::valueChanged:          bridge->valueChanged (*this); break;
        // JUCE reports a moved caret as a change of selection; caretMoved() sorts out the reports
        // in which it did not move.
        case AccessibilityEvent::textSelectionChanged:  bridge->caretMoved (*this); break;
        // Named after rows, but selectionChanged() looks at the cells of the table and tells each
        // one's state.
        case AccessibilityEvent::rowSelectionChanged:   bridge->selectionChanged (*this); break;
        case AccessibilityEvent::textChanged:           bridge->textChanged (*this); break;
        // The children check queued above already covers this.
        case AccessibilityEvent::structureChanged:      break;
    }
}

void AccessibilityHandler::postAnnouncement (const String& announcementString, AnnouncementPriority priority)
{
    // High priority is sent as assertive (2), and the priorities below it as polite (1).
    if (auto* bridge = getConnectedAtspiBridge())
        bridge->announce (announcementString, priority == AnnouncementPriority::high);
}

} // namespace juce
