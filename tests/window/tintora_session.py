"""Drives the real Tintora binary on an X display, as a user would meet it.

Starts the program, finds its window through xdotool, reads geometry with
xwininfo/xprop, clicks and types with xdotool, closes through the window
manager with wmctrl and takes screenshots with ImageMagick's import.
"""

import os
import re
import subprocess
import tempfile
import time

from PIL import Image

APP = os.environ.get("TINTORA_APP", "")
RENDER = os.environ.get("TINTORA_RENDER", "")
ARTEFACTS = os.environ.get("TINTORA_ARTEFACTS", tempfile.gettempdir())


def run(*args, check=True):
    return subprocess.run(args, check=check, capture_output=True, text=True).stdout


def wait_for(predicate, timeout=20.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(interval)
    return predicate()


def visible_windows(pid):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                         capture_output=True, text=True).stdout
    return [int(w) for w in out.split()]


def screen_size():
    out = run("xwininfo", "-root")
    return (int(re.search(r"Width: (\d+)", out).group(1)),
            int(re.search(r"Height: (\d+)", out).group(1)))


def screenshot():
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        run("import", "-window", "root", f.name)
        return Image.open(f.name).convert("RGB").copy()


def render_reference(entry_id=None):
    """The chart component painted off-screen as the window holds it."""
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        args = [RENDER, f.name] + ([str(entry_id)] if entry_id else [])
        subprocess.run(args, check=True)
        return Image.open(f.name).convert("RGB").copy()


def difference(a, b, tolerance=0):
    """Number of pixels that differ between two same-sized images by more
    than `tolerance` in some channel."""
    assert a.size == b.size
    pa, pb = a.tobytes(), b.tobytes()
    if tolerance == 0:
        return sum(1 for i in range(0, len(pa), 3) if pa[i:i + 3] != pb[i:i + 3])
    return sum(1 for i in range(0, len(pa), 3)
               if max(abs(pa[i + c] - pb[i + c]) for c in range(3)) > tolerance)


class Tintora:
    """One running copy of the program and its main window."""

    def __init__(self, args=(), env=None, app=None, settle=True):
        self.process = subprocess.Popen([app or APP, *args], env=env or os.environ.copy(),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        windows = wait_for(lambda: visible_windows(self.process.pid))
        if not windows:
            self.kill()
            raise AssertionError("Tintora showed no window: " + self.process.stderr.read().decode(errors="replace"))
        self.window = windows[0]
        if settle:
            # let the window manager finish framing and the first paint land
            wait_for(lambda: self.frame() is not None, timeout=5)
            time.sleep(0.5)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def title(self):
        return run("xprop", "-id", str(self.window), "WM_NAME").split("=", 1)[1].strip().strip('"')

    def geometry(self):
        """Content area: (x, y, width, height) in screen coordinates."""
        out = run("xwininfo", "-id", str(self.window))
        value = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"),
                value("Width"), value("Height"))

    def wm_class(self):
        """(instance, class) of WM_CLASS, as a .desktop file's StartupWMClass sees it."""
        out = run("xprop", "-id", str(self.window), "WM_CLASS")
        return tuple(re.findall(r'"([^"]*)"', out))

    def icon(self):
        """The window's _NET_WM_ICON as an RGBA image, or None."""
        out = run("xprop", "-id", str(self.window), "-f", "_NET_WM_ICON", "32c", " = $0+",
                  "_NET_WM_ICON", check=False)
        if "=" not in out:
            return None
        values = [int(v) for v in out.split("=", 1)[1].split(",")]
        width, height, argb = values[0], values[1], values[2:]
        image = Image.new("RGBA", (width, height))
        image.putdata([((v >> 16) & 255, (v >> 8) & 255, v & 255, (v >> 24) & 255)
                       for v in argb[:width * height]])
        return image

    def map_state(self):
        return re.search(r"Map State: (\w+)", run("xwininfo", "-id", str(self.window))).group(1)

    def frame(self):
        """(left, right, top, bottom) of the window manager's frame, or None."""
        out = run("xprop", "-id", str(self.window), "_NET_FRAME_EXTENTS", check=False)
        m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
        return tuple(int(v) for v in m.groups()) if m else None

    def content_shot(self):
        x, y, w, h = self.geometry()
        return screenshot().crop((x, y, x + w, y + h))

    def move_to(self, cx, cy):
        """Moves the pointer to a point given in the content area's coordinates."""
        x, y, _, _ = self.geometry()
        run("xdotool", "mousemove", "--sync", str(x + cx), str(y + cy))

    def click(self, cx, cy):
        self.move_to(cx, cy)
        time.sleep(0.2)
        run("xdotool", "click", "1")

    def close(self, timeout=15):
        """Asks the window manager to close the window, as its close button does."""
        run("wmctrl", "-i", "-c", hex(self.window))
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
