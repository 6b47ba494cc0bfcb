"""A real Wayland desktop for the eyedropper's portal tests: sway, nested in
an Xvfb of its own (its X11 backend, so that xdotool on that Xvfb is sway's
pointer and keyboard), with its own session bus, PipeWire, xdg-desktop-portal
and the wlroots portal backend (which picks with slurp and reads the pixel
with grim); Tintora runs on sway's Xwayland.

sway refuses to run as root: as root, everything of the desktop runs as
`nobody`, with a home and XDG_RUNTIME_DIR of its own in a scratch folder.
"""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

from PIL import Image

from tintora_session import APP, save, wait_for

NEEDED = ("sway", "swaymsg", "Xvfb", "Xwayland", "slurp", "grim", "pipewire", "wireplumber", "dbus-daemon",
          "xdotool", "xclip", "import")
PORTAL = "/usr/libexec/xdg-desktop-portal"
BACKEND = "/usr/libexec/xdg-desktop-portal-wlr"


def missing():
    """What this machine lacks for a real desktop, if anything."""
    lacking = [tool for tool in NEEDED if not shutil.which(tool)]
    lacking += [path for path in (PORTAL, BACKEND) if not os.path.exists(path)]
    return lacking


class SwayDesktop:
    def __init__(self, background="#1e90ff"):
        self.background = background
        self.processes = []

    # ------------------------------------------------------------------ set-up
    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="tintora-sway-")
        os.chmod(self.folder, 0o755)
        self.home = os.path.join(self.folder, "home")
        self.runtime = os.path.join(self.folder, "runtime")
        os.makedirs(self.home)
        os.makedirs(self.runtime, mode=0o700)
        if os.getuid() == 0:
            for path in (self.home, self.runtime):
                shutil.chown(path, "nobody", "nogroup")
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _as_user(self, args):
        if os.getuid() == 0:
            return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", *args]
        return list(args)

    def _spawn(self, args, env, log):
        process = subprocess.Popen(self._as_user(args), env=env, stdin=subprocess.DEVNULL,
                                   stdout=open(os.path.join(self.folder, log), "w"), stderr=subprocess.STDOUT,
                                   start_new_session=True)
        self.processes.append(process)
        return process

    def _start(self):
        # the Xvfb sway draws into, open to the unprivileged user
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-ac", "-nolisten", "tcp", "-screen", "0", "1920x1080x24"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self.processes.append(xvfb)
        self.display = ":" + xvfb.stdout.readline().strip()

        base = {"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime, "PATH": "/usr/bin:/bin",
                "LANG": "C.UTF-8", "XDG_CURRENT_DESKTOP": "sway", "XDG_SESSION_TYPE": "wayland"}

        bus = subprocess.Popen(self._as_user(["dbus-daemon", "--session", "--nofork", "--print-address=1"]),
                               env=base, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               start_new_session=True)
        self.processes.append(bus)
        self.env = dict(base, DBUS_SESSION_BUS_ADDRESS=bus.stdout.readline().strip())

        # sway: the desktop's colour, Tintora floating over it (as on a
        # desktop, so the background shows around it), and the environment
        # it gives its clients
        self.sway_env_file = os.path.join(self.home, "sway.env")
        config = os.path.join(self.home, "config")
        with open(config, "w") as f:
            f.write(f"output * bg {self.background} solid_color\n"
                    "xwayland enable\n"
                    'for_window [class="Tintora"] floating enable\n'
                    f"exec env > {self.sway_env_file}\n")
        os.chmod(config, 0o644)
        self._spawn(["sway", "-c", config], dict(self.env, DISPLAY=self.display, WLR_BACKENDS="x11",
                                                 WLR_RENDERER="pixman"), "sway.log")
        if not wait_for(lambda: os.path.exists(self.sway_env_file) and "DISPLAY=" in open(self.sway_env_file).read(),
                        timeout=20):
            raise AssertionError("sway did not start: " + self.log("sway.log"))
        given = dict(line.split("=", 1) for line in open(self.sway_env_file).read().splitlines() if "=" in line)
        self.env.update(WAYLAND_DISPLAY=given["WAYLAND_DISPLAY"], SWAYSOCK=given["SWAYSOCK"])
        self.xwayland = given["DISPLAY"]

        # Each after the one it needs is there: the wlroots backend gives up
        # for good when PipeWire's socket is not there yet (a busy machine),
        # and the portal looks for the backend only as it starts
        self._spawn(["pipewire"], self.env, "pipewire.log")
        if not wait_for(lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")), timeout=20):
            raise AssertionError("pipewire did not start: " + self.log("pipewire.log"))
        self._spawn(["wireplumber"], self.env, "wireplumber.log")
        self._spawn([BACKEND], self.env, "portal-wlr.log")
        if not wait_for(lambda: self._has_owner("org.freedesktop.impl.portal.desktop.wlr"), timeout=20):
            raise AssertionError("xdg-desktop-portal-wlr did not start: " + self.log("portal-wlr.log"))
        self.start_portal()

    def start_portal(self):
        """xdg-desktop-portal itself, until it owns its name on the bus."""
        self.portal = self._spawn([PORTAL], self.env, "portal.log")
        if not wait_for(self._portal_is_there, timeout=20):
            raise AssertionError("xdg-desktop-portal did not start: " + self.log("portal.log"))

    def stop_portal(self):
        """The portal leaves, as in a crash or a restart of the desktop."""
        os.killpg(self.portal.pid, signal.SIGKILL)
        self.portal.wait()
        wait_for(lambda: not self._portal_is_there(), timeout=10)

    def _portal_is_there(self):
        return self._has_owner("org.freedesktop.portal.Desktop")

    def _has_owner(self, name):
        done = subprocess.run(self._as_user(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                             f"string:{name}"]),
                              env=self.env, capture_output=True, text=True)
        return "boolean true" in done.stdout

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
            if process.stdout and hasattr(process.stdout, "close"):
                process.stdout.close()
        if exc[0] is not None:
            for name in ("sway.log", "portal.log", "portal-wlr.log", "tintora.log"):
                if os.path.exists(os.path.join(self.folder, name)):
                    save_log = os.path.join(os.environ.get("TINTORA_ARTEFACTS", tempfile.gettempdir()), "sway-" + name)
                    os.makedirs(os.path.dirname(save_log), exist_ok=True)
                    shutil.copy(os.path.join(self.folder, name), save_log)
        shutil.rmtree(self.folder, ignore_errors=True)

    def log(self, name):
        path = os.path.join(self.folder, name)
        return open(path).read()[-2000:] if os.path.exists(path) else ""

    # ------------------------------------------------------------------ use
    def start_tintora(self):
        """Tintora on sway's Xwayland, in this session; its window's area on
        the Xvfb's screen."""
        self.tintora = self._spawn([APP], dict(self.env, DISPLAY=self.xwayland), "tintora.log")
        area = wait_for(self.tintora_area, timeout=20)
        if not area:
            raise AssertionError("Tintora showed no window under sway: " + self.log("tintora.log"))
        return area

    def tintora_node(self):
        tree = json.loads(self.swaymsg("-t", "get_tree"))
        stack = [tree]
        while stack:
            node = stack.pop()
            if (node.get("window_properties") or {}).get("class") == "Tintora":
                return node
            stack += node.get("nodes", []) + node.get("floating_nodes", [])
        return None

    def tintora_area(self):
        """(x, y, width, height) of Tintora's window in sway, or None."""
        node = self.tintora_node()
        if node is None:
            return None
        r = node["rect"]
        return (r["x"], r["y"], r["width"], r["height"])

    def close_tintora(self, timeout=15):
        self.swaymsg('[class="Tintora"] kill')
        try:
            return self.tintora.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def swaymsg(self, *args):
        return subprocess.run(self._as_user(["swaymsg", *args]), env=self.env, capture_output=True, text=True,
                              check=True).stdout

    def set_background(self, colour):
        self.background = colour
        self.swaymsg(f"output * bg {colour} solid_color")
        wait_for(lambda: self.desktop_pixel() == self.background_rgb(), timeout=10)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display), check=True)

    def key_to_tintora(self, key):
        """A key for Tintora: the pointer over its window first (sway's focus
        follows the mouse)."""
        x, y, w, h = self.tintora_area()
        self.xdotool("mousemove", str(x + w // 2), str(y + h // 3))
        if not wait_for(lambda: self.tintora_node()["focused"], timeout=5):
            raise AssertionError("Tintora's window did not get the focus")
        self.xdotool("key", key)

    def picker_is_up(self):
        """slurp is running and on the screen: it veils the whole desktop,
        and only then does it have the keyboard and the pointer."""
        if subprocess.run(["pgrep", "-x", "slurp"], capture_output=True).returncode != 0:
            return False
        return self.desktop_pixel() != self.background_rgb()

    def picker_is_gone(self):
        return (subprocess.run(["pgrep", "-x", "slurp"], capture_output=True).returncode != 0
                and self.desktop_pixel() == self.background_rgb())

    def background_rgb(self):
        return tuple(int(self.background[i:i + 2], 16) for i in (1, 3, 5))

    def desktop_pixel(self):
        """The desktop's colour beside the window, at (5, 5)."""
        out = os.path.join(self.folder, "pixel.png")
        subprocess.run(["import", "-window", "root", "-crop", "1x1+5+5", out],
                       env=dict(os.environ, DISPLAY=self.display), check=True)
        return Image.open(out).convert("RGB").getpixel((0, 0))

    def shot(self):
        """Tintora's window as the screen shows it."""
        x, y, w, h = self.tintora_area()
        out = os.path.join(self.folder, "shot.png")
        subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", out],
                       env=dict(os.environ, DISPLAY=self.display), check=True)
        return Image.open(out).convert("RGB")

    def copied_code(self):
        """Ctrl+C in Tintora, then what Xwayland's clipboard holds."""
        env = dict(self.env, DISPLAY=self.xwayland)
        clip = lambda: subprocess.run(self._as_user(["xclip", "-selection", "clipboard", "-o"]), env=env,
                                      capture_output=True, text=True, timeout=10)
        # xclip -i stays behind to own the selection: its output is not waited for
        subprocess.run(self._as_user(["xclip", "-selection", "clipboard", "-i"]), env=env, input="-", text=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
        self.key_to_tintora("ctrl+c")
        wait_for(lambda: clip().stdout not in ("", "-"), timeout=3)
        return clip().stdout

    def save(self, name):
        save(self.shot(), name)
