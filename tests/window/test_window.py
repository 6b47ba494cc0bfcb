"""The real Tintora window under a real window manager."""

import os
import re
import signal
import subprocess
import tempfile
import time
import unittest

from PIL import ImageChops

from tintora_session import (APP, COMBO, CONTENT, LARGE_CHART, LINK, PLACED_AFTER, UNDO_WITHIN, Tintora, VirtualScreen,
                             centre, clipboard_text, combo_text_area, difference, fake_opener, is_centred,
                             is_whole_in_user_area, opened_urls, render_reference, run, save, swatch_centre, swatches,
                             wait_for, window_geometry, work_area)


class WindowTests(unittest.TestCase):
    def test_opens_titled_centred_with_a_1200_by_740_content_area(self):
        with Tintora() as app:
            self.assertEqual(app.title(), "Tintora")
            self.assertEqual(app.geometry()[2:], CONTENT)
            self.assertTrue(is_centred(app), app.geometry())

    def test_shows_exactly_what_the_chart_component_paints(self):
        with Tintora() as app:
            shot = app.content_shot()
            save(shot, "window.png")
            self.assertEqual(difference(shot, render_reference()), 0)

            # spot checks against the catalogue: C 10 dodgerblue, I 7 yellowgreen,
            # and the bottom strip showing no part of the picture
            self.assertEqual(shot.getpixel(swatch_centre("C", 10)), (0x1e, 0x90, 0xff))
            self.assertEqual(shot.getpixel(swatch_centre("I", 7)), (0x9a, 0xcd, 0x32))
            self.assertEqual(len(set(shot.crop((0, 700, 1200, 740)).getdata())), 1)

    def test_keeps_its_size_and_place_when_a_resize_is_attempted(self):
        with Tintora() as app:
            x, y, w, h = placed = app.geometry()
            left, right, top, bottom = app.frame()

            attempts = {
                "client resize request": lambda: run("xdotool", "windowsize", str(app.window), "900", "500"),
                "window manager resize": lambda: run("wmctrl", "-i", "-r", hex(app.window), "-e", "0,-1,-1,1500,900"),
                "drag of the frame's corner": lambda: run(
                    "xdotool", "mousemove", "--sync", str(x + w + right - 1), str(y + h + bottom - 1),
                    "mousedown", "1", "mousemove_relative", "--sync", "--", "-200", "-150",
                    "mouseup", "1"),
                "maximise": lambda: run("wmctrl", "-i", "-r", hex(app.window), "-b", "add,maximized_vert,maximized_horz"),
                "full screen": lambda: run("wmctrl", "-i", "-r", hex(app.window), "-b", "add,fullscreen"),
            }

            for name, attempt in attempts.items():
                with self.subTest(name):
                    attempt()
                    time.sleep(UNDO_WITHIN)
                    self.assertEqual(app.geometry()[2:], CONTENT)
                    # put back where it was, give or take the frame's own rounding
                    nx, ny, _, _ = app.geometry()
                    self.assertLessEqual(abs(nx - placed[0]) + abs(ny - placed[1]), 2, app.geometry())
                    self.assertNotIn("FULLSCREEN", run("xprop", "-id", str(app.window), "_NET_WM_STATE"))

    def test_comes_back_unchanged_after_minimise_and_restore(self):
        with Tintora() as app:
            before = app.content_shot()
            run("xdotool", "windowminimize", str(app.window))
            self.assertTrue(wait_for(lambda: app.map_state() != "IsViewable", timeout=5))

            run("wmctrl", "-i", "-a", hex(app.window))
            self.assertTrue(wait_for(lambda: app.map_state() == "IsViewable", timeout=5))

            # The repaint after the restore may take its time on a busy
            # machine: wait for the picture, and keep both where it differs.
            # One level either way is allowed: JUCE repaints the drop-down's
            # arrow on its own when the keyboard focus comes back to it
            # (ComboBox::focusGained), and its anti-aliased edge can then
            # differ by one level from the first paint's.
            self.assertEqual(app.geometry()[2:], CONTENT)
            beyond_one_level = lambda shot: ImageChops.difference(shot, before).point(lambda v: 255 if v > 1 else 0).getbbox()
            came_back = wait_for(lambda: beyond_one_level(app.content_shot()) is None, timeout=5)
            if not came_back:
                after = app.content_shot()
                save(before, "window-before-minimise.png")
                save(after, "window-after-restore.png")
                self.fail(f"{beyond_one_level(after)} differs by more than one level after the restore")


    def test_starts_without_asking_gsettings_outside_gnome(self):
        # Where no XSETTINGS manager gives the theme or the scale, JUCE asked
        # gsettings for both before the first window; the theme is not asked
        # for now, and GNOME's scale only on GNOME. A stand-in gsettings,
        # mounted over the real one in a mount namespace of the program's
        # own, writes down what it is asked.
        if os.geteuid() != 0 or not os.path.exists("/usr/bin/gsettings"):
            self.skipTest("needs root for a mount namespace, and /usr/bin/gsettings")

        with tempfile.TemporaryDirectory() as folder:
            calls = os.path.join(folder, "calls")
            standin = os.path.join(folder, "gsettings")
            with open(standin, "w") as f:
                f.write(f'#!/bin/sh\necho "$*" >> "{calls}"\necho "uint32 0"\n')
            os.chmod(standin, 0o755)

            replace = 'mount --bind "$1" /usr/bin/gsettings && exec "$0"'
            for desktop, expected in (("", []), ("openbox", []),
                                      ("ubuntu:GNOME", ["get org.gnome.desktop.interface scaling-factor"])):
                with self.subTest(desktop=desktop):
                    if os.path.exists(calls):
                        os.remove(calls)
                    env = dict(os.environ, XDG_CURRENT_DESKTOP=desktop)
                    with Tintora(app="/usr/bin/unshare", args=["-m", "sh", "-c", replace, APP, standin], env=env) as app:
                        self.assertEqual(app.geometry()[2:], CONTENT)
                    asked = open(calls).read().splitlines() if os.path.exists(calls) else []
                    self.assertEqual(asked, expected)


