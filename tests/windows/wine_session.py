"""Runs Windows programs under Wine on the test display."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "window"))

from tintora_session import PLACED_AFTER, run, screenshot, visible_windows, wait_for  # noqa: E402


def wine_env(prefix, base=None):
    """`base` (or this process's environment) set up to run Wine in `prefix`."""
    return dict(base or os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")


def ensure_prefix(prefix, fresh=False):
    """A Wine prefix, created once (or anew with `fresh`); creating one takes a while."""
    if fresh and os.path.exists(prefix):
        subprocess.run(["wineserver", "-k"], env=wine_env(prefix), capture_output=True)
        shutil.rmtree(prefix)
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        subprocess.run(["wineboot", "-i"], env=wine_env(prefix), check=True, capture_output=True, timeout=300)
        subprocess.run(["wineserver", "-w"], env=wine_env(prefix), check=True, timeout=300)


def wine(prefix, *args, timeout=300):
    """Runs a Windows program to its end, and waits for every process it started."""
    result = subprocess.run(["wine", *args], env=wine_env(prefix), capture_output=True, text=True, timeout=timeout)
    subprocess.run(["wineserver", "-w"], env=wine_env(prefix), timeout=timeout)
    return result


def drive_c(prefix, *parts):
    return os.path.join(prefix, "drive_c", *parts)


def tintora_windows():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tintora$"],
                         capture_output=True, text=True).stdout
    return [int(w) for w in out.split()]


def start_tintora(prefix, exe, wait_for, env=None):
    """Starts a Tintora.exe; returns its process and its one window (no prompt came first)."""
    before = set(tintora_windows())
    process = subprocess.Popen(["wine", exe], env=wine_env(prefix, env),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    windows = wait_for(lambda: [w for w in tintora_windows() if w not in before], timeout=60)
    if len(windows or []) != 1:
        process.kill()
        raise AssertionError(f"expected one window titled Tintora, and no prompt; got {windows}")
    return process, windows[0]


def client_geometry(window):
    """(x, y, width, height) of a window's client area on the screen."""
    out = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True, check=True).stdout
    field = lambda key: int(out.split(key + ":")[1].split()[0])
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))


def set_log_pixels(prefix, dpi):
    """The prefix's display DPI, as Windows' display scaling sets it (96 is 100 %)."""
    subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                    "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                   env=wine_env(prefix), check=True, capture_output=True, timeout=120)
    subprocess.run(["wineserver", "-w"], env=wine_env(prefix), timeout=120)


def frame_extents(window):
    """(left, right, top, bottom) of the window manager's frame around a window."""
    out = subprocess.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], capture_output=True, text=True).stdout
    values = out.split("=", 1)[1].split(",") if "=" in out else ["0"] * 4
    return tuple(int(v) for v in values)


class WineTintora:
    """Tintora.exe running under Wine, with its one window; used as a context
    manager, it ends the program and Wine's server afterwards."""

    def __init__(self, prefix, exe, env=None):
        self.prefix = prefix
        self.process, self.window = start_tintora(prefix, exe, wait_for, env)
        time.sleep(PLACED_AFTER + 1)     # Wine's first paint comes a little later

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        subprocess.run(["wineserver", "-k"], env=wine_env(self.prefix))

    def geometry(self):
        return client_geometry(self.window)

    def content_shot(self):
        x, y, w, h = self.geometry()
        return screenshot().crop((x, y, x + w, y + h))

    def click(self, cx, cy):
        x, y, _, _ = self.geometry()
        run("xdotool", "mousemove", "--sync", str(x + round(cx)), str(y + round(cy)))
        time.sleep(0.2)
        run("xdotool", "click", "1")
        time.sleep(0.5)

    def windows(self):
        return visible_windows(self.process.pid)

    def close(self, timeout=30):
        run("wmctrl", "-i", "-c", hex(self.window))
        return self.process.wait(timeout=timeout)
