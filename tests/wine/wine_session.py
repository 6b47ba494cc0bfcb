"""Runs Windows programs under Wine on the test display."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "window"))

from tintora_session import AppWindow, wait_for  # noqa: E402


def wine_env(prefix, base=None):
    """`base` (or this process's environment) set up to run Wine in `prefix`."""
    return dict(base or os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")


def stop_wine(prefix):
    """Ends every Windows process of the prefix and its server, and waits for
    them to be gone: only then may the prefix be removed or made anew."""
    subprocess.run(["wineserver", "-k"], env=wine_env(prefix), capture_output=True)
    subprocess.run(["wineserver", "-w"], env=wine_env(prefix), capture_output=True, timeout=60)


def ensure_prefix(prefix, fresh=False):
    """A Wine prefix, created once (or anew with `fresh`); creating one takes a while."""
    if fresh and os.path.exists(prefix):
        stop_wine(prefix)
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


def set_log_pixels(prefix, dpi):
    """The prefix's display DPI, as Windows' display scaling sets it (96 is 100 %)."""
    subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                    "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                   env=wine_env(prefix), check=True, capture_output=True, timeout=120)
    subprocess.run(["wineserver", "-w"], env=wine_env(prefix), timeout=120)


class WineTintora(AppWindow):
    """A Tintora.exe (the built one, or one installed in the prefix) running
    under Wine, with its one window: no prompt may come first. Used as a
    context manager, it ends the program and Wine's server afterwards."""

    close_within = 30
    after_click = 0.5

    def __init__(self, prefix, exe, env=None):
        self.prefix = prefix
        before = set(tintora_windows())
        process = subprocess.Popen(["wine", exe], env=wine_env(prefix, env),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        windows = wait_for(lambda: [w for w in tintora_windows() if w not in before], timeout=60)
        if len(windows or []) != 1:
            process.kill()
            raise AssertionError(f"expected one window titled Tintora, and no prompt; got {windows}")
        super().__init__(process, windows[0])
        self.settle()
        time.sleep(1)                   # Wine's first paint comes a little later

    def kill(self):
        super().kill()
        stop_wine(self.prefix)
