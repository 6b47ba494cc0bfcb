"""The Windows program run under Wine, on the same virtual display."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "window"))

from tintora_session import (COMBO, CONTENT, LINK, centre, combo_text_area, difference, dominant_colour,  # noqa: E402
                             fake_opener, highlighted_rows, opened_urls, put_on_clipboard, render_reference, run,
                             save, screen_size, screenshot, swatch_centre, swatch_named, swatches, wait_for,
                             window_geometry)
from wine_session import WineTintora, ensure_prefix, set_log_pixels, wine_env  # noqa: E402

EXE = os.environ.get("TINTORA_WINDOWS_EXE", "")
PREFIX = os.environ.get("TINTORA_WINEPREFIX", "")
BOX = (0x22, 0x22, 0x22)        # the drop-down's fill


def box_fill(image):
    """The closed drop-down's fill, whatever its text is drawn in."""
    x, y, w, h = COMBO
    return dominant_colour(image.crop((x + 2, y + 2, x + w - 2, y + h - 2)))


class WineTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        ensure_prefix(PREFIX)

    def test_starts_shows_the_chart_and_closes_with_exit_code_0(self):
        with WineTintora(PREFIX, EXE) as app:
            self.assertEqual(app.geometry()[2:], CONTENT)
            shot = app.content_shot()
            save(shot, "wine.png")

            # Fonts differ under Wine; the swatches, the drop-down's box and
            # the bottom strip must not.
            reference = render_reference()
            for (row, column), (_, area) in swatches().items():
                with self.subTest(swatch=f"{row} {column}"):
                    point = centre(area)
                    self.assertEqual(shot.getpixel(point), reference.getpixel(point))

            self.assertEqual(box_fill(shot), BOX)
            self.assertEqual(shot.getpixel((600, 720)), reference.getpixel((600, 720)))
            self.assertEqual(app.close(), 0)

    def test_at_150_percent_the_whole_window_is_on_screen_with_a_sharp_chart(self):
        set_log_pixels(PREFIX, 144)
        try:
            with WineTintora(PREFIX, EXE) as app:
                x, y, width, height = app.geometry()
                left, right, top, bottom = app.frame()
                screen_width, screen_height = screen_size()
                self.assertTrue(x - left >= 0 and y - top >= 0 and x + width + right <= screen_width
                                and y + height + bottom <= screen_height,
                                f"{(x, y, width, height)} in a frame of {(left, right, top, bottom)}")

                # 1.5 pixels a point, times the fit (in twentieths): the layout
                # kept, uniformly, give or take Windows' rounding of the size
                scale = round(width / 1200 / 0.075) * 0.075
                self.assertGreater(scale, 1.0)
                self.assertLessEqual(abs(width - 1200 * scale), 1)
                self.assertLessEqual(abs(height - 740 * scale), 1)

                # the chart is drawn from the larger picture: what the component
                # paints at that scale (Windows' fonts differ: not the controls)
                shot = app.content_shot()
                save(shot, "wine-150.png")
                reference = render_reference(scale=scale)
                chart = (0, 0, width - 1, round(700 * scale))
                shown, expected = shot.crop(chart), reference.crop(chart)
                for cx, cy, cw, ch in (COMBO, LINK):
                    box = tuple(round(v * scale) for v in (cx - 4, cy - 4, cx + cw + 4, cy + ch + 4))
                    shown.paste((0, 0, 0), box)
                    expected.paste((0, 0, 0), box)
                self.assertLess(difference(shown, expected, 8), shown.width * shown.height // 1000)
                self.assertEqual(app.close(), 0)
        finally:
            set_log_pixels(PREFIX, 96)


class WineUseTests(unittest.TestCase):
    """The Windows program used as a Windows user would: mouse and keys."""

    @classmethod
    def setUpClass(cls):
        ensure_prefix(PREFIX)

    def shown_text(self, app):
        return combo_text_area(app.content_shot())

    def select_swatch(self, app, row, column):
        """Clicks a swatch other than the selected one; returns the drop-down's
        text as it then shows it, once it has changed and holds (Wine repaints
        the box when it gets to it)."""
        before = self.shown_text(app)
        app.click(*swatch_centre(row, column))

        def changed():
            shown = self.shown_text(app)
            if difference(shown, before, 8) == 0 or difference(shown, self.shown_text(app), 8) != 0:
                return None
            return [shown]
        shown = wait_for(changed, timeout=10)
        self.assertTrue(shown, f"a click on {row} {column} did not change the drop-down")
        return shown[0]

    def list_state(self, app):
        """(screen area, highlighted pixel rows) of the open list, or None
        while no list shows. A look can miss a list that shows: xdotool finds
        no window at all for a moment while windows are being made, or one
        goes as xwininfo asks about it."""
        try:
            window = app.list_window()
            if window is None:
                return None
            x, y, w, h = window_geometry(window)
        except subprocess.CalledProcessError:
            return None
        return (x, y, w, h), highlighted_rows(screenshot().crop((x, y, x + w, y + h)))

    def wait_for_list(self, app, condition, failure):
        """Waits for the open list to show what `condition` (given its area and
        highlighted rows) asks for, and returns (area, rows). Fails with
        `failure(state)`, where the state is None if the list was gone at the
        last look, for the whole wait if never seen."""
        seen = []

        def met():
            seen.append(self.list_state(app))
            return seen[-1] is not None and condition(*seen[-1])
        if wait_for(met, timeout=10):
            return seen[-1]
        save(screenshot(), "wine-list-not-as-expected.png")
        self.fail(failure(seen[-1]))

    def wait_for_highlight(self, app, pointer_y, when):
        """Waits for the open list to highlight one row, the one at the
        pointer's height on the screen; returns (list area, rows)."""
        def under_pointer(area, rows):
            return bool(rows) and rows == list(range(rows[0], rows[-1] + 1)) and rows[0] <= pointer_y - area[1] <= rows[-1]

        def failure(state):
            if state is None:
                return f"the list closed by itself {when}"
            (_, y, _, _), rows = state
            return (f"{when}, the list highlights {f'rows {rows[0]}-{rows[-1]}' if rows else 'nothing'}, "
                    f"not the row under the pointer ({pointer_y - y})")
        return self.wait_for_list(app, under_pointer, failure)

    def steady_shot(self, app):
        """The window's content once two shots in a row are the same."""
        def steady():
            shot = app.content_shot()
            return [shot] if shot.tobytes() == app.content_shot().tobytes() else None
        shots = wait_for(steady, timeout=10)
        self.assertTrue(shots, "the window never held still")
        return shots[0]

    def list_closed(self, app):
        """Only the main window shows (not nothing, which xdotool can answer
        for a moment under load)."""
        return app.windows() == [app.window]

    def assert_shows(self, app, expected, before, message):
        """The drop-down comes to show `expected`; if it never does, whether
        it still shows `before` (the key did nothing) or something else."""
        if wait_for(lambda: difference(self.shown_text(app), expected, 8) == 0, timeout=10):
            return
        shot = app.content_shot()
        save(shot, "wine-drop-down-not-as-expected.png")
        still = difference(combo_text_area(shot), before, 8) == 0
        self.fail(f"{message}: it {'still shows what it showed before' if still else 'shows something else'} "
                  f"({difference(combo_text_area(shot), expected, 8)} pixels differ)")

    def assert_found_c11(self, app, c11, how):
        """The drop-down shows C 11, firebrick (as `c11`, its text as the
        program draws it), and a ring marks its swatch: what a find ends in."""
        self.assertTrue(wait_for(lambda: difference(self.shown_text(app), c11, 8) == 0, timeout=10),
                        f"the {how} did not select C 11, firebrick")
        x, y, w, h = swatches()[("C", 11)][1]
        self.assertGreater(difference(app.content_shot().crop((x, y, x + w, y + h)),
                                      render_reference().crop((x, y, x + w, y + h))), 40, "no ring")

    def test_picks_from_the_list_with_the_mouse_and_the_keyboard(self):
        with WineTintora(PREFIX, EXE) as app:
            # what the drop-down shows for C 10 and C 11, as the program itself
            # draws it with Windows' fonts: a click on the swatch selects it
            c10 = self.select_swatch(app, "C", 10)
            c11 = self.select_swatch(app, "C", 11)
            self.assertGreater(difference(c10, c11, 30), 20, "the drop-down does not follow a swatch click")

            # the list opens with the chosen entry (C 11) under the pointer,
            # highlighted, and stays open: the release of the click that
            # opened it picks nothing, however late the program handles it
            app.click(*centre(COMBO))
            self.assertTrue(wait_for(app.list_is_open, timeout=10), "the list did not open")
            x, y, _, _ = app.geometry()
            pointer_y = y + centre(COMBO)[1]
            (_, list_y, _, _), rows = self.wait_for_highlight(app, pointer_y, "as it opened")
            save(app.content_shot(), "wine-list-open.png")

            # C 10 is the row above: the highlight follows the pointer there,
            # and a click picks it
            above = list_y + rows[0] - len(rows) // 2
            app.move_to(centre(COMBO)[0], above - y)
            self.wait_for_highlight(app, above, "before the pointer reached C 10")
            run("xdotool", "click", "1")
            self.assertTrue(wait_for(lambda: self.list_closed(app), timeout=10), "the list did not close on a click")
            save(app.content_shot(), "wine-picked-by-mouse.png")
            self.assert_shows(app, c10, c11, "the mouse did not pick C 10")

            # the keyboard, in the open list: one down from C 10 is C 11. Each
            # key waits for the list to show the last one's effect: Wine can
            # take a moment to give the new list the keyboard
            app.click(*centre(COMBO))
            self.assertTrue(wait_for(app.list_is_open, timeout=10), "the list did not open")
            _, rows = self.wait_for_highlight(app, pointer_y, "as it opened again")
            run("xdotool", "key", "Down")
            self.wait_for_list(app, lambda _, now: now and now != rows,
                               lambda state: "the list closed on Down" if state is None else "Down did not move the highlight")
            run("xdotool", "key", "Return")
            self.assertTrue(wait_for(lambda: self.list_closed(app), timeout=10), "the list did not close on Return")
            # Wine repaints the box when it gets to it: wait for the picture,
            # not a fixed time, and say which it is if it never comes
            self.assert_shows(app, c11, c10, "the keys did not pick C 11")

            # and with the list closed, straight from the drop-down
            run("xdotool", "key", "Up")
            self.assert_shows(app, c10, c11, "Up did not go back to C 10")
            self.assertEqual(app.close(), 0)

    def test_a_pasted_colour_selects_its_nearest_entry(self):
        with WineTintora(PREFIX, EXE) as app:
            c11 = self.select_swatch(app, "C", 11)
            self.select_swatch(app, "C", 10)

            # Wine hands the X clipboard to the program
            put_on_clipboard("rgb(180 34 34)")
            run("xdotool", "key", "ctrl+v")
            self.assert_found_c11(app, c11, "paste")
            save(app.content_shot(), "wine-pasted.png")
            self.assertEqual(app.close(), 0)

    def test_contrast_marks_the_chart_and_n_takes_the_nearest_that_passes(self):
        with WineTintora(PREFIX, EXE) as app:
            g17 = self.select_swatch(app, "G", 17)
            app.move_to(1000, 300)
            rest = self.steady_shot(app)

            # white as the background (B on the selected swatch), then
            # dodgerblue measured on it: it fails, and N selects royalblue
            app.click(*centre(swatch_named("white")[1]))
            run("xdotool", "key", "b")
            app.click(*centre(swatch_named("dodgerblue")[1]))
            strip = (0, 700, 1200, 740)
            white_sample = lambda: dict((c, n) for n, c in app.content_shot().crop(strip).getcolors(1 << 16)).get((255, 255, 255), 0)
            self.assertTrue(wait_for(lambda: white_sample() > 2000, timeout=10), "no sample on white in the strip")
            save(app.content_shot(), "wine-contrast.png")
            run("xdotool", "key", "n")
            self.assertTrue(wait_for(lambda: difference(self.shown_text(app), g17, 8) == 0, timeout=10),
                            "N did not select G 17, royalblue")

            run("xdotool", "key", "Escape")
            app.move_to(1000, 300)
            self.assertTrue(wait_for(lambda: difference(app.content_shot(), rest, 2) == 0, timeout=10),
                            "not as at rest after Escape")
            self.assertEqual(app.close(), 0)

    def test_i_then_a_click_on_a_swatch_picks_it_and_the_click_reaches_nothing_else(self):
        with WineTintora(PREFIX, EXE) as app:
            c11 = self.select_swatch(app, "C", 11)
            c10 = self.select_swatch(app, "C", 10)
            app.move_to(1000, 300)

            run("xdotool", "key", "i")
            self.assertTrue(wait_for(lambda: len(app.windows()) > 1, timeout=10), "no loupe")
            app.move_to(*swatch_centre("C", 11))
            time.sleep(0.5)
            save(app.content_shot(), "wine-picking.png")
            run("xdotool", "click", "1")
            self.assertTrue(wait_for(lambda: len(app.windows()) == 1, timeout=10), "the loupe stays")
            # the pick found C 11 and rang it, as a paste does
            self.assert_found_c11(app, c11, "pick")

            # Escape ends a pick with nothing changed
            self.select_swatch(app, "C", 10)
            app.move_to(1000, 300)
            run("xdotool", "key", "i")
            self.assertTrue(wait_for(lambda: len(app.windows()) > 1, timeout=10), "no loupe")
            app.move_to(*swatch_centre("C", 11))
            run("xdotool", "key", "Escape")
            self.assertTrue(wait_for(lambda: len(app.windows()) == 1, timeout=10), "the loupe stays")
            time.sleep(0.5)
            self.assertEqual(difference(self.shown_text(app), c10, 8), 0, "Escape changed the selection")
            self.assertEqual(app.close(), 0)

    def test_the_open_list_has_the_drop_downs_own_look(self):
        with WineTintora(PREFIX, EXE) as app:
            closed = app.content_shot()
            x, y, w, h = COMBO

            # near-black box, whitesmoke arrow and text
            self.assertEqual(box_fill(closed), BOX)
            whitesmoke = lambda area: sum(1 for p in closed.crop(area).getdata() if min(p) >= 0xe8)
            self.assertGreater(whitesmoke((x + w - 24, y, x + w, y + h)), 10, "no light arrow")
            self.select_swatch(app, "C", 10)
            closed = app.content_shot()
            self.assertGreater(whitesmoke((x + 3, y + 3, x + w - 30, y + h - 3)), 30, "no light text")

            app.click(*centre(COMBO))
            self.assertTrue(wait_for(app.list_is_open, timeout=10), "the list did not open")

            # Wine maps the list before the program paints it
            def below_mean():
                below = app.content_shot().crop((x + 10, y + h + 40, x + w - 10, y + h + 240)).convert("L")
                return sum(below.getdata()) / (below.width * below.height)
            light = wait_for(lambda: below_mean() > 180, timeout=10)
            save(app.content_shot(), "wine-list-look.png")
            self.assertTrue(light, f"the list is not light (mean grey {below_mean():.0f} below the box)")
            run("xdotool", "key", "Escape")

    def test_a_click_on_the_link_hands_the_url_to_the_system_opener(self):
        with tempfile.TemporaryDirectory() as folder:
            record, env = fake_opener(folder)
            with WineTintora(PREFIX, EXE, env=env) as app:
                app.click(*centre(LINK))
                self.assertTrue(wait_for(lambda: opened_urls(record), timeout=30), "the link opened nothing")
                time.sleep(1)
                self.assertEqual(opened_urls(record), [os.environ["TINTORA_AUTHOR_URL"]])

    def test_opens_1200_by_740_centred_and_closes_with_0(self):
        with WineTintora(PREFIX, EXE) as app:
            x, y, width, height = app.geometry()
            left, right, top, bottom = app.frame()
            screen_width, screen_height = screen_size()
            self.assertEqual((width, height), CONTENT)
            self.assertLessEqual(abs(x - left + (width + left + right) / 2 - screen_width / 2), max(left, right) + 1)
            self.assertLessEqual(abs(y - top + (height + top + bottom) / 2 - screen_height / 2), top + bottom + 1)
            self.assertEqual(app.close(), 0)


class WineCommandLineTests(unittest.TestCase):
    """Tintora.exe on the command line: a GUI program that answers through
    the pipes it is given, exactly as the Linux program does."""

    @classmethod
    def setUpClass(cls):
        ensure_prefix(PREFIX)

    def run_both(self, args, stdin=b""):
        linux = subprocess.run([os.environ["TINTORA_APP"], *args], input=stdin, capture_output=True, timeout=60)
        windows = subprocess.run(["wine", EXE, *args], input=stdin, capture_output=True, timeout=300,
                                 env=wine_env(PREFIX))
        # Windows ends its text lines with CR LF
        return linux, windows.returncode, windows.stdout.replace(b"\r\n", b"\n"), windows.stderr.replace(b"\r\n", b"\n")

    def test_answers_as_the_linux_program_does(self):
        cases = {
            "nearest, with runners-up": (["--nearest", "#1f8fff", "rgb(30 144 255 / 50%)", "--count", "3"], b""),
            "json": (["--nearest", "Colour::fromRGB (200, 30, 90)", "--format=json", "--count=2"], b""),
            "the list": (["--list", "--format", "json"], b""),
            "a batch with a bad line": (["--nearest", "-"], b"red\r\nnot a colour\n#19f\n\xff\xfe\n0x801e90ff"),
            "an unknown option": (["--nearst", "red"], b""),
            "a bad colour": (["--nearest", "rgb(300, 0, 0)"], b""),
            "the version": (["--version"], b""),
            "contrast": (["--contrast", "#777777", "white"], b""),
            "contrast, a batch with a bad line": (["--contrast", "-", "--format", "json"], b"black | white\r\nnonsense\n"),
            "readable near a colour": (["--readable", "navy", "--near", "gold"], b""),
        }
        for name, (args, stdin) in cases.items():
            with self.subTest(name):
                linux, code, out, err = self.run_both(args, stdin)
                self.assertEqual(code, linux.returncode)
                self.assertEqual(out.decode(), linux.stdout.decode())
                self.assertEqual(err.decode(), linux.stderr.decode())
                self.assertTrue(out or err)

    def test_the_windows_accessibility_tree_is_the_linux_ones(self):
        # What UI Automation serves (JUCE's handlers of the real window, walked
        # in-process by the tree tool), line for line as on Linux: roles, names,
        # values, descriptions, states, actions and the table's 9 x 17 cells,
        # at rest, after a cell's press and a find, and in contrast on white
        tool = os.path.join(os.path.dirname(EXE), "..", "..", "..", "tools", "tintora_accessibility_tree.exe")
        linux = subprocess.run([os.environ["TINTORA_TREE_TOOL"]], capture_output=True, timeout=60)
        windows = subprocess.run(["wine", tool], capture_output=True, timeout=300, env=wine_env(PREFIX))
        self.assertEqual(linux.returncode, 0, linux.stderr.decode(errors="replace"))
        self.assertEqual(windows.returncode, 0, windows.stderr.decode(errors="replace"))
        self.assertEqual(windows.stdout.replace(b"\r\n", b"\n").decode(), linux.stdout.decode())
        self.assertEqual(linux.stdout.decode().count('    cell "'), 3 * 143)

    def test_answers_a_language_server_session_through_its_pipes(self):
        # The protocol test's session of a document's colours, picker forms,
        # hovers, fixes and edits, with Tintora.exe --lsp as the server
        tests = os.path.join(os.path.dirname(__file__), "..", "lsp")
        env = wine_env(PREFIX, dict(os.environ, TINTORA_LSP_COMMAND=json.dumps(["wine", EXE, "--lsp"])))
        done = subprocess.run(["node", "--test", "--test-name-pattern=colours, picker forms", "protocol.test.js"],
                              cwd=tests, env=env, capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-2000:])
        self.assertIn("# pass 1", done.stdout)

    def test_scans_a_tree_and_writes_its_paths_as_windows_does(self):
        fixture = os.path.join(os.path.dirname(__file__), "..", "data", "scan")
        with tempfile.TemporaryDirectory() as root:
            tree = os.path.join(root, "tree")
            shutil.copytree(fixture, tree)

            # Relative, with backslashes: reported as given
            linux = subprocess.run([os.environ["TINTORA_APP"], "--scan", "src"], cwd=tree, capture_output=True, timeout=60)
            windows = subprocess.run(["wine", EXE, "--scan", "src"], cwd=tree, capture_output=True, timeout=300,
                                     env=wine_env(PREFIX))
            self.assertEqual((windows.returncode, linux.returncode), (1, 1), windows.stderr)
            out = windows.stdout.replace(b"\r\n", b"\n").decode()
            self.assertIn("src\\Look.cpp:10:23: warning: six hex digits", out)
            self.assertIn("src\\ui\\Wide.inl:1:24: note:", out)
            self.assertEqual(out.replace("\\", "/"), linux.stdout.decode())

            # A drive letter, and SARIF's URI for it
            drive_path = "Z:" + tree.replace("/", "\\") + "\\src\\Palette.h"
            windows = subprocess.run(["wine", EXE, "--scan", drive_path, "--format", "sarif"], capture_output=True,
                                     timeout=300, env=wine_env(PREFIX))
            self.assertEqual(windows.returncode, 0, windows.stderr)
            result = json.loads(windows.stdout)["runs"][0]["results"][0]
            uri = result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]
            self.assertEqual(uri, "file:///Z:" + tree + "/src/Palette.h")


if __name__ == "__main__":
    unittest.main()
