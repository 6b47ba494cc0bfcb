"""Tintora as a screen reader meets it: through AT-SPI, read with pyatspi
(the library Orca reads with), on an accessibility bus of the test's own.

The test starts a session bus (dbus-daemon) and at-spi2-core's bus launcher
and registry on it, then the real program; what pyatspi finds there is held
to the chart's layout, to the window's picture and to the keys pressed.
"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from tintora_session import (LINK, Tintora, centre, combo_text_area, difference, put_on_clipboard,
                             render_reference, run, save, swatch_lines, swatches, wait_for)

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class AccessibilityBus:
    """A session bus with the accessibility bus launcher on it; `env` is what a
    program started on it needs. XDG_RUNTIME_DIR is a folder of its own, so
    nothing of a desktop's own accessibility bus is met."""

    def __enter__(self):
        self.folder = tempfile.TemporaryDirectory()
        os.chmod(self.folder.name, 0o700)
        self.processes = []
        daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(daemon)
        self.env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=daemon.stdout.readline().strip(),
                        XDG_RUNTIME_DIR=self.folder.name)
        self.env.pop("AT_SPI_BUS_ADDRESS", None)
        self.env.pop("NO_AT_BRIDGE", None)
        self.processes.append(subprocess.Popen([LAUNCHER, "--launch-immediately"], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        # up once the launcher answers with the accessibility bus's address
        wait_for(lambda: self.address(), timeout=20)
        return self

    def address(self):
        out = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                              "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                             env=self.env, capture_output=True, text=True)
        return out.stdout.strip() if out.returncode == 0 else ""

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            process.kill()
            process.wait()
            if process.stdout:
                process.stdout.close()
        self.folder.cleanup()


class ScreenReaderSession:
    """What a test class that reads the program with pyatspi shares: one bus
    for the class; pyatspi is loaded once it is there (libatspi finds the bus
    when it starts) and the program is started for each test."""

    @classmethod
    def setUpClass(cls):
        if not (shutil.which("dbus-daemon") and os.path.exists(LAUNCHER)):
            raise unittest.SkipTest("at-spi2-core is not installed (scripts/setup installs it)")
        cls.bus = AccessibilityBus().__enter__()
        cls.saved_environment = {name: os.environ.get(name) for name in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.bus.env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["XDG_RUNTIME_DIR"] = cls.bus.env["XDG_RUNTIME_DIR"]
        import pyatspi
        from gi.repository import GLib
        cls.pyatspi, cls.GLib = pyatspi, GLib

    @classmethod
    def tearDownClass(cls):
        cls.bus.__exit__(None, None, None)
        for name, value in cls.saved_environment.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value

    def setUp(self):
        self.app = Tintora(env=self.bus.env)
        self.addCleanup(self.app.kill)
        self.events = []

    # -- reading ---------------------------------------------------------
    def application(self):
        """Tintora's application object on the desktop, once it is there."""
        def find():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for app in desktop:
                if app is not None and app.name == "Tintora" and app.get_process_id() == self.app.process.pid:
                    return app
            return None
        app = wait_for(find, timeout=20)
        self.assertIsNotNone(app, "Tintora did not register on the accessibility bus")
        return app

    def frame(self):
        app = self.application()
        self.assertEqual(app.childCount, 1)
        return app[0]

    def child(self, frame, role):
        return next((c for c in frame if c.getRole() == role), None)

    def table(self):
        return self.child(self.frame(), self.pyatspi.ROLE_TABLE)

    def fresh(self, accessible):
        """What the object says now, not what libatspi remembered"""
        accessible.clearCache()
        return accessible

    def pump(self, seconds):
        """Lets libatspi deliver events for a while"""
        end = time.monotonic() + seconds
        context = self.GLib.MainContext.default()
        while time.monotonic() < end:
            if not context.iteration(False):
                time.sleep(0.02)

    def listen(self, *kinds):
        def record(event):
            self.events.append((event.type, event.source, event.detail1, event.any_data))
        for kind in kinds:
            self.pyatspi.Registry.registerEventListener(record, kind)
            self.addCleanup(self.pyatspi.Registry.deregisterEventListener, record, kind)

    def wait_for_event(self, predicate, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump(0.1)
            found = [e for e in self.events if predicate(e)]
            if found:
                return found[-1]
        return None

    def key(self, *keys):
        run("xdotool", "windowactivate", "--sync", str(self.app.window), check=False)
        run("xdotool", "key", "--clearmodifiers", *keys)


class ScreenReaderTests(ScreenReaderSession, unittest.TestCase):
    def test_walks_frame_drop_down_table_of_named_cells_link_and_strip(self):
        pyatspi = self.pyatspi
        app = self.application()
        self.assertEqual(app.getRole(), pyatspi.ROLE_APPLICATION)
        frame = self.frame()
        self.assertEqual((frame.getRole(), frame.name), (pyatspi.ROLE_FRAME, "Tintora"))
        self.assertEqual([c.getRole() for c in frame],
                         [pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TABLE, pyatspi.ROLE_LINK])
        combo, table, link = frame[0], frame[1], frame[2]
        self.assertEqual(combo.name, "JUCE colour")
        self.assertEqual(link.name, "KESTRAVO")
        self.assertIn("click", [link.queryAction().getName(i) for i in range(link.queryAction().nActions)])
        self.assertEqual(table.name, "Colour chart")

        # the link's extents are where the window shows it
        x, y, _, _ = self.app.geometry()
        extents = link.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertEqual((extents.x - x, extents.y - y, extents.width, extents.height), LINK)

        grid = table.queryTable()
        self.assertEqual((grid.nRows, grid.nColumns), (9, 17))
        self.assertEqual(grid.getAccessibleAt(2, 9).name, "C10, dodgerblue, red 30, green 144, blue 255")
        self.assertEqual([grid.getColumnHeader(c).name for c in range(17)], [str(c) for c in range(1, 18)])
        self.assertEqual([grid.getRowHeader(r).name for r in range(9)], [f"Row {r}" for r in "ABCDEFGHI"])

        # every swatch of the layout a cell, named as its entry, where it is drawn
        named = 0
        for _, row, column, sx, sy, sw, sh, name in swatch_lines():
            r, c = ord(row) - ord("A"), int(column) - 1
            cell = grid.getAccessibleAt(r, c)
            self.assertIsNotNone(cell, f"{row} {column}")
            self.assertEqual(cell.getRole(), pyatspi.ROLE_TABLE_CELL)
            self.assertTrue(cell.name.startswith(f"{row}{column}, {name}, "), cell.name)
            e = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            self.assertEqual((e.x - x, e.y - y, e.width, e.height), (int(sx), int(sy), int(sw), int(sh)), cell.name)
            self.assertEqual(tuple(cell.queryTableCell().position)[-2:], (r, c))
            named += 1
        self.assertEqual(named, len(swatches()))
        self.assertIsNone(grid.getAccessibleAt(8, 7))   # row I ends at 7

        # the strip comes with the first answer, the answer its name
        put_on_clipboard("#1e90ff")
        self.key("ctrl+v")
        strip = wait_for(lambda: self.child(self.fresh(frame), pyatspi.ROLE_STATIC), timeout=10)
        self.assertIsNotNone(strip, "no strip after a paste")
        self.assertIn("dodgerblue", strip.name)

    def test_a_click_selects_the_cell_and_a_cell_press_selects_the_swatch(self):
        pyatspi = self.pyatspi
        grid = self.table().queryTable()

        # a click on C 10: the cell says it is selected, the table's selection holds it
        self.app.click(*centre(swatches()[("C", 10)][1]))
        cell = self.fresh(grid.getAccessibleAt(2, 9))
        self.assertTrue(wait_for(lambda: self.fresh(cell).getState().contains(pyatspi.STATE_SELECTED), timeout=5))
        selection = self.table().querySelection()
        self.assertEqual(selection.nSelectedChildren, 1)
        self.assertEqual(selection.getSelectedChild(0).name, cell.name)
        self.assertTrue(grid.isSelected(2, 9))

        # the press on I 7 selects it: the drop-down shows its entry, as
        # painted for that entry off-screen
        target = grid.getAccessibleAt(8, 6)
        action = target.queryAction()
        self.assertEqual(action.getName(0), "click")
        self.assertTrue(action.doAction(0))
        entry = swatches()[("I", 7)][0]
        expected = combo_text_area(render_reference(entry))
        shown = wait_for(lambda: difference(combo_text_area(self.app.content_shot()), expected, 2) == 0, timeout=5)
        if not shown:
            save(self.app.content_shot(), "screen_reader_press.png")
        self.assertTrue(shown, "the drop-down does not show I 7's entry after the press")
        self.assertTrue(self.fresh(target).getState().contains(pyatspi.STATE_SELECTED))
        self.assertFalse(self.fresh(cell).getState().contains(pyatspi.STATE_SELECTED))

    def test_the_keyboard_in_the_chart_moves_the_screen_readers_focus(self):
        pyatspi = self.pyatspi
        self.listen("object:state-changed:focused")
        grid = self.table().queryTable()
        focused = lambda name: lambda e: e[0] == "object:state-changed:focused" and e[2] == 1 and e[1].name == name

        # the drop-down has the keys at first; Tab takes them to the chart, on A 1
        self.key("Tab")
        a1 = grid.getAccessibleAt(0, 0).name
        self.assertIsNotNone(self.wait_for_event(focused(a1)), f"no focus event for {a1}: {self.events}")

        # Right, Down: the focus follows, cell by cell
        self.key("Right")
        self.assertIsNotNone(self.wait_for_event(focused(grid.getAccessibleAt(0, 1).name)))
        self.key("Down")
        b2 = grid.getAccessibleAt(1, 1)
        self.assertIsNotNone(self.wait_for_event(focused(b2.name)))
        self.assertTrue(self.fresh(b2).getState().contains(pyatspi.STATE_FOCUSED))

        # Enter selects it, as a click does
        self.key("Return")
        self.assertTrue(wait_for(lambda: self.fresh(b2).getState().contains(pyatspi.STATE_SELECTED), timeout=5))

    def test_an_answer_is_announced_and_named_in_the_strip(self):
        pyatspi = self.pyatspi
        self.listen("object:announcement", "object:state-changed:showing")
        self.application()
        put_on_clipboard("#1e90ff")
        self.key("ctrl+v")
        said = self.wait_for_event(lambda e: e[0] == "object:announcement" and "dodgerblue" in str(e[3]))
        self.assertIsNotNone(said, f"no announcement of the answer: {self.events}")
        self.assertEqual(said[2], 1)    # polite

        # and for screen readers before the announcement event (Orca 43): a
        # notification, named by the answer, that starts showing
        shown = self.wait_for_event(lambda e: e[0] == "object:state-changed:showing" and e[2] == 1
                                    and e[1].getRole() == pyatspi.ROLE_NOTIFICATION)
        self.assertIsNotNone(shown, f"no notification: {self.events}")
        self.assertIn("dodgerblue", shown[1].name)

        put_on_clipboard("no colour here")
        self.key("ctrl+v")
        said = self.wait_for_event(lambda e: e[0] == "object:announcement" and "not a colour" in str(e[3]).lower())
        self.assertIsNotNone(said, f"no announcement that the text is no colour: {self.events}")


def kill_tree(pid):
    """Ends a process and everything it started"""
    children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
    for child in children:
        kill_tree(int(child))
    subprocess.run(["kill", "-9", str(pid)], check=False, stderr=subprocess.DEVNULL)


class BadClientTests(unittest.TestCase):
    """A client that speaks nonsense, and a bus that goes away: errors for the
    one, and for the other nothing the user sees (D-Bus straight, without
    pyatspi, which would not survive its bus going)"""

    def test_nonsense_from_a_client_and_a_bus_that_goes_away_leave_the_program_running(self):
        import dbus
        with AccessibilityBus() as a11y, Tintora(env=a11y.env) as app:
            bus = dbus.bus.BusConnection(a11y.address())
            registry = bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")

            def registered():
                for name, _ in registry.GetChildren(dbus_interface="org.a11y.atspi.Accessible"):
                    pid = bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                            "GetConnectionUnixProcessID", "s", [name], timeout=5)
                    if pid == app.process.pid:
                        return str(name)
                return None

            name = wait_for(registered, timeout=20)
            self.assertIsNotNone(name, "Tintora did not register on the accessibility bus")
            role = bus.call_blocking(name, "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible",
                                     "GetRole", "", [], timeout=5)
            self.assertEqual(role, 75)      # application

            calls = [
                ("/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetChildAtIndex", "s", ["nonsense"]),
                ("/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetChildAtIndex", "i", [99999]),
                ("/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetChildAtIndex", "", []),
                ("/org/a11y/atspi/accessible/4294967295", "org.a11y.atspi.Accessible", "GetRole", "", []),
                ("/org/a11y/atspi/accessible/1x", "org.a11y.atspi.Accessible", "GetRole", "", []),
                ("/org/a11y/atspi/accessible/root", "org.a11y.atspi.Table", "GetAccessibleAt", "ii", [-5, 1 << 30]),
                ("/org/a11y/atspi/accessible/root", "org.a11y.atspi.Nothing", "Nothing", "", []),
                ("/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Properties", "Get", "ss",
                 ["org.a11y.atspi.Accessible", "NoSuchProperty"]),
                ("/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Properties", "Set", "ssv",
                 ["org.a11y.atspi.Accessible", "Name", "renamed"]),
            ]
            for path, interface, member, signature, args in calls:
                # each is answered, with an error, at once
                with self.assertRaises(dbus.exceptions.DBusException, msg=f"{interface}.{member} on {path}"):
                    bus.call_blocking(name, path, interface, member, signature, args, timeout=5)
            self.assertEqual(bus.call_blocking(name, "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible",
                                               "GetRole", "", [], timeout=5), 75)

            # the accessibility bus goes away: the program goes on and closes as ever
            bus.close()
            kill_tree(a11y.processes[-1].pid)
            time.sleep(1)
            app.click(*centre(swatches()[("C", 10)][1]))
            put_on_clipboard("#1e90ff")
            run("xdotool", "key", "--clearmodifiers", "ctrl+v")
            time.sleep(0.5)
            self.assertIsNone(app.process.poll(), "the program ended when the bus went away")
            self.assertEqual(app.close(), 0)


class NoAccessibilityBusTests(unittest.TestCase):
    """Where there is no accessibility bus, or it cannot be reached, the
    program runs as ever"""

    def test_starts_and_closes_with_no_bus_or_an_unreachable_one(self):
        for env in ({"AT_SPI_BUS_ADDRESS": "unix:path=/nonexistent/at-spi"},
                    {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"},
                    {"NO_AT_BRIDGE": "1"}):
            with self.subTest(env=env):
                with Tintora(env=dict(os.environ, **env)) as app:
                    self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
