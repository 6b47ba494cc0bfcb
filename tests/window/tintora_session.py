"""Drives the real Tintora on an X display, as a user would meet it.

One window driver serves every way the program runs: the Linux build, the
installed program, and the Windows program under Wine (wine_session.py starts
that one). It finds the window through xdotool, reads geometry with
xwininfo/xprop, clicks and types with xdotool, closes through the window
manager with wmctrl and takes screenshots with ImageMagick's import.
"""

import functools
import os
import re
import stat
import subprocess
import tempfile
import time

from PIL import Image

APP = os.environ.get("TINTORA_APP", "")
RENDER = os.environ.get("TINTORA_RENDER", "")
LARGE_CHART = os.environ.get("TINTORA_LARGE_CHART", "")
ARTEFACTS = os.environ.get("TINTORA_ARTEFACTS", tempfile.gettempdir())

# The window's content and its controls, in points
CONTENT = (1200, 740)
COMBO = (832, 40, 280, 24)
LINK = (8, 656, 128, 24)

# The window undoes a size it did not choose as soon as JUCE reports it: one
# round trip through the window manager and the program's message loop.
# Waits for that use this, never a bare sleep.
UNDO_WITHIN = 1.0

# For a moment after it shows the window is held where it was placed
# (WindowGeometry::placementHoldMs, 0.75 s); where it is after that is where
# it stays.
PLACED_AFTER = 1.0


def run(*args, check=True):
    # An X tool that hangs (a grab, a display gone) fails the test that ran
    # it, naming the command, instead of stalling the whole suite
    return subprocess.run(args, check=check, capture_output=True, text=True, timeout=60).stdout


def wait_for(predicate, timeout=20.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(interval)
    return predicate()


def window_geometry(window):
    """(x, y, width, height) of a window's content on the screen."""
    out = run("xwininfo", "-id", str(window))
    value = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
    return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"))


def frame_extents(window):
    """(left, right, top, bottom) of the window manager's frame around a window, or None."""
    out = run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS", check=False)
    m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
    return tuple(int(v) for v in m.groups()) if m else None


def visible_windows(pid):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                         capture_output=True, text=True).stdout
    return [int(w) for w in out.split()]


def screen_size():
    out = run("xwininfo", "-root")
    return (int(re.search(r"Width: (\d+)", out).group(1)),
            int(re.search(r"Height: (\d+)", out).group(1)))


def work_area():
    """The window manager's user area (x, y, width, height): the screen less panels."""
    out = run("xprop", "-root", "_NET_WORKAREA")
    return tuple(int(v) for v in out.split("=", 1)[1].split(",")[:4])


def save(image, name):
    os.makedirs(ARTEFACTS, exist_ok=True)
    image.save(os.path.join(ARTEFACTS, name))


def save_text(name, text):
    os.makedirs(ARTEFACTS, exist_ok=True)
    with open(os.path.join(ARTEFACTS, name), "w") as f:
        f.write(text)


def centre(area):
    x, y, w, h = area
    return (x + w // 2, y + h // 2)


def fake_opener(folder):
    """An xdg-open that records each argument it is given, one per line;
    returns the record's path and an environment that finds it first."""
    record = os.path.join(folder, "opened.txt")
    opener = os.path.join(folder, "xdg-open")
    with open(opener, "w") as f:
        f.write('#!/bin/sh\nfor a in "$@"; do printf "%s\\n" "$a"; done >> "' + record + '"\n')
    os.chmod(opener, stat.S_IRWXU)
    return record, dict(os.environ, PATH=folder + os.pathsep + os.environ["PATH"])


def opened_urls(record):
    if not os.path.exists(record):
        return []
    with open(record) as f:
        return f.read().splitlines()


def put_on_clipboard(data):
    """Makes xclip own the clipboard with `data` (bytes or text); it serves
    it from the background until something else takes the clipboard."""
    # xclip stays behind to serve the clipboard: it must not hold the test's
    # output open, or the test never ends for whoever reads that output
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], check=True,
                   input=data if isinstance(data, bytes) else data.encode(),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def clipboard_text():
    return run("xclip", "-o", "-selection", "clipboard", check=False)


def screenshot():
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        run("import", "-window", "root", f.name)
        return Image.open(f.name).convert("RGB").copy()


def render_reference(entry_id=None, scale=1.0):
    """The chart component painted off-screen as the window holds it, with
    an entry chosen (0: none) and at `scale` pixels per point."""
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        subprocess.run([RENDER, f.name, str(entry_id or 0), repr(scale)], check=True)
        return Image.open(f.name).convert("RGB").copy()


