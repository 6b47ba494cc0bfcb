"""The real Orca in a session of its own: a private X display (Xvfb and
openbox), a private session bus with at-spi2-core's accessibility bus, a
private speech-dispatcher whose only output module writes down what it is
given (speech_module.py), and Orca with its settings in a private home.

Nothing here touches a desktop's own buses, speech or Orca: every process is
started here and ended here by its own PID.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "window"))

from tintora_session import VirtualScreen, run, visible_windows, wait_for   # noqa: E402

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
NEEDED = ("orca", "speech-dispatcher", "espeak-ng", "dbus-daemon", "Xvfb", "openbox", "xdotool")

# While the walk runs, the module "speaks" this much faster than espeak-ng
# would: a key then lands after its speech, as a listener's would, without
# the test waiting minutes. Where a key must land during speech, real time.
FAST = 0.03
REAL_TIME = 1.0

# Speech has settled once nothing new came for this long after the last end
QUIET = 2.0


def missing_programs():
    missing = [p for p in NEEDED if shutil.which(p) is None]
    if not os.path.exists(LAUNCHER):
        missing.append(LAUNCHER)
    return missing


class Utterance:
    def __init__(self, entry):
        self.id, self.kind, self.text = entry["id"], entry["kind"], entry["text"]
        self.seconds, self.begin = entry["seconds"], entry["t"]
        self.end = None
        self.stopped = False

    def heard_seconds(self, scale_at):
        """How much of it a listener heard: all of it, or up to the stop."""
        if not self.stopped or self.end is None:
            return self.seconds
        return min(self.seconds, (self.end - self.begin) / max(scale_at(self.begin), 1e-6))

    def __repr__(self):
        return f"{self.kind}:{self.text!r}" + (" (cut)" if self.stopped else "")


class SpeechRecord:
    """What the module wrote down, read back as utterances in order."""

    def __init__(self, path):
        self.path = path

    def utterances(self):
        found = {}
        if not os.path.exists(self.path):
            return []
        with open(self.path) as f:
            for line in f:
                if not line.endswith("\n"):
                    break       # still being written
                entry = json.loads(line)
                if entry["event"] == "speak":
                    found[entry["id"]] = Utterance(entry)
                elif entry["id"] in found:
                    found[entry["id"]].end = entry["t"]
                    found[entry["id"]].stopped = entry["event"] == "stop"
        return sorted(found.values(), key=lambda u: u.begin)

    def since(self, t):
        return [u for u in self.utterances() if u.begin >= t]

    def speaking(self):
        return any(u.end is None for u in self.utterances())

    def last_event_time(self):
        return max((max(u.begin, u.end or 0) for u in self.utterances()), default=0)


class OrcaSession:
    """Display, buses, speech and Orca; `env` is what a program started in it
    needs. Used as a context manager."""

    def __enter__(self):
        self.processes = []
        self.folder = tempfile.mkdtemp(prefix="tintora-orca-")
        os.chmod(self.folder, 0o700)
        try:
            self.start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def spawn(self, args, **kwargs):
        log = open(self.path(os.path.basename(args[0]) + ".log"), "ab")
        process = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, **kwargs)
        log.close()
        self.processes.append(process)
        return process

    def start(self):
        self.screen = VirtualScreen((1920, 1080))
        self.screen.__enter__()

        home = self.path("home")
        for d in ("home", "home/.config", "home/.local/share", "home/.cache", "runtime", "speech/conf/modules",
                  "speech/modules", "speech/log"):
            os.makedirs(self.path(d), exist_ok=True)
        os.chmod(self.path("runtime"), 0o700)

        daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address",
                                   "--address=unix:path=" + self.path("runtime", "bus")],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(daemon)
        address = daemon.stdout.readline().strip()
        assert address, "the session bus did not start"

        self.record = SpeechRecord(self.path("speech", "record.jsonl"))
        self.scale_file = self.path("speech", "scale")
        self.scales = []
        self.set_scale(FAST)
        socket = self.path("speech", "speechd.sock")

        self.env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address, XDG_RUNTIME_DIR=self.path("runtime"),
                        HOME=home, XDG_CONFIG_HOME=self.path("home", ".config"),
                        XDG_DATA_HOME=self.path("home", ".local", "share"), XDG_CACHE_HOME=self.path("home", ".cache"),
                        GSETTINGS_BACKEND="memory", GDK_BACKEND="x11", GTK_A11Y="atspi",
                        SPEECHD_ADDRESS="unix_socket:" + socket,
                        TINTORA_SPEECH_RECORD=self.record.path, TINTORA_SPEECH_SCALE=self.scale_file)
        for name in ("AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE", "SPEECHD_CMD", "SESSION_MANAGER"):
            self.env.pop(name, None)

        self.spawn([LAUNCHER, "--launch-immediately"], env=self.env)
        self.a11y_address = wait_for(self.accessibility_address, timeout=20)
        assert self.a11y_address, "the accessibility bus did not start"

        self.start_speech(socket)
        self.start_orca()

    def set_scale(self, scale):
        with open(self.scale_file + ".new", "w") as f:
            f.write(repr(scale))
        os.replace(self.scale_file + ".new", self.scale_file)
        self.scales.append((time.time(), scale))

    def scale_at(self, t):
        return next((s for when, s in reversed(self.scales) if when <= t), FAST)

    def accessibility_address(self):
        out = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                              "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                             env=self.env, capture_output=True, text=True, timeout=30)
        return out.stdout.strip() if out.returncode == 0 else ""

    def start_speech(self, socket):
        os.symlink(os.path.join(HERE, "speech_module.py"), self.path("speech", "modules", "sd_recorder"))
        with open(self.path("speech", "conf", "modules", "recorder.conf"), "w"):
            pass
        with open(self.path("speech", "conf", "speechd.conf"), "w") as f:
            # as Debian's own speechd.conf has it, less the audio: the
            # symbols Orca's users hear spoken
            f.write('LogLevel 3\nLogDir "%s"\nDefaultLanguage "en"\nDefaultModule recorder\n'
                    'AddModule "recorder" "sd_recorder" "recorder.conf"\nSymbolsPreproc "char"\n'
                    'SymbolsPreprocFile "gender-neutral.dic"\nSymbolsPreprocFile "font-variants.dic"\n'
                    'SymbolsPreprocFile "symbols.dic"\nSymbolsPreprocFile "emojis.dic"\n'
                    'SymbolsPreprocFile "orca.dic"\nSymbolsPreprocFile "orca-chars.dic"\n'
                    % self.path("speech", "log"))
        self.speech = self.spawn(["speech-dispatcher", "-s", "-t", "0", "-C", self.path("speech", "conf"),
                                  "-m", self.path("speech", "modules"), "-c", "unix_socket", "-S", socket,
                                  "-P", self.path("speech", "pid")], env=self.env)
        assert wait_for(lambda: os.path.exists(socket) or self.speech.poll() is not None, timeout=20) \
            and self.speech.poll() is None, "speech-dispatcher did not start: " + self.log("speech-dispatcher")

    def start_orca(self):
        self.orca_debug = self.path("orca-debug.out")
        self.orca = self.spawn([sys.executable, os.path.join(HERE, "run_orca.py"), "--debug-file", self.orca_debug],
                               env=self.env, cwd=self.path("home"))
        registered = wait_for(lambda: self.orca.poll() is not None or self.registered(self.orca.pid), timeout=60)
        assert registered and self.orca.poll() is None, \
            "Orca did not register on the accessibility bus: " + self.log("python3")
        # and it speaks: its greeting reaches the module
        assert wait_for(lambda: self.record.utterances(), timeout=60), \
            "Orca said nothing through speech-dispatcher: " + self.log("python3")

    def registered(self, pid):
        """Whether a process of `pid` is among the registry's applications."""
        import dbus
        try:
            bus = dbus.bus.BusConnection(self.a11y_address)
        except dbus.exceptions.DBusException:
            return False
        try:
            registry = bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
            for name, _ in registry.GetChildren(dbus_interface="org.a11y.atspi.Accessible", timeout=5):
                try:
                    owner = bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                              "GetConnectionUnixProcessID", "s", [name], timeout=5)
                except dbus.exceptions.DBusException:
                    continue
                if owner == pid:
                    return True
            return False
        except dbus.exceptions.DBusException:
            return False
        finally:
            bus.close()

    def log(self, name):
        try:
            with open(self.path(name + ".log"), errors="replace") as f:
                return f.read()[-3000:]
        except OSError:
            return "(no log)"

    def keys_orca_heard(self):
        """Key presses Orca's own debug log saw, as its keystroke listener got them."""
        try:
            with open(self.orca_debug, errors="replace") as f:
                return sum(1 for line in f if line.startswith("KEYBOARD_EVENT:") and "KEY_PRESSED" in line)
        except OSError:
            return 0

    def start_program(self, args):
        """Starts a program in the session; returns (process, its window)."""
        process = self.spawn(args, env=self.env)
        windows = wait_for(lambda: process.poll() is not None or visible_windows(process.pid), timeout=30)
        assert windows is not True and windows and process.poll() is None, \
            f"{args[0]} showed no window: " + self.log(os.path.basename(args[0]))
        assert wait_for(lambda: self.registered(process.pid), timeout=30), \
            f"{args[0]} did not register on the accessibility bus"
        return process, windows[0]

    def stop_program(self, process):
        if process.poll() is None:
            process.kill()
            process.wait()

    # -- keys and speech -------------------------------------------------
    def settle(self, since, timeout=60.0, expect_speech=True):
        """Waits until speech has settled after `since`: something was said
        (unless not expected, bounded by a shorter wait) and then nothing
        new for QUIET seconds with nothing speaking."""
        if expect_speech:
            wait_for(lambda: self.record.since(since), timeout=10)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.record.speaking() and time.time() - max(self.record.last_event_time(), since) >= QUIET:
                return True
            time.sleep(0.1)
        return False

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            # what they started (the launcher's bus, speech-dispatcher's
            # module) would outlive them; only while they run, as a reaped
            # process's PID may be anyone's
            for pid in descendants(process.pid) if process.poll() is None else ():
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            if process.poll() is None:
                process.kill()
            process.wait()
            if process.stdout:
                process.stdout.close()
        if hasattr(self, "screen"):
            self.screen.__exit__(None, None, None)
        if os.environ.get("TINTORA_KEEP_ORCA_SESSION"):
            print("session kept in", self.folder)
        else:
            shutil.rmtree(self.folder, ignore_errors=True)


def descendants(pid):
    """Every process started by `pid`, and by those, deepest first."""
    children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
    return [d for c in children for d in descendants(int(c))] + [int(c) for c in children]


def press(window, *keys):
    """Keys to a window, as a user types them (XTest, through the X server)."""
    run("xdotool", "windowactivate", "--sync", str(window), check=False)
    if keys:
        run("xdotool", "key", "--clearmodifiers", *keys)