class PlacementTests(unittest.TestCase):
    LAUNCHES = 50

    def test_every_launch_opens_centred_whole_and_stays_put(self):
        misplaced = []
        for launch in range(self.LAUNCHES):
            with Tintora(settle=False) as app:
                time.sleep(PLACED_AFTER)
                first = app.geometry()
                if not (first[2:] == CONTENT and is_centred(app) and is_whole_in_user_area(app)):
                    misplaced.append((launch, "at start", first, app.frame()))
                    continue

                run("xdotool", "windowsize", str(app.window), "900", "500")
                time.sleep(UNDO_WITHIN)
                if app.geometry() != first:
                    misplaced.append((launch, "after a resize attempt", app.geometry(), first))

        self.assertEqual(misplaced, [], f"{len(misplaced)} of {self.LAUNCHES} launches")


class ScreenTests(unittest.TestCase):
    """Screens smaller than the window, and a desktop scaled up."""

    def pick_first_entry_by_mouse(self, app):
        self.assertTrue(app.open_list(), "the drop-down's list did not open")
        time.sleep(0.3)
        x, y, _, _ = window_geometry(app.list_window())
        run("xdotool", "mousemove", "--sync", str(x + 40), str(y + round(10 * app.scale())), "click", "1")
        self.assertTrue(wait_for(lambda: not app.list_is_open(), timeout=5), "the list did not close")
        time.sleep(0.3)

    def test_a_small_screen_shows_the_whole_window_scaled_down_and_usable(self):
        for size, panel in (((1024, 600), 0), ((1366, 768), 40)):
            with self.subTest(screen=size, panel=panel), VirtualScreen(size, panel=panel), Tintora() as app:
                scale = app.scale()
                self.assertLess(scale, 1.0)
                self.assertEqual(app.geometry()[2:], (round(CONTENT[0] * scale), round(CONTENT[1] * scale)))
                self.assertTrue(is_whole_in_user_area(app), (app.outer(), work_area()))
                self.assertTrue(is_centred(app), (app.geometry(), work_area()))

                # every swatch, the drop-down and the link: the whole chart, as painted at that scale
                shot = app.content_shot()
                save(shot, f"screen-{size[0]}x{size[1]}.png")
                self.assertEqual(difference(shot, render_reference(scale=scale), 8), 0)

                self.pick_first_entry_by_mouse(app)
                shown = combo_text_area(app.content_shot(), scale)
                self.assertEqual(difference(shown, combo_text_area(render_reference(1, scale), scale), 8), 0)
                self.assertEqual(app.close(), 0)

    def test_a_desktop_scaled_by_2_gets_the_chart_drawn_from_the_larger_picture(self):
        from PIL import Image

        with VirtualScreen((2560, 1600), scale=2), Tintora() as app:
            self.assertEqual(app.geometry()[2:], (2 * CONTENT[0], 2 * CONTENT[1]))
            self.assertTrue(is_centred(app))
            shot = app.content_shot()
            save(shot, "scale-2.png")

            # as sharp as the chart drawn natively at twice the size: every
            # opaque pixel of the larger picture, outside the controls
            large = Image.open(LARGE_CHART).convert("RGBA")
            controls = [tuple(2 * v for v in (x, y, x + w, y + h)) for x, y, w, h in (COMBO, LINK)]
            wrong = 0
            for y in range(0, large.height, 3):
                for x in range(0, large.width, 3):
                    r, g, b, a = large.getpixel((x, y))
                    if a == 255 and not any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in controls):
                        wrong += shot.getpixel((x, y)) != (r, g, b)
            self.assertEqual(wrong, 0)
            self.assertEqual(app.close(), 0)