def render_list_row():
    """One highlighted row of the drop-down's list, painted by its look."""
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        subprocess.run([RENDER, "--list-row", f.name], check=True)
        return Image.open(f.name).convert("RGB").copy()


@functools.lru_cache(maxsize=None)
def swatches():
    """{(row, column): (entry id, (x, y, width, height))} for every swatch, in
    points, from the layout the program and the chart picture share."""
    result = {}
    for entry, row, column, *area, _ in swatch_lines():
        result[(row, int(column))] = (int(entry), tuple(int(v) for v in area))
    return result


@functools.lru_cache(maxsize=None)
def swatch_lines():
    return tuple(tuple(line.split()) for line in run(RENDER, "--swatches").splitlines())


def swatch_named(name):
    """(entry id, (x, y, width, height)) of the first swatch with JUCE's `name`."""
    entry, row, column, *area, _ = next(line for line in swatch_lines() if line[-1] == name)
    return int(entry), tuple(int(v) for v in area)


def swatch_centre(row, column):
    return centre(swatches()[(row, column)][1])


def dominant_colour(image):
    """The colour most pixels of `image` have: a control's fill, whatever
    text of whatever font is drawn over it."""
    return max(image.getcolors(image.width * image.height))[1]


@functools.lru_cache(maxsize=None)
def list_highlight():
    """The colour the drop-down's look fills a highlighted row of its list with."""
    return dominant_colour(render_list_row())


def highlighted_rows(image, tolerance=2):
    """The y of each pixel row of `image` (a shot of the open list) that the
    highlight fills across most of its width: text drawn over it, in any
    font, covers far less."""
    colour = list_highlight()
    near = lambda p: max(abs(p[c] - colour[c]) for c in range(3)) <= tolerance
    return [y for y in range(image.height)
            if sum(1 for x in range(image.width) if near(image.getpixel((x, y)))) > image.width // 2]


def combo_text_area(image, scale=1.0):
    """The part of the closed drop-down that shows its text (no border, no arrow)."""
    x, y, w, h = COMBO
    return image.crop(tuple(round(v * scale) for v in (x + 3, y + 3, x + w - 30, y + h - 3)))


def difference(a, b, tolerance=0):
    """Number of pixels that differ between two same-sized images by more
    than `tolerance` in some channel."""
    assert a.size == b.size
    pa, pb = a.tobytes(), b.tobytes()
    if tolerance == 0:
        return sum(1 for i in range(0, len(pa), 3) if pa[i:i + 3] != pb[i:i + 3])
    return sum(1 for i in range(0, len(pa), 3)
               if max(abs(pa[i + c] - pb[i + c]) for c in range(3)) > tolerance)


def is_centred(app):
    """The window's centre is the user area's, give or take the frame: the
    window manager may place either the frame or the content where asked."""
    x, y, w, h = app.geometry()
    left, right, top, bottom = app.frame()
    ax, ay, aw, ah = work_area()
    return (abs((x + w / 2) - (ax + aw / 2)) <= max(left, right) + 1
            and abs((y + h / 2) - (ay + ah / 2)) <= top + bottom + 1)


def is_whole_in_user_area(app):
    """Frame and content inside the user area: title bar and buttons reachable."""
    x, y, w, h = app.outer()
    ax, ay, aw, ah = work_area()
    return ax <= x and ay <= y and x + w <= ax + aw and y + h <= ay + ah


class VirtualScreen:
    """A display of its own: Xvfb at `size` with openbox, optionally a panel
    along the bottom that reserves `panel` pixels (a strut, as desktop panels
    and docks set) and a desktop scale published over XSETTINGS
    (Gdk/WindowScalingFactor, which JUCE follows on Linux). DISPLAY points at
    it while it is open."""

    def __init__(self, size, panel=0, scale=None):
        self.size, self.panel, self.scale = size, panel, scale
        self.processes = []

    def start(self, *args, **kwargs):
        process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def __enter__(self):
        self.saved_display = os.environ.get("DISPLAY")
        read, write = os.pipe()
        self.start("Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % self.size,
                   "-nolisten", "tcp", pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as f:
            os.environ["DISPLAY"] = ":" + f.readline().strip()

        if self.scale:
            self.settings = tempfile.NamedTemporaryFile("w", suffix=".conf")
            self.settings.write(f"Gdk/WindowScalingFactor {self.scale}\n")
            self.settings.flush()
            self.start("xsettingsd", "-c", self.settings.name)

        self.start("openbox")
        wait_for(lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False), 10)

        if self.panel:
            width, height = self.size
            # Once in a CI run the panel never showed within 10 s (the test
            # failed before the program started): it is started again then
            found = None
            for _ in range(3):
                panel = self.start("xmessage", "-geometry", f"{width}x{self.panel}+0+{height - self.panel}", "panel")
                found = wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--class", "Xmessage",
                                             check=False).split(), 10)
                if found:
                    break
                panel.kill()
            assert found, "the stand-in panel (xmessage) did not show"
            window = int(found[0])
            run("xprop", "-id", str(window), "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set",
                "_NET_WM_STRUT_PARTIAL", f"0, 0, 0, {self.panel}, 0, 0, 0, 0, 0, 0, 0, {width - 1}")
            wait_for(lambda: work_area()[3] == height - self.panel, 10)
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            process.kill()
            process.wait()
        if self.saved_display is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.saved_display


