"""The eyedropper on X11: I starts a pick, the loupe follows the pointer, a
click, Enter or Space picks the pixel under it (the desktop's or the chart's
own) and the chart answers as it does for a paste; Escape or a right click
change nothing; and whichever way a pick ends, the pointer and the keyboard
are free again for every other program."""

import ctypes
import os
import subprocess
import tempfile
import time
import unittest

from tintora_session import (APP, CONTENT, Tintora, VirtualScreen, clipboard_text, put_on_clipboard, run, save,
                             screen_size, screenshot, swatch_centre, wait_for, window_geometry)

GRAB_SUCCESS = 0


def grabs_are_free():
    """True when another X client can grab the pointer and the keyboard."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_ulong]
    for f in (x11.XUngrabPointer, x11.XUngrabKeyboard):
        f.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = x11.XOpenDisplay(os.environ["DISPLAY"].encode())
    assert display, "cannot open the display"
    try:
        root = x11.XDefaultRootWindow(display)
        pointer = x11.XGrabPointer(display, root, 0, 0, 1, 1, 0, 0, 0)
        keyboard = x11.XGrabKeyboard(display, root, 0, 1, 1, 0)
        x11.XUngrabPointer(display, 0)
        x11.XUngrabKeyboard(display, 0)
        return pointer == GRAB_SUCCESS and keyboard == GRAB_SUCCESS
    finally:
        x11.XCloseDisplay(display)


def copied_code():
    put_on_clipboard("-")
    run("xdotool", "key", "ctrl+c")
    wait_for(lambda: clipboard_text() != "-", timeout=5)
    return clipboard_text()


def pointer():
    out = run("xdotool", "getmouselocation", "--shell")
    values = dict(line.split("=") for line in out.split())
    return int(values["X"]), int(values["Y"])


def stripes(left, right):
    """The desktop in vertical stripes 8 pixels wide: `left` where x % 16 < 8,
    `right` elsewhere."""
    with tempfile.NamedTemporaryFile("w", suffix=".xbm", delete=False) as f:
        f.write("#define s_width 16\n#define s_height 2\nstatic unsigned char s_bits[] = {\n"
                "0xff, 0x00, 0xff, 0x00 };\n")
    run("xsetroot", "-bitmap", f.name, "-fg", left, "-bg", right)
    os.unlink(f.name)


class EyedropperTests(unittest.TestCase):
    def setUp(self):
        # the corner away from the centred window, where only the desktop shows
        width, height = screen_size()
        self.desktop = (width - 300, height - 150)

    def tearDown(self):
        run("xsetroot", "-solid", "#000000")

    def start_pick(self, app):
        run("xdotool", "key", "i")
        self.assertTrue(wait_for(lambda: len(app.windows()) > 1, timeout=5), "no loupe")
        self.assertFalse(grabs_are_free(), "the pick does not hold the pointer and the keyboard")

    def move(self, x, y):
        run("xdotool", "mousemove", "--sync", str(x), str(y))
        time.sleep(0.2)

    def assert_ended_with(self, app, name):
        self.assertTrue(wait_for(lambda: len(app.windows()) == 1, timeout=5), "the loupe stays")
        self.assertTrue(wait_for(grabs_are_free, timeout=5), "the pointer or the keyboard is still held")
        self.assertEqual(copied_code(), f"juce::Colours::{name}")

    def test_a_click_picks_the_desktops_colour(self):
        with Tintora() as app:
            for colour, name in (("#1f8fff", "dodgerblue"), ("#800000", "maroon"), ("#fafad2", "lightgoldenrodyellow")):
                with self.subTest(colour=colour):
                    run("xsetroot", "-solid", colour)
                    self.start_pick(app)
                    self.move(*self.desktop)
                    run("xdotool", "click", "1")
                    self.assert_ended_with(app, name)
            self.assertEqual(app.close(), 0)

    def test_enter_and_space_pick_a_swatch_of_the_chart_itself(self):
        with Tintora() as app:
            for (row, column, name), key in (((("C", 10, "dodgerblue")), "Return"), (("G", 15, "red"), "space")):
                with self.subTest(swatch=f"{row} {column}"):
                    app.move_to(1000, 300)
                    self.start_pick(app)
                    app.move_to(*swatch_centre(row, column))
                    time.sleep(0.2)
                    run("xdotool", "key", key)
                    self.assert_ended_with(app, name)
            self.assertEqual(app.close(), 0)

    def test_the_swatch_menu_starts_a_pick(self):
        run("xsetroot", "-solid", "#800000")
        with Tintora() as app:
            app.click(*swatch_centre("C", 10))
            run("xdotool", "click", "3")
            self.assertTrue(wait_for(app.list_is_open, timeout=5), "no menu opened")
            app.move_to(200, 600)
            time.sleep(0.3)
            # off the menu, Up goes to its last item
            run("xdotool", "key", "--delay", "50", "Up", "Return")
            self.assertTrue(wait_for(lambda: not grabs_are_free(), timeout=5), "no pick started")
            self.move(*self.desktop)
            run("xdotool", "click", "1")
            self.assert_ended_with(app, "maroon")
            self.assertEqual(app.close(), 0)

    def test_the_arrow_keys_move_the_pointer_a_pixel_or_ten_with_shift(self):
        stripes("#ff0000", "#0000ff")
        x, y = self.desktop
        x -= x % 16        # a red stripe starts here; blue from x + 8 on
        cases = [
            # start, keys, where the pointer ends, what is picked there
            (x + 7, ["Right"], x + 8, "blue"),
            (x + 8, ["Left"], x + 7, "red"),
            (x + 15, ["Right", "Right"], x + 17, "red"),
            (x, ["shift+Right"], x + 10, "blue"),
            (x + 10, ["shift+Left"], x, "red"),
        ]
        with Tintora() as app:
            for start, keys, end, name in cases:
                with self.subTest(start=start - x, keys=keys):
                    self.start_pick(app)
                    self.move(start, y)
                    for key in keys:
                        run("xdotool", "key", key)
                    self.assertTrue(wait_for(lambda: pointer() == (end, y), timeout=5), pointer())
                    run("xdotool", "key", "Return")
                    self.assert_ended_with(app, name)
            self.assertEqual(app.close(), 0)

    def test_escape_and_a_right_click_change_nothing(self):
        run("xsetroot", "-solid", "#1f8fff")
        with Tintora() as app:
            app.click(*swatch_centre("G", 15))        # red selected
            app.move_to(1000, 300)
            before = app.content_shot()
            for way_out in (["key", "Escape"], ["click", "3"]):
                with self.subTest(way_out=way_out[1]):
                    self.start_pick(app)
                    self.move(*self.desktop)
                    run("xdotool", *way_out)
                    self.assertTrue(wait_for(lambda: len(app.windows()) == 1, timeout=5), "the loupe stays")
                    self.assertTrue(wait_for(grabs_are_free, timeout=5), "still held")
                    app.move_to(1000, 300)
                    self.assertTrue(wait_for(lambda: app.content_shot() == before, timeout=5),
                                    "the window changed")
                    self.assertEqual(copied_code(), "juce::Colours::red")
            self.assertEqual(app.close(), 0)

    def test_the_loupe_shows_the_pixels_around_the_pointer_beside_it(self):
        run("xsetroot", "-solid", "#fafad2")
        with Tintora() as app:
            self.start_pick(app)
            self.move(*self.desktop)
            loupe = next(w for w in app.windows() if w != app.window)
            wait_for(lambda: window_geometry(loupe)[0] > self.desktop[0], timeout=5)
            lx, ly, lw, lh = window_geometry(loupe)
            shot = screenshot()

            # beside the pointer, not over it
            self.assertFalse(lx <= self.desktop[0] < lx + lw and ly <= self.desktop[1] < ly + lh)
            # the magnified pixels: the desktop's colour, but for the frame in the middle
            self.assertEqual(shot.getpixel((lx + 10, ly + 10)), (0xfa, 0xfa, 0xd2))
            self.assertEqual(shot.getpixel((lx + lw - 10, ly + lw - 10)), (0xfa, 0xfa, 0xd2))
            self.assertNotEqual(shot.getpixel((lx + lw // 2, ly + lw // 2 - 6)), (0xfa, 0xfa, 0xd2))

            # over the chart, between two swatches: the picture for the README
            x, y, _, _ = app.geometry()
            cx, cy = swatch_centre("C", 10)
            at = (x + cx + 20, y + cy)
            self.move(*at)
            wait_for(lambda: window_geometry(loupe)[0] > at[0], timeout=5)
            lx, ly, lw, lh = window_geometry(loupe)
            save(screenshot().crop((at[0] - 90, at[1] - 60, lx + lw + 20, ly + lh + 20)), "eyedropper-loupe.png")

            run("xdotool", "key", "Escape")
            self.assertTrue(wait_for(grabs_are_free, timeout=5))
            self.assertEqual(app.close(), 0)

    def test_the_grabs_end_with_the_program(self):
        for end in ("close", "kill"):
            with self.subTest(end=end), Tintora() as app:
                self.start_pick(app)
                if end == "close":
                    self.assertEqual(app.close(), 0)
                else:
                    app.process.kill()
                    app.process.wait()
                self.assertTrue(wait_for(grabs_are_free, timeout=5), "still held after the program ended")


BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class PrivateBus:
    """A session bus of its own (dbus-daemon), and optionally the stand-in
    portal on it; `env` is what a program started on it needs."""

    def __init__(self, portal=None):
        self.portal = portal
        self.processes = []

    def __enter__(self):
        self.folder = tempfile.TemporaryDirectory()
        self.record = os.path.join(self.folder.name, "parents")
        # no service directories: nothing on this machine (a real portal, say)
        # is started on demand; only what the test starts is there
        config = os.path.join(self.folder.name, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(folder=self.folder.name))
        daemon = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(daemon)
        address = daemon.stdout.readline().strip()
        self.env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address, WAYLAND_DISPLAY="wayland-standin")
        if self.portal:
            self.start_portal(self.portal)
        return self

    def start_portal(self, mode):
        service = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "portal_standin.py"),
                                    self.record, *mode],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=self.env)
        self.processes.append(service)
        assert service.stdout.readline().strip() == "ready", "the stand-in portal did not start"

    def parents(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record) as f:
            return f.read().split()

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            process.kill()
            process.wait()
            process.stdout.close()
        self.folder.cleanup()


class PortalTests(unittest.TestCase):
    """A Wayland session: the X server sees only X windows, so the desktop
    portal picks, here a stand-in on a bus of the test's own."""

    def pick(self, app):
        run("xdotool", "key", "i")
        # the portal's picker is the desktop's: Tintora grabs nothing, shows no loupe
        time.sleep(0.5)
        self.assertTrue(grabs_are_free())
        self.assertEqual(len(app.windows()), 1)

    def pick_says_why_not(self, app, shot_name):
        """A pick with red selected: the strip changes, the chart and the
        clipboard do not, and the program closes as usual."""
        app.click(*swatch_centre("G", 15))
        app.move_to(1000, 300)
        before = app.content_shot()
        self.pick(app)
        strip = (0, 700, CONTENT[0], CONTENT[1])
        self.assertTrue(wait_for(lambda: app.content_shot().crop(strip) != before.crop(strip), timeout=15),
                        "the strip says nothing")
        chart = (0, 0, CONTENT[0], 700)
        self.assertEqual(app.content_shot().crop(chart), before.crop(chart), "something was picked")
        self.assertEqual(copied_code(), "juce::Colours::red")
        save(app.content_shot(), shot_name)
        self.assertEqual(app.close(), 0)

    def test_the_portals_colour_is_found_as_a_paste_is(self):
        with PrivateBus(portal=["colour", "0.1176", "0.5647", "1.0"]) as bus, Tintora(env=bus.env) as app:
            self.pick(app)
            self.assertTrue(wait_for(lambda: copied_code() == "juce::Colours::dodgerblue", timeout=10))
            self.assertEqual(len(bus.parents()), 1)
            self.assertEqual(bus.parents()[0], f"x11:{app.window:x}")
            self.assertEqual(app.close(), 0)

    def test_a_cancelled_pick_changes_nothing(self):
        with PrivateBus(portal=["cancel"]) as bus, Tintora(env=bus.env) as app:
            app.click(*swatch_centre("G", 15))
            app.move_to(1000, 300)
            before = app.content_shot()
            self.pick(app)
            self.assertTrue(wait_for(lambda: len(bus.parents()) == 1, timeout=10), "the portal was not asked")
            time.sleep(1)
            self.assertEqual(app.content_shot(), before)
            self.assertEqual(copied_code(), "juce::Colours::red")
            self.assertEqual(app.close(), 0)

    def test_without_a_true_colour_the_strip_says_so_and_nothing_is_picked(self):
        cases = {
            "no portal on the bus": dict(portal=None),
            "the portal gives no colour": dict(portal=["nothing"]),
        }
        for name, setup in cases.items():
            with self.subTest(name), PrivateBus(**setup) as bus, Tintora(env=bus.env) as app:
                self.pick_says_why_not(app, f"eyedropper-portal-{name.replace(' ', '-')}.png")

        # no session bus at all
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus", WAYLAND_DISPLAY="wayland-standin")
        with Tintora(env=env) as app:
            before = app.content_shot()
            self.pick(app)
            self.assertTrue(wait_for(lambda: app.content_shot() != before, timeout=15), "the strip says nothing")
            self.assertEqual(app.close(), 0)

    def test_without_libdbus_a_pick_says_so_and_the_rest_works(self):
        # libdbus is opened at the first pick, not at start-up: hidden from
        # the program (an empty file mounted over it, in a mount namespace
        # of its own), the program still starts, and a pick says why not
        # even with a portal ready to answer
        library = os.path.realpath(subprocess.run(["/usr/bin/env", "sh", "-c", "ldconfig -p | sed -n 's/.*libdbus-1.so.3 .*=> //p' | head -n 1"],
                                                  capture_output=True, text=True).stdout.strip())
        if os.geteuid() != 0 or not os.path.exists(library):
            self.skipTest("needs root for a mount namespace, and libdbus")

        hide = f'mount --bind /dev/null "{library}" && exec "$0"'
        with PrivateBus(portal=["colour", "0.1176", "0.5647", "1.0"]) as bus, \
             Tintora(app="/usr/bin/unshare", args=["-m", "sh", "-c", hide, APP], env=bus.env) as app:
            self.pick_says_why_not(app, "eyedropper-portal-no-libdbus.png")
            self.assertEqual(bus.parents(), [], "the portal was asked")