class KeyboardTests(unittest.TestCase):
    def test_keys_work_at_once_and_tab_reaches_the_chart_and_the_link(self):
        with tempfile.TemporaryDirectory() as folder:
            record, env = fake_opener(folder)

            with Tintora(env=env) as app:
                # no click first: the drop-down has the focus from the start
                run("xdotool", "key", "Down")
                time.sleep(0.3)
                shot = app.content_shot()
                self.assertEqual(difference(combo_text_area(shot), combo_text_area(render_reference(1)), 4), 0)

                def link_area():
                    x, y, w, h = LINK
                    return app.content_shot().crop((x - 2, y - 2, x + w + 2, y + h + 2))

                def swatch_area(row, column):
                    x, y, w, h = swatches()[(row, column)][1]
                    return app.content_shot().crop((x, y, x + w, y + h))

                # Tab: the chart, its mark on the selected swatch (A 1);
                # Right moves it; Tab again: the link, and the mark is gone
                unfocused = link_area()
                a1, a2 = swatch_area("A", 1), swatch_area("A", 2)
                run("xdotool", "key", "Tab")
                time.sleep(0.3)
                self.assertGreater(difference(swatch_area("A", 1), a1), 50, "no focus mark on the chart's A 1")
                run("xdotool", "key", "Right")
                time.sleep(0.3)
                self.assertEqual(difference(swatch_area("A", 1), a1), 0)
                self.assertGreater(difference(swatch_area("A", 2), a2), 50, "the mark did not move to A 2")
                run("xdotool", "key", "Tab")
                time.sleep(0.3)
                focused = link_area()
                save(focused, "link-focused.png")
                self.assertGreater(difference(focused, unfocused), 50, "no focus mark on the link")
                self.assertEqual(difference(swatch_area("A", 2), a2), 0)

                run("xdotool", "key", "Return")
                self.assertTrue(wait_for(lambda: opened_urls(record), timeout=10), "Return on the link opened nothing")
                run("xdotool", "key", "space")
                self.assertTrue(wait_for(lambda: len(opened_urls(record)) == 2, timeout=10),
                                "Space on the link opened nothing")
                self.assertEqual(opened_urls(record), [os.environ["TINTORA_AUTHOR_URL"]] * 2)

                # back through the chart to the drop-down, which goes on from its entry
                run("xdotool", "key", "shift+Tab")
                time.sleep(0.3)
                self.assertEqual(difference(link_area(), unfocused), 0)
                self.assertGreater(difference(swatch_area("A", 2), a2), 50, "Shift+Tab did not come back to the chart")
                run("xdotool", "key", "shift+Tab")
                time.sleep(0.3)
                self.assertEqual(difference(swatch_area("A", 2), a2), 0)
                run("xdotool", "key", "Down")
                time.sleep(0.3)
                shot = app.content_shot()
                self.assertEqual(difference(combo_text_area(shot), combo_text_area(render_reference(2)), 4), 0)
                self.assertEqual(app.close(), 0)