class AppWindow:
    """One running copy of the program and its main window, however it was
    started; used as a context manager, it ends the program afterwards."""

    close_within = 15       # seconds a close may take before it counts as ignored
    after_click = 0.0       # seconds to let a click's result reach the screen

    def __init__(self, process, window):
        self.process, self.window = process, window

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for stream in (self.process.stdout, self.process.stderr):
            if stream:
                stream.close()

    def settle(self):
        """Framed, painted and past the moment the window is held in place."""
        wait_for(lambda: self.frame() is not None, timeout=5)
        time.sleep(PLACED_AFTER)

    def title(self):
        return run("xprop", "-id", str(self.window), "WM_NAME").split("=", 1)[1].strip().strip('"')

    def geometry(self):
        """Content area: (x, y, width, height) in screen coordinates."""
        return window_geometry(self.window)

    def frame(self):
        """(left, right, top, bottom) of the window manager's frame, or None."""
        return frame_extents(self.window)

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

    def content_shot(self):
        x, y, w, h = self.geometry()
        return screenshot().crop((x, y, x + w, y + h))

    def outer(self):
        """The whole window, frame included: (x, y, width, height)."""
        x, y, w, h = self.geometry()
        left, right, top, bottom = self.frame()
        return (x - left, y - top, w + left + right, h + top + bottom)

    def scale(self):
        """Pixels per point of the content: above 1 on a scaled desktop,
        below 1 where the window was shrunk to fit."""
        return self.geometry()[2] / CONTENT[0]

    def move_to(self, cx, cy):
        """Moves the pointer to a point given in the content's own coordinates
        (points, as the chart's layout is given)."""
        x, y, _, _ = self.geometry()
        s = self.scale()
        run("xdotool", "mousemove", "--sync", str(x + round(cx * s)), str(y + round(cy * s)))

    def click(self, cx, cy):
        self.move_to(cx, cy)
        time.sleep(0.2)
        run("xdotool", "click", "1")
        time.sleep(self.after_click)

    def windows(self):
        """Every visible window of the program: the main one, and an open
        list or menu."""
        return visible_windows(self.process.pid)

    def list_is_open(self):
        return len(self.windows()) > 1

    def list_window(self):
        """The open list's (or menu's) window, or None. Where the shadows
        around it are windows of their own (JUCE's DropShadower does that
        under Wine), it is the largest of the others."""
        def area(window):
            _, _, width, height = window_geometry(window)
            return width * height
        return max((w for w in self.windows() if w != self.window), key=area, default=None)

    def open_list(self):
        """Clicks the drop-down; true once its list shows."""
        self.click(*centre(COMBO))
        return wait_for(self.list_is_open, timeout=5)

    def close(self, timeout=None):
        """Asks the window manager to close the window, as its close button
        does; the exit code, or None if the program is still running."""
        run("wmctrl", "-i", "-c", hex(self.window))
        try:
            return self.process.wait(timeout=timeout or self.close_within)
        except subprocess.TimeoutExpired:
            return None


class Tintora(AppWindow):
    """The Linux program (or `app`, such as the installed one), started here."""

    def __init__(self, args=(), env=None, app=None, settle=True):
        process = subprocess.Popen([app or APP, *args], env=env or os.environ.copy(),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        windows = wait_for(lambda: visible_windows(process.pid))
        if not windows:
            process.kill()
            raise AssertionError("Tintora showed no window: " + process.communicate()[1].decode(errors="replace"))
        super().__init__(process, windows[0])
        if settle:
            self.settle()
