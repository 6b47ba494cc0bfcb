"""The Windows program run under Wine, on the same virtual display."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "window"))

from tintora_session import render_reference, run, screenshot, wait_for  # noqa: E402

EXE = os.environ.get("TINTORA_WINDOWS_EXE", "")
PREFIX = os.environ.get("TINTORA_WINEPREFIX", "")

# (x, y) inside a swatch of every row, and a few more, in content coordinates
SWATCH_CENTRES = [(48 + 45.7 * c, y) for y in (81, 148, 213, 276, 341, 404, 471, 538, 605)
                  for c in range(0, 17, 4)] + [(459, 213), (322, 605)]


def wine_env():
    return dict(os.environ, WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")


def ensure_prefix():
    if not os.path.exists(os.path.join(PREFIX, "system.reg")):
        subprocess.run(["wineboot", "-i"], env=wine_env(), check=True, capture_output=True, timeout=300)
        subprocess.run(["wineserver", "-w"], env=wine_env(), check=True, timeout=300)


def tintora_windows():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tintora$"],
                         capture_output=True, text=True).stdout
    return [int(w) for w in out.split()]


class WineTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        ensure_prefix()

    def test_starts_shows_the_chart_and_closes_with_exit_code_0(self):
        before = set(tintora_windows())
        process = subprocess.Popen(["wine", EXE], env=wine_env(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            windows = wait_for(lambda: [w for w in tintora_windows() if w not in before], timeout=60)
            self.assertEqual(len(windows), 1, "expected one window titled Tintora, and no prompt")
            window = windows[0]
            time.sleep(2)

            out = run("xwininfo", "-id", str(window))
            field = lambda key: int(out.split(key + ":")[1].split()[0])
            x, y = field("Absolute upper-left X"), field("Absolute upper-left Y")
            self.assertEqual((field("Width"), field("Height")), (1200, 740))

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
            subprocess.run(["wineserver", "-k"], env=wine_env())


if __name__ == "__main__":
    unittest.main()