class DropDownTests(unittest.TestCase):
    def choose_with_keyboard(self, app, entry_id):
        self.assertTrue(app.open_list(), "the drop-down's list did not open")
        time.sleep(0.3)

        # the list opens under the pointer, which highlights the entry there;
        # moved off the list, the keys count from the first entry
        app.move_to(200, 300)
        time.sleep(0.3)

        run("xdotool", "key", "--delay", "15", *(["Down"] * entry_id))
        run("xdotool", "key", "Return")
        self.assertTrue(wait_for(lambda: not app.list_is_open(), timeout=5),
                        "the drop-down's list did not close")
        time.sleep(0.3)

    def test_shows_the_text_of_the_entry_picked(self):
        with Tintora() as app:
            for entry_id in (46, 18, 137):
                with self.subTest(entry=entry_id):
                    self.choose_with_keyboard(app, entry_id)
                    shot = app.content_shot()
                    save(shot, f"dropdown-{entry_id}.png")

                    # text edges may round differently on screen by a level or two
                    shown = combo_text_area(shot)
                    self.assertEqual(difference(shown, combo_text_area(render_reference(entry_id)), 4), 0)
                    self.assertGreater(difference(shown, combo_text_area(render_reference(entry_id - 1)), 4), 20)

    def test_opened_list_uses_the_drop_downs_own_look(self):
        with Tintora() as app:
            before = app.content_shot()
            self.assertTrue(app.open_list())
            time.sleep(0.3)
            shot = app.content_shot()
            save(shot, "dropdown-open.png")

            # the list opens below the box, over the chart
            x, y, w, h = COMBO
            below = (x + 10, y + h + 10, x + w - 10, y + h + 200)
            self.assertGreater(difference(shot.crop(below), before.crop(below)), 1000)

            # the first-generation look draws light menus; the window's own
            # (dark) look would draw a dark one
            grey = shot.crop(below).convert("L")
            self.assertGreater(sum(grey.getdata()) / (grey.width * grey.height), 180)
            run("xdotool", "key", "Escape")


class SwatchTests(unittest.TestCase):
    def test_click_selects_the_swatchs_entry_and_copies_it(self):
        with Tintora() as app:
            entry, area = swatches()[("C", 10)]
            app.click(*centre(area))
            time.sleep(0.3)
            shot = app.content_shot()
            save(shot, "swatch-selected.png")
            shown = combo_text_area(shot)
            self.assertEqual(difference(shown, combo_text_area(render_reference(entry)), 4), 0)

            run("xdotool", "key", "ctrl+c")
            self.assertTrue(wait_for(lambda: clipboard_text() == "juce::Colours::dodgerblue", timeout=5),
                            clipboard_text())

            # the right-click menu's fourth item: the web colour
            run("xdotool", "click", "3")
            self.assertTrue(wait_for(app.list_is_open, timeout=5),
                            "no menu opened")
            time.sleep(0.3)
            save(app.content_shot(), "swatch-menu.png")
            # off the menu, the keys count from its first item
            app.move_to(200, 600)
            time.sleep(0.3)
            run("xdotool", "key", "--delay", "50", "Down", "Down", "Down", "Down", "Return")
            self.assertTrue(wait_for(lambda: clipboard_text() == "#1e90ff", timeout=5), clipboard_text())
            self.assertEqual(app.close(), 0)


