"""The Windows program run under Wine, on the same virtual display."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "window"))

from tintora_session import COMBO, LINK, difference, render_reference, run, save, screen_size, screenshot, wait_for  # noqa: E402
from wine_session import (client_geometry, ensure_prefix, frame_extents, set_log_pixels,  # noqa: E402
                          start_tintora, wine_env)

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


if __name__ == "__main__":
    unittest.main()
