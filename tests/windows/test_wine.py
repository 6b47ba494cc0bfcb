"""The Windows program run under Wine, on the same virtual display."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "window"))

from tintora_session import render_reference, run, screenshot, wait_for  # noqa: E402
from wine_session import client_geometry, ensure_prefix, start_tintora, wine_env  # noqa: E402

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


if __name__ == "__main__":
    unittest.main()