class FontTests(unittest.TestCase):
    """The text comes from the typeface inside the program, not the machine's fonts."""

    def test_draws_all_its_text_with_no_fonts_on_the_machine(self):
        with tempfile.TemporaryDirectory() as no_fonts:
            with Tintora(env=dict(os.environ, JUCE_FONT_PATH=no_fonts)) as app:
                shot = app.content_shot()
                save(shot, "no-fonts.png")
                self.assertEqual(difference(shot, render_reference()), 0)
                self.assertEqual(app.close(), 0)

    def test_opens_no_font_file(self):
        with tempfile.NamedTemporaryFile(suffix=".strace") as trace:
            # LeakSanitizer cannot run under a tracer; the sanitizer build's
            # leak check is left to the other tests.
            env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
            process = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=open,openat", "-o", trace.name, APP],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
            try:
                window = wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--name", "^Tintora$",
                                              check=False).split(), timeout=30)
                self.assertTrue(window, "no window")
                time.sleep(1.0)             # well past the first frame
                run("wmctrl", "-i", "-c", hex(int(window[0])))
                self.assertEqual(process.wait(timeout=15), 0)
            finally:
                if process.poll() is None:
                    process.kill()

            with open(trace.name) as f:
                opened = [line for line in f if "open" in line]
            fonts = [line for line in opened if re.search(r'\.(ttf|otf|pfb|pcf)(\.gz)?"', line, re.I)]
            self.assertGreater(len(opened), 10, "strace saw nothing")
            self.assertEqual(fonts, [])


class LinkTests(unittest.TestCase):
    def test_click_hands_the_configured_url_to_the_system_opener(self):
        with tempfile.TemporaryDirectory() as folder:
            record, env = fake_opener(folder)

            with Tintora(env=env) as app:
                app.click(*centre(LINK))
                self.assertTrue(wait_for(lambda: opened_urls(record), timeout=10), "the link opened nothing")
                time.sleep(0.3)
                self.assertEqual(opened_urls(record), [os.environ["TINTORA_AUTHOR_URL"]])

                # the program itself shows nothing new
                self.assertEqual(app.windows(), [app.window])


class LifecycleTests(unittest.TestCase):
    def test_close_request_ends_the_process_with_exit_code_0(self):
        app = Tintora()
        try:
            self.assertEqual(app.close(), 0)
        finally:
            app.kill()

    def test_arguments_that_are_not_options_change_nothing(self):
        with Tintora() as plain:
            reference = plain.content_shot()
            self.assertEqual(plain.close(), 0)

        # a file or a link, as a desktop may pass them (options are the
        # command line's: tests/cli)
        for args in (["some file.png"], ["https://elsewhere.example/", "colours.css"]):
            with self.subTest(args=args), Tintora(args) as app:
                self.assertEqual(app.title(), "Tintora")
                self.assertEqual(app.geometry()[2:], CONTENT)
                self.assertTrue(is_centred(app), app.geometry())
                self.assertEqual(difference(app.content_shot(), reference), 0)
                self.assertEqual(app.close(), 0)

    def test_a_second_copy_starts_independently(self):
        with Tintora() as first, Tintora() as second:
            self.assertNotEqual(first.process.pid, second.process.pid)
            self.assertNotEqual(first.window, second.window)
            self.assertEqual(second.geometry()[2:], CONTENT)

            self.assertEqual(second.close(), 0)
            self.assertIsNone(first.process.poll())
            self.assertEqual(first.windows(), [first.window])
            self.assertEqual(first.close(), 0)


class NoDisplayTests(unittest.TestCase):
    """Started where no window can be shown, the program says so and exits."""

    def test_says_what_is_missing_and_exits_with_1(self):
        unused = next(n for n in range(4711, 4800) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        cases = {
            "no DISPLAY": (None, "DISPLAY is not set"),
            "no server on the display": (f":{unused}", f"cannot open the display ':{unused}'"),
            "an unknown host": ("nohost.invalid:0", "cannot open the display 'nohost.invalid:0'"),
        }

        for name, (display, detail) in cases.items():
            with self.subTest(name):
                env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
                if display:
                    env["DISPLAY"] = display
                result = subprocess.run([APP], env=env, capture_output=True, text=True, timeout=60)

                self.assertEqual(result.returncode, 1, f"{signal.Signals(-result.returncode).name} "
                                 if result.returncode < 0 else result.stderr)
                self.assertEqual(result.stdout, "")
                # (debug builds also print JUCE's version banner)
                lines = [line for line in result.stderr.splitlines() if not re.match(r"JUCE v\d", line)]
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(detail, lines[0])
                self.assertIn("needs a graphical session", lines[0])


if __name__ == "__main__":
    unittest.main()
