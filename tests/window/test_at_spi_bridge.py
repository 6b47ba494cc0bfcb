"""What the AT-SPI bridge (juce/native/juce_linux_Accessibility.cpp) gives a
screen reader beyond the tree: keys through the registry's device event
controller, the finder's entry read as text, and the events that tell of
focus, caret, typing and components that come and go. Read with pyatspi on
an accessibility bus of the test's own, as test_screen_reader does."""

import threading
import time
import unittest

from test_screen_reader import AccessibilityBus, ScreenReaderSession
from tintora_session import Tintora, put_on_clipboard, run, wait_for

ROLE_ENTRY = 79


def setUpModule():
    # libatspi binds to the bus it meets first, so the classes share one
    ScreenReaderSession.setUpClass.__func__(BridgeSession)


def tearDownModule():
    ScreenReaderSession.tearDownClass.__func__(BridgeSession)


class BridgeSession(ScreenReaderSession):
    @classmethod
    def setUpClass(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        pass

    def listen(self, *kinds):
        """Records (type, source, detail1, detail2, any_data) of each event"""
        def record(event):
            self.events.append((event.type, event.source, event.detail1, event.detail2, event.any_data))
        for kind in kinds:
            self.pyatspi.Registry.registerEventListener(record, kind)
            self.addCleanup(self.pyatspi.Registry.deregisterEventListener, record, kind)

    def entry(self, frame):
        """The finder's entry, opened from the keyboard"""
        self.key("ctrl+f")
        entry = wait_for(lambda: self.child(self.fresh(frame), self.pyatspi.ROLE_ENTRY), timeout=10)
        self.assertIsNotNone(entry, "Ctrl+F shows no entry")
        return entry

    def type_text(self, text):
        run("xdotool", "type", "--delay", "30", text)

    def text_of(self, entry, wanted):
        """The entry's Text interface once the entry holds `wanted`"""
        text = entry.queryText()
        self.assertTrue(wait_for(lambda: text.getText(0, -1) == wanted, timeout=10),
                        f"the entry holds {text.getText(0, -1)!r}, not {wanted!r}")
        return text


class TextTests(BridgeSession, unittest.TestCase):
    """The entry's text as Orca 43 and pyatspi ask for it"""

    TYPED = "dodger blue. sky blue"

    def test_text_by_boundaries_granularities_characters_caret_and_selections(self):
        pyatspi = self.pyatspi
        entry = self.entry(self.frame())
        self.type_text(self.TYPED)
        text = self.text_of(entry, self.TYPED)
        self.assertEqual(text.characterCount, len(self.TYPED))
        self.assertEqual(text.getText(0, -1), self.TYPED)
        self.assertEqual(text.getText(7, 11), "blue")
        self.assertEqual([text.getCharacterAtOffset(i) for i in (0, 6, 11, len(self.TYPED))],
                         [ord("d"), ord(" "), ord("."), 0])

        # (what, offset, boundary) -> (text, start, end); an offset outside
        # the text reads as nothing at its nearest end
        char, ws, we = pyatspi.TEXT_BOUNDARY_CHAR, pyatspi.TEXT_BOUNDARY_WORD_START, pyatspi.TEXT_BOUNDARY_WORD_END
        ss, se = pyatspi.TEXT_BOUNDARY_SENTENCE_START, pyatspi.TEXT_BOUNDARY_SENTENCE_END
        ls, le = pyatspi.TEXT_BOUNDARY_LINE_START, pyatspi.TEXT_BOUNDARY_LINE_END
        end = len(self.TYPED)
        cases = [
            ("at", 0, char, ("d", 0, 1)), ("at", end, char, ("", end, end)),
            ("before", 1, char, ("d", 0, 1)), ("after", 0, char, ("o", 1, 2)),
            ("at", 2, ws, ("dodger ", 0, 7)), ("at", 8, ws, ("blue. ", 7, 13)), ("at", end, ws, ("blue", 17, 21)),
            ("before", 8, ws, ("dodger ", 0, 7)), ("after", 2, ws, ("blue. ", 7, 13)),
            ("before", 2, ws, ("", 0, 0)), ("after", 18, ws, ("", end, end)),
            ("at", 2, we, ("dodger", 0, 6)), ("at", 8, we, (" blue", 6, 11)), ("after", 2, we, (" blue", 6, 11)),
            ("at", 3, ss, ("dodger blue. ", 0, 13)), ("at", 15, ss, ("sky blue", 13, 21)),
            ("before", 15, ss, ("dodger blue. ", 0, 13)), ("after", 3, ss, ("sky blue", 13, 21)),
            ("at", 3, se, ("dodger blue.", 0, 12)), ("at", 15, se, (" sky blue", 12, 21)),
            ("at", 5, ls, (self.TYPED, 0, end)), ("at", end, ls, (self.TYPED, 0, end)), ("at", 5, le, (self.TYPED, 0, end)),
            ("before", 5, ls, ("", 0, 0)), ("after", 5, le, ("", end, end)),
            ("at", 500, ws, ("", end, end)), ("at", -4, ws, ("", 0, 0)), ("before", end + 1, char, ("", end, end)),
        ]
        ask = {"at": text.getTextAtOffset, "before": text.getTextBeforeOffset, "after": text.getTextAfterOffset}
        for what, offset, boundary, expected in cases:
            with self.subTest(what=what, offset=offset, boundary=boundary):
                self.assertEqual(tuple(ask[what](offset, boundary)), expected)

        # granularities (GetStringAtOffset): words and sentences without the
        # spaces around them
        from gi.repository import Atspi
        for offset, granularity, expected in [(2, Atspi.TextGranularity.CHAR, ("d", 2, 3)),
                                              (2, Atspi.TextGranularity.WORD, ("dodger", 0, 6)),
                                              (15, Atspi.TextGranularity.SENTENCE, ("sky blue", 13, 21)),
                                              (4, Atspi.TextGranularity.LINE, (self.TYPED, 0, end))]:
            with self.subTest(offset=offset, granularity=granularity):
                self.assertEqual(tuple(text.getStringAtOffset(offset, granularity)), expected)

        # the caret, where typing left it and where it is put
        self.assertEqual(text.caretOffset, end)
        self.assertTrue(text.setCaretOffset(3))
        self.assertTrue(wait_for(lambda: text.caretOffset == 3, timeout=5))
        self.assertFalse(text.setCaretOffset(end + 1))

        # one selection at most: added, moved, taken away
        self.assertEqual(text.getNSelections(), 0)
        self.assertTrue(text.addSelection(0, 6))
        self.assertEqual((text.getNSelections(), tuple(text.getSelection(0))), (1, (0, 6)))
        self.assertFalse(text.addSelection(7, 11), "a second selection was added")
        self.assertTrue(text.setSelection(0, 11, 7))
        self.assertEqual(tuple(text.getSelection(0)), (7, 11))
        self.assertFalse(text.setSelection(0, 3, end + 5))
        self.assertTrue(text.removeSelection(0))
        self.assertEqual(text.getNSelections(), 0)
        self.assertFalse(text.removeSelection(0))

    def test_nonsense_to_the_text_interface_is_refused_clearly_and_the_program_goes_on(self):
        import dbus
        frame = self.frame()
        entry = self.entry(frame)
        self.text_of(entry, "")
        bus = dbus.bus.BusConnection(self.bus.address())
        self.addCleanup(bus.close)
        name, path = self.entry_on_bus(bus)

        def call(member, signature, args):
            return bus.call_blocking(name, path, "org.a11y.atspi.Text", member, signature, args, timeout=5)

        # wrong types, missing arguments, no such boundary or selection: an
        # error that names the method or what is wrong, at once
        for member, signature, args, says in [
                ("GetTextAtOffset", "s", ["three"], "GetTextAtOffset takes (iu)"),
                ("GetTextBeforeOffset", "i", [1], "takes (iu)"),
                ("GetTextAfterOffset", "iu", [0, 99], "boundary type 99"),
                ("GetStringAtOffset", "iu", [0, 77], "granularity 77"),
                ("GetSelection", "i", [3], "no selection 3"),
                ("SetSelection", "ss", ["a", "b"], "SetSelection takes (iii)"),
                ("GetCharacterAtOffset", "d", [1.5], "takes (i)"),
                ("SetCaretOffset", "", [], "takes (i)")]:
            with self.subTest(member=member, signature=signature):
                with self.assertRaises(dbus.exceptions.DBusException) as raised:
                    call(member, signature, args)
                self.assertEqual(raised.exception.get_dbus_name(), "org.freedesktop.DBus.Error.InvalidArgs")
                self.assertIn(says, raised.exception.get_dbus_message())

        # offsets outside the text: read as its nearest end, or refused
        self.type_text("abc")
        self.text_of(entry, "abc")
        for member, signature, args, expected in [
                ("GetTextAtOffset", "iu", [-(1 << 31), 0], ("", 0, 0)),
                ("GetTextAtOffset", "iu", [(1 << 31) - 1, 0], ("", 3, 3)),
                ("GetTextBeforeOffset", "iu", [1 << 20, 1], ("", 3, 3)),
                ("GetText", "ii", [5, 2], "",),
                ("GetCharacterAtOffset", "i", [-1], 0),
                ("SetCaretOffset", "i", [-1], False),
                ("SetSelection", "iii", [0, -3, 999], False),
                ("AddSelection", "ii", [2, 1 << 30], False),
                ("RemoveSelection", "i", [-7], False)]:
            with self.subTest(member=member, args=args):
                answer = call(member, signature, args)
                answer = tuple(answer) if isinstance(answer, tuple) else answer
                self.assertEqual(answer, expected)

        self.assertEqual(call("GetText", "ii", [0, -1]), "abc")
        self.assertIsNone(self.app.process.poll(), "the program ended")

    def entry_on_bus(self, bus):
        """The program's bus name and its entry's object path, walked to as a
        client without pyatspi would"""
        def ask(name, path, member):
            return bus.call_blocking(name, path, "org.a11y.atspi.Accessible", member, "", [], timeout=5)

        for name, _ in ask("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", "GetChildren"):
            pid = bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetConnectionUnixProcessID", "s", [name], timeout=5)
            if pid == self.app.process.pid:
                _, frame = ask(name, "/org/a11y/atspi/accessible/root", "GetChildren")[0]
                for _, path in ask(name, frame, "GetChildren"):
                    if ask(name, path, "GetRole") == ROLE_ENTRY:
                        return str(name), str(path)
        self.fail("the entry was not found on the bus")


class EventTests(BridgeSession, unittest.TestCase):
    """The events a screen reader follows the window by"""

    def test_entry_comes_focused_before_its_caret_echoes_typing_and_deleting_and_goes(self):
        pyatspi = self.pyatspi
        frame = self.frame()
        list(self.fresh(frame))        # a client that has read the children hears of their changes
        self.listen("object:state-changed:focused", "object:text-caret-moved", "object:text-changed",
                    "object:children-changed")
        entry = self.entry(frame)
        is_entry = lambda e: e[1] == entry

        came = self.wait_for_event(lambda e: e[0] == "object:children-changed:add" and e[4] == entry)
        self.assertIsNotNone(came, f"no children-changed:add for the entry: {self.events}")
        focused = self.wait_for_event(lambda e: e[0] == "object:state-changed:focused" and e[2] == 1 and is_entry(e))
        self.assertIsNotNone(focused, f"no focus event for the entry: {self.events}")
        entry_events = [e for e in self.events if is_entry(e)]
        self.assertEqual(entry_events[0][0], "object:state-changed:focused", f"the entry's first event: {entry_events}")
        self.assertLess(self.events.index(came), self.events.index(focused))

        # typing: an insert of each character where it goes, and the caret after it, once
        self.type_text("ab")
        inserts = lambda: [(e[2], e[3], str(e[4])) for e in self.events if e[0] == "object:text-changed:insert" and is_entry(e)]
        self.assertTrue(wait_for(lambda: self.pump(0.1) or len(inserts()) >= 2, timeout=10), f"{self.events}")
        self.assertEqual(inserts(), [(0, 1, "a"), (1, 1, "b")])

        self.key("BackSpace")
        deleted = self.wait_for_event(lambda e: e[0] == "object:text-changed:delete" and is_entry(e))
        self.assertIsNotNone(deleted, f"no delete event: {self.events}")
        self.assertEqual((deleted[2], deleted[3], str(deleted[4])), (1, 1, "b"))
        self.assertIsNotNone(self.wait_for_event(lambda e: e[0] == "object:text-caret-moved" and is_entry(e) and e[2] == 1))

        # caret events: the focused entry's only, each a move
        carets = [(e[1], e[2]) for e in self.events if e[0] == "object:text-caret-moved"]
        self.assertTrue(all(source == entry for source, _ in carets), carets)
        self.assertEqual([offset for _, offset in carets], [1, 2, 1])

        # Escape closes the entry: it leaves the window's children
        self.key("Escape")
        went = self.wait_for_event(lambda e: e[0] == "object:children-changed:remove" and e[4] == entry)
        self.assertIsNotNone(went, f"no children-changed:remove for the entry: {self.events}")
        self.assertNotIn(entry, list(self.fresh(frame)))

    def test_the_answer_strip_comes_with_children_changed(self):
        frame = self.frame()
        list(self.fresh(frame))
        self.listen("object:children-changed")
        put_on_clipboard("#1e90ff")
        self.key("ctrl+v")
        came = self.wait_for_event(lambda e: e[0] == "object:children-changed:add" and e[1] == frame
                                   and e[4] is not None and e[4].getRole() == self.pyatspi.ROLE_STATIC)
        self.assertIsNotNone(came, f"no children-changed:add for the strip: {self.events}")
        self.assertIn("dodgerblue", came[4].name)
        self.assertEqual(self.fresh(frame)[came[2]], came[4])


class KeyTests(BridgeSession, unittest.TestCase):
    """Keys go to the registry's device event controller before the program
    acts on them; a key a listener takes never reaches the program"""

    def keystroke_listener(self, consume):
        """Registers a listener for every unmodified key; `consume(event)`
        says whether it takes the key. Returns what it heard."""
        heard = []

        def listener(event):
            taken = bool(consume(event))
            heard.append((event.type, event.id, event.hw_code, event.event_string, event.is_text, taken))
            return taken

        kinds = (self.pyatspi.KEY_PRESSED_EVENT, self.pyatspi.KEY_RELEASED_EVENT)
        self.pyatspi.Registry.registerKeystrokeListener(listener, mask=0, kind=kinds, synchronous=True, preemptive=True)
        self.addCleanup(self.pyatspi.Registry.deregisterKeystrokeListener, listener, mask=0, kind=kinds)
        return heard

    def key(self, *keys):
        """Presses keys while this process answers the registry: the program
        waits for the listener's answer only a short while, and a listener
        that answers late cannot take a key"""
        run("xdotool", "windowactivate", "--sync", str(self.app.window), check=False)
        pressing = threading.Thread(target=run, args=("xdotool", "key", "--clearmodifiers", *keys))
        pressing.start()
        while pressing.is_alive():
            self.pump(0.02)
        pressing.join()

    def heard_within(self, heard, count, timeout=10):
        end = time.monotonic() + timeout
        while len(heard) < count and time.monotonic() < end:
            self.pump(0.05)
        return heard

    def test_the_screen_reader_hears_each_key_pressed_and_released_with_its_name(self):
        self.application()
        heard = self.keystroke_listener(lambda event: False)
        self.key("Tab")
        self.key("a")
        self.heard_within(heard, 4)
        pressed, released = self.pyatspi.KEY_PRESSED_EVENT, self.pyatspi.KEY_RELEASED_EVENT
        # (type, keysym, name, is text) of each; the key's code the same for its press and release
        self.assertEqual([(int(t), i, s, bool(x)) for t, i, _, s, x, _ in heard[:4]],
                         [(int(pressed), 0xff09, "Tab", False), (int(released), 0xff09, "Tab", False),
                          (int(pressed), ord("a"), "a", True), (int(released), ord("a"), "a", True)])
        self.assertEqual(heard[0][2], heard[1][2])
        self.assertEqual(heard[2][2], heard[3][2])
        self.assertNotEqual(heard[0][2], heard[2][2])
        self.assertGreater(heard[0][2], 0)

    def test_a_key_the_screen_reader_takes_never_reaches_the_program(self):
        frame = self.frame()
        table = self.child(frame, self.pyatspi.ROLE_TABLE)
        a1 = table.queryTable().getAccessibleAt(0, 0).name
        link = self.child(frame, self.pyatspi.ROLE_LINK).name
        self.listen("object:state-changed:focused")
        taking = [True]
        heard = self.keystroke_listener(lambda event: taking[0] and event.event_string == "Tab")

        # the first Tab is taken: the focus stays on the drop-down; the
        # second is not, and takes it to the chart, not past it to the link
        self.key("Tab")
        self.heard_within(heard, 2)
        self.assertEqual([h[5] for h in heard[:2]], [True, True], heard)
        taking[0] = False
        self.key("Tab")
        focused = lambda name: lambda e: e[0] == "object:state-changed:focused" and e[2] == 1 and e[1].name == name
        self.assertIsNotNone(self.wait_for_event(focused(a1)), f"the untaken Tab did not reach the chart: {self.events}")
        self.assertFalse([e for e in self.events if focused(link)(e)], "the taken Tab reached the program")
        self.assertEqual([h[5] for h in heard[2:4]], [False, False], heard)


    def test_a_listener_that_answers_late_holds_no_key(self):
        # The listener would take Tab, but answers only once the program has
        # acted on it: the program waits a short while, not for the answer;
        # and the keys after it go on while that answer is still to come
        pyatspi = self.pyatspi
        grid = self.child(self.frame(), pyatspi.ROLE_TABLE).queryTable()
        a1, a2 = grid.getAccessibleAt(0, 0), grid.getAccessibleAt(0, 1)
        self.listen("object:state-changed:focused")
        acted = []

        def answer_late(event):
            if event.event_string == "Tab" and not acted:
                acted.append(bool(wait_for(lambda: self.fresh(a1).getState().contains(pyatspi.STATE_FOCUSED),
                                           timeout=20)))
                return True
            return False

        heard = self.keystroke_listener(answer_late)
        self.key("Tab")
        self.heard_within(acted, 1, timeout=30)
        self.assertEqual(acted, [True], "the program waited for the listener's answer")
        self.key("Right")
        focused = lambda e: e[0] == "object:state-changed:focused" and e[2] == 1 and e[1].name == a2.name
        self.assertIsNotNone(self.wait_for_event(focused), f"Right after it did not reach the chart: {heard}")


class NoRegistryKeyTests(unittest.TestCase):
    """Keys work as ever where the bus has no registry to tell them to"""

    def test_keys_reach_the_program_when_the_registry_is_gone(self):
        from test_screen_reader import kill_tree
        from tintora_session import clipboard_text
        with AccessibilityBus() as a11y, Tintora(env=a11y.env) as app:
            import dbus
            bus = dbus.bus.BusConnection(a11y.address())
            registered = lambda: bus.name_has_owner("org.a11y.atspi.Registry") and any(
                bus.call_blocking("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                  "org.a11y.atspi.Accessible", "GetChildren", "", [], timeout=5))
            self.assertTrue(wait_for(registered, timeout=20), "Tintora did not register")
            registry = bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                         "GetConnectionUnixProcessID", "s", ["org.a11y.atspi.Registry"], timeout=5)
            bus.close()
            kill_tree(int(registry))

            # a paste finds dodgerblue, and Ctrl+C copies it: both keys reached the program
            put_on_clipboard("#1e90ff")
            run("xdotool", "windowactivate", "--sync", str(app.window), check=False)
            run("xdotool", "key", "--clearmodifiers", "ctrl+v")
            copied = lambda: run("xdotool", "key", "--clearmodifiers", "ctrl+c") is not None and wait_for(
                lambda: clipboard_text() == "juce::Colours::dodgerblue", timeout=2)
            self.assertTrue(wait_for(copied, timeout=20), f"Ctrl+V, Ctrl+C gave {clipboard_text()!r}")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