class PortalGoneTests(unittest.TestCase):
    """A portal that leaves mid-pick, or never answers: the pick ends, says
    why, and the next one works; a close does not wait for the portal."""

    def test_a_portal_that_leaves_mid_pick_ends_the_pick_and_the_next_pick_works(self):
        with PrivateBus(portal=["vanish"]) as bus, Tintora(env=bus.env) as app:
            app.click(*swatch_centre("G", 15))
            app.move_to(1000, 300)
            before = app.content_shot()
            PortalTests.pick(self, app)
            strip = (0, 700, CONTENT[0], CONTENT[1])
            self.assertTrue(wait_for(lambda: app.content_shot().crop(strip) != before.crop(strip), timeout=15),
                            "the strip says nothing")
            save(app.content_shot(), "eyedropper-portal-went-away.png")
            chart = (0, 0, CONTENT[0], 700)
            self.assertEqual(app.content_shot().crop(chart), before.crop(chart), "something was picked")

            # the portal is back (a restarted desktop): I picks again
            bus.start_portal(["colour", "0.1176", "0.5647", "1.0"])
            PortalTests.pick(self, app)
            self.assertTrue(wait_for(lambda: copied_code() == "juce::Colours::dodgerblue", timeout=10),
                            "the second pick did not work")
            self.assertEqual(len(bus.parents()), 2)
            self.assertEqual(app.close(), 0)

    def test_closing_mid_call_does_not_wait_for_a_portal_that_never_answers(self):
        with PrivateBus(portal=["hang"]) as bus, Tintora(env=bus.env) as app:
            PortalTests.pick(self, app)
            self.assertTrue(wait_for(lambda: len(bus.parents()) == 1, timeout=10), "the portal was not asked")
            # the call times out after 25 s and the portal answers after 120:
            # a close that waited for either would take far longer than this
            self.assertEqual(app.close(timeout=5), 0)


class ScaledEyedropperTests(unittest.TestCase):
    def test_on_a_scaled_desktop_the_pick_takes_the_physical_pixel(self):
        with VirtualScreen((2800, 1800), scale=2):
            stripes("#ff0000", "#0000ff")
            with Tintora() as app:
                self.assertGreater(app.scale(), 1.5)
                x, y = 2400, 1780          # below the window
                for start, key, end, name in ((x + 7, "Right", x + 8, "blue"), (x + 8, "Left", x + 7, "red")):
                    with self.subTest(start=start - x, key=key):
                        run("xdotool", "key", "i")
                        self.assertTrue(wait_for(lambda: len(app.windows()) > 1, timeout=5), "no loupe")
                        run("xdotool", "mousemove", "--sync", str(start), str(y))
                        run("xdotool", "key", key)
                        self.assertTrue(wait_for(lambda: pointer() == (end, y), timeout=5), pointer())
                        run("xdotool", "key", "Return")
                        self.assertTrue(wait_for(grabs_are_free, timeout=5))
                        self.assertEqual(copied_code(), f"juce::Colours::{name}")
                self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
