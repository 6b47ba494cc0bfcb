"""The Windows program run under Wine, on the same virtual display."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "window"))

from tintora_session import (C10, COMBO, CONTENT, LINK, centre, combo_text_area, difference,  # noqa: E402
                             fake_opener, opened_urls, render_reference, run, save, screen_size, screenshot,
                             wait_for)
from wine_session import (WineTintora, client_geometry, ensure_prefix, frame_extents,  # noqa: E402
                          set_log_pixels, start_tintora, wine_env)

EXE = os.environ.get("TINTORA_WINDOWS_EXE", "")
PREFIX = os.environ.get("TINTORA_WINEPREFIX", "")

# (x, y) inside a swatch of every row, and a few more, in content coordinates
SWATCH_CENTRES = [(48 + 45.7 * c, y) for y in (81, 148, 213, 276, 341, 404, 471, 538, 605)
                  for c in range(0, 17, 4)] + [(459, 213), (322, 605)]


class WineTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        ensure_prefix(PREFIX)

    def test_starts_shows_the_chart_and_closes_with_exit_code_0(self):
        process, window = start_tintora(PREFIX, EXE, wait_for)
        try:
            time.sleep(2)

            x, y, width, height = client_geometry(window)
            self.assertEqual((width, height), (1200, 740))

            shot = screenshot().crop((x, y, x + 1200, y + 740))
            os.makedirs(os.environ.get("TINTORA_ARTEFACTS", "/tmp"), exist_ok=True)
            shot.save(os.path.join(os.environ.get("TINTORA_ARTEFACTS", "/tmp"), "wine.png"))

            # Fonts differ under Wine; the swatches, the drop-down's box and
            # the bottom strip must not.
            reference = render_reference()
            for cx, cy in SWATCH_CENTRES:
                with self.subTest(swatch=(cx, cy)):
                    self.assertEqual(shot.getpixel((int(cx), cy)), reference.getpixel((int(cx), cy)))

            self.assertEqual(shot.getpixel((1080, 44)), (0x22, 0x22, 0x22))       # drop-down box
            self.assertEqual(shot.getpixel((600, 720)), reference.getpixel((600, 720)))

            run("wmctrl", "-i", "-c", hex(window))
            self.assertEqual(process.wait(timeout=30), 0)
        finally:
            if process.poll() is None:
                process.kill()
            subprocess.run(["wineserver", "-k"], env=wine_env(PREFIX))

    def test_at_150_percent_the_whole_window_is_on_screen_with_a_sharp_chart(self):
        set_log_pixels(PREFIX, 144)
        process = None
        try:
            process, window = start_tintora(PREFIX, EXE, wait_for)
            time.sleep(2)

            x, y, width, height = client_geometry(window)
            left, right, top, bottom = frame_extents(window)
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
            shot = screenshot().crop((x, y, x + width, y + height))
            save(shot, "wine-150.png")
            reference = render_reference(scale=scale)
            chart = (0, 0, width - 1, round(700 * scale))
            shown, expected = shot.crop(chart), reference.crop(chart)
            for cx, cy, cw, ch in (COMBO, LINK):
                box = tuple(round(v * scale) for v in (cx - 4, cy - 4, cx + cw + 4, cy + ch + 4))
                shown.paste((0, 0, 0), box)
                expected.paste((0, 0, 0), box)
            self.assertLess(difference(shown, expected, 8), shown.width * shown.height // 1000)

            run("wmctrl", "-i", "-c", hex(window))
            self.assertEqual(process.wait(timeout=30), 0)
        finally:
            if process is not None and process.poll() is None:
                process.kill()
            subprocess.run(["wineserver", "-k"], env=wine_env(PREFIX))
            set_log_pixels(PREFIX, 96)


class WineUseTests(unittest.TestCase):
    """The Windows program used as a Windows user would: mouse and keys."""

    C11 = (C10[0] + 45.7, C10[1])       # swatch C 11, firebrick, entry 47

    @classmethod
    def setUpClass(cls):
        ensure_prefix(PREFIX)

    def shown_text(self, app):
        return combo_text_area(app.content_shot())

    def test_picks_from_the_list_with_the_mouse_and_the_keyboard(self):
        with WineTintora(PREFIX, EXE) as app:
            # what the drop-down shows for C 10 and C 11, as the program itself
            # draws it with Windows' fonts: a click on the swatch selects it
            app.click(*C10)
            c10 = self.shown_text(app)
            app.click(*self.C11)
            c11 = self.shown_text(app)
            self.assertGreater(difference(c10, c11, 30), 20, "the drop-down does not follow a swatch click")

            # the list opens with the chosen entry (C 11) under the pointer,
            # highlighted; C 10 is the row above it
            app.click(*centre(COMBO))
            self.assertTrue(wait_for(lambda: len(app.windows()) > 1, timeout=5), "the list did not open")
            cx, cy = centre(COMBO)
            box = c11.getpixel((0, 0))
            # painted: over the box, the list's highlighted row
            self.assertTrue(wait_for(lambda: app.content_shot().getpixel((cx + 60, cy)) != box, timeout=5))
            shot = app.content_shot()
            save(shot, "wine-list-open.png")
            highlight = shot.getpixel((cx, cy))
            rows = [y for y in range(cy - 60, cy + 60) if shot.getpixel((cx + 60, y)) == highlight]
            self.assertTrue(rows, "no highlighted row under the pointer")
            row_height = max(rows) - min(rows) + 1
            app.click(cx, min(rows) - row_height // 2)
            self.assertTrue(wait_for(lambda: len(app.windows()) == 1, timeout=5), "the list did not close")
            save(app.content_shot(), "wine-picked-by-mouse.png")
            self.assertEqual(difference(self.shown_text(app), c10, 8), 0, f"the mouse did not pick C 10 (rows {min(rows)}-{max(rows)})")

            # the keyboard, in the open list: one down from C 10 is C 11
            app.click(*centre(COMBO))
            self.assertTrue(wait_for(lambda: len(app.windows()) > 1, timeout=5), "the list did not open")
            run("xdotool", "key", "--delay", "100", "Down", "Return")
            self.assertTrue(wait_for(lambda: len(app.windows()) == 1, timeout=5), "the list did not close")
            time.sleep(0.5)
            self.assertEqual(difference(self.shown_text(app), c11, 8), 0, "the keys did not pick C 11")

            # and with the list closed, straight from the drop-down
            run("xdotool", "key", "Up")
            time.sleep(0.5)
            self.assertEqual(difference(self.shown_text(app), c10, 8), 0, "Up did not go back to C 10")
            self.assertEqual(app.close(), 0)

    def test_the_open_list_has_the_drop_downs_own_look(self):
        with WineTintora(PREFIX, EXE) as app:
            closed = app.content_shot()
            x, y, w, h = COMBO

            # near-black box, whitesmoke arrow and text
            self.assertEqual(closed.getpixel((x + 100, y + 3)), (0x22, 0x22, 0x22))
            whitesmoke = lambda area: sum(1 for p in closed.crop(area).getdata() if min(p) >= 0xe8)
            self.assertGreater(whitesmoke((x + w - 24, y, x + w, y + h)), 10, "no light arrow")
            app.click(*C10)
            closed = app.content_shot()
            self.assertGreater(whitesmoke((x + 3, y + 3, x + w - 30, y + h - 3)), 30, "no light text")

            app.click(*centre(COMBO))
            self.assertTrue(wait_for(lambda: len(app.windows()) > 1, timeout=5), "the list did not open")
            opened = app.content_shot()
            save(opened, "wine-list-look.png")
            below = opened.crop((x + 10, y + h + 40, x + w - 10, y + h + 240)).convert("L")
            self.assertGreater(sum(below.getdata()) / (below.width * below.height), 180, "the list is not light")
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
            left, right, top, bottom = frame_extents(app.window)
            screen_width, screen_height = screen_size()
            self.assertEqual((width, height), CONTENT)
            self.assertLessEqual(abs(x - left + (width + left + right) / 2 - screen_width / 2), max(left, right) + 1)
            self.assertLessEqual(abs(y - top + (height + top + bottom) / 2 - screen_height / 2), top + bottom + 1)
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
