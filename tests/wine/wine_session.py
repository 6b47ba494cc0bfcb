"""Runs Windows programs under Wine on the test display."""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "window"))

from tintora_session import AppWindow, wait_for  # noqa: E402


def wine_env(prefix, base=None):
    """`base` (or this process's environment) set up to run Wine in `prefix`."""
    return dict(base or os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")


def stop_wine(prefix):
    """Ends every Windows process of the prefix and its server, and waits for
    them to be gone: only then may the prefix be removed or made anew."""
    subprocess.run(["wineserver", "-k"], env=wine_env(prefix), capture_output=True, timeout=60)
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
                         capture_output=True, text=True, timeout=60).stdout
    return [int(w) for w in out.split()]


def is_painted(app):
    """The window shows the chart, whole: its many colours, in two shots in a
    row (Wine shows a new window before the program has painted it)."""
    shot = app.content_shot()
    return len(shot.getcolors(shot.width * shot.height)) >= 100 and shot.tobytes() == app.content_shot().tobytes()


def set_log_pixels(prefix, dpi):
    """The prefix's display DPI, as Windows' display scaling sets it (96 is 100 %)."""
    subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                    "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                   env=wine_env(prefix), check=True, capture_output=True, timeout=120)
    subprocess.run(["wineserver", "-w"], env=wine_env(prefix), timeout=120)


class WineTintora(AppWindow):
    """A Tintora.exe (the built one, or one installed in the prefix) running
    under Wine, with its one window, painted: no prompt may come first. Used
    as a context manager, it ends the program and Wine's server afterwards,
    also when the test fails."""

    close_within = 30

    def __init__(self, prefix, exe, env=None):
        self.prefix = prefix
        # A program left by a run that was itself killed would take clicks
        # meant for this one
        stop_wine(prefix)
        before = set(tintora_windows())
        process = subprocess.Popen(["wine", exe], env=wine_env(prefix, env),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        windows = wait_for(lambda: [w for w in tintora_windows() if w not in before], timeout=60)
        if len(windows or []) != 1:
            process.kill()
            stop_wine(prefix)
            raise AssertionError(f"expected one window titled Tintora, and no prompt; got {windows}")
        super().__init__(process, windows[0])
        try:
            self.settle()
            if not wait_for(lambda: is_painted(self), timeout=30):
                raise AssertionError("the window never showed the chart")
        except BaseException:
            self.kill()
            raise

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                pass                    # the server's end takes it with it
        stop_wine(self.prefix)
