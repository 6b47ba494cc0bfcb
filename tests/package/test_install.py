"""Tintora as `cmake --install` lays it out, and as its .deb installs it."""

import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "window"))

from PIL import Image  # noqa: E402

from tintora_session import Tintora, centre, run as run_x, swatch_named, wait_for  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("TINTORA_BUILD_DIR", "")
APP_ID = os.environ.get("TINTORA_APP_ID", "")
ICON_SIZES = [int(s) for s in os.environ.get("TINTORA_ICON_SIZES", "").split(",") if s]
PACKAGES = os.environ.get("TINTORA_PACKAGES_DIR", "")
VERSION = os.environ["TINTORA_VERSION"]
VENDOR = os.environ["TINTORA_VENDOR"]
WINDOW_ICON_SIZE = 64


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def expected_files():
    """Every file the install puts under its prefix, and nothing else."""
    files = {
        "bin/tintora",
        f"share/applications/{APP_ID}.desktop",
        f"share/metainfo/{APP_ID}.metainfo.xml",
        "share/man/man1/tintora.1.gz",
        "share/doc/tintora/copyright",
        "share/doc/tintora/changelog.gz",
    }
    files |= {f"share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES}
    return files


def files_below(root):
    return {os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs}


def desktop_entry(path):
    with open(path) as f:
        lines = [line.rstrip("\n") for line in f if "=" in line]
    return dict(line.split("=", 1) for line in lines)


class InstallTreeTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stage = tempfile.mkdtemp()
        cls.prefix = os.path.join(cls.stage, "usr", "local")
        result = run("cmake", "--install", BUILD, "--prefix", "/usr/local",
                     env=dict(os.environ, DESTDIR=cls.stage))
        assert result.returncode == 0, result.stdout + result.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.stage)

    def path(self, relative):
        return os.path.join(self.prefix, relative)

    def test_installs_exactly_the_program_and_its_desktop_files(self):
        self.assertEqual(files_below(self.stage), {os.path.join("usr/local", f) for f in expected_files()})
        self.assertTrue(os.access(self.path("bin/tintora"), os.X_OK))

    def test_desktop_files_pass_their_validators(self):
        desktop = run("desktop-file-validate", self.path(f"share/applications/{APP_ID}.desktop"))
        self.assertEqual((desktop.returncode, desktop.stdout + desktop.stderr), (0, ""))

        metainfo = run("appstreamcli", "validate", "--no-net", self.path(f"share/metainfo/{APP_ID}.metainfo.xml"))
        self.assertEqual(metainfo.returncode, 0, metainfo.stdout)
        self.assertNotRegex(metainfo.stdout, r"(?m)^[EW]:")

        page = run("man", "--warnings", "-l", self.path("share/man/man1/tintora.1.gz"),
                   env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual((page.returncode, page.stderr), (0, ""))
        text = re.sub(".\b", "", page.stdout)      # no bold or underline by overstriking
        for words in ("tintora - ", "OPTIONS", "--nearest", "EXIT STATUS", os.environ["TINTORA_AUTHOR_URL"], "GNU General Public License"):
            self.assertIn(words, text)

        with open(self.path("share/doc/tintora/copyright")) as f:
            copyright_text = f.read()
        self.assertTrue(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertRegex(copyright_text, rf"(?m)^Files: \*\nCopyright: \d{{4}} {re.escape(VENDOR)}\nLicense: GPL-3\+$")

        with gzip.open(self.path("share/doc/tintora/changelog.gz"), "rt") as f:
            changelog = f.read()
        with tempfile.NamedTemporaryFile("w", suffix="changelog") as plain:
            plain.write(changelog)
            plain.flush()
            parsed = run("dpkg-parsechangelog", "-l", plain.name)
        self.assertEqual(parsed.returncode, 0, parsed.stderr)
        self.assertIn("Source: tintora\n", parsed.stdout)
        self.assertIn(f"Version: {VERSION}\n", parsed.stdout)

    @unittest.skipUnless(os.environ.get("TINTORA_BUILD_TYPE") == "Release", "only release builds are hardened")
    def test_installed_program_carries_debians_hardening(self):
        # Control-flow protection is compiled in (-fcf-protection), but the
        # linker only marks a program with it when every object has it, and
        # Debian 12's own start files (crt1.o, crti.o) do not: no program
        # built on it passes that one check, /usr/bin/ls included.
        result = run("hardening-check", "--nocfprotection", self.path("bin/tintora"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for feature in ("Position Independent Executable: yes", "Stack protected: yes",
                        "Fortify Source functions: yes", "Read-only relocations: yes",
                        "Immediate binding: yes", "Stack clash protection: yes"):
            self.assertIn(feature, result.stdout)

    def test_icons_are_square_pictures_of_each_size_under_the_app_id(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                with Image.open(self.path(f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png")) as image:
                    self.assertEqual(image.size, (size, size))
                    self.assertIn(image.mode, ("RGB", "RGBA"))

    def test_menu_entry_names_the_installed_icon_and_the_running_windows_class(self):
        entry = desktop_entry(self.path(f"share/applications/{APP_ID}.desktop"))
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertEqual(entry["Exec"], "tintora")
        self.assertEqual(entry["Terminal"], "false")
        self.assertEqual(len([c for c in entry["Categories"].split(";")
                              if c in ("AudioVideo", "Audio", "Video", "Development", "Education", "Game",
                                       "Graphics", "Network", "Office", "Science", "Settings", "System",
                                       "Utility")]), 1)

        with Tintora(app=self.path("bin/tintora")) as app:
            self.assertEqual(app.title(), "Tintora")
            self.assertEqual(app.geometry()[2:], (1200, 740))
            self.assertEqual(app.wm_class()[1], entry["StartupWMClass"])

            # the window shows the same picture as the installed icon
            icon = app.icon()
            self.assertIsNotNone(icon, "the window has no _NET_WM_ICON")
            with Image.open(self.path(
                    f"share/icons/hicolor/{WINDOW_ICON_SIZE}x{WINDOW_ICON_SIZE}/apps/{APP_ID}.png")) as installed:
                self.assertEqual(icon.tobytes(), installed.convert("RGBA").tobytes())
            self.assertEqual(app.close(), 0)


@unittest.skipUnless(PACKAGES, "no packages built (scripts/package)")
class DebianPackageTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = os.path.join(PACKAGES, f"tintora_{VERSION}_amd64.deb")

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).stdout.strip()

    def test_fields_and_contents(self):
        self.assertEqual([self.field(f) for f in ("Package", "Version", "Architecture")],
                         ["tintora", VERSION, "amd64"])
        depends = [d.split()[0] for d in self.field("Depends").split(", ")]
        # from dpkg-shlibdeps, the X11 libraries JUCE opens itself, and
        # libdbus, which the eyedropper opens at its first portal pick
        for library in ("libc6", "libstdc++6", "libfreetype6", "libpng16-16", "libx11-6", "libxext6", "libxrandr2",
                        "libdbus-1-3"):
            self.assertIn(library, depends)
        self.assertIn("xdg-utils", self.field("Recommends"))
        self.assertRegex(self.field("Maintainer"), rf"^{re.escape(VENDOR)} <[^>]+@[^>]+>$")

        tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", self.deb], capture_output=True, check=True).stdout
        names = subprocess.run(["tar", "-t"], input=tar, capture_output=True, check=True).stdout.decode().split()
        self.assertEqual({n[len("./usr/"):] for n in names if not n.endswith("/")}, expected_files())

        # stripped, as Debian ships programs
        self.assertNotIn(".symtab", run("readelf", "-S", "--wide", self._extracted("usr/bin/tintora")).stdout)

    def _extracted(self, member):
        target = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, target)
        subprocess.run(["dpkg-deb", "-x", self.deb, target], check=True)
        return os.path.join(target, member)

    def test_lintian_reports_no_errors_or_warnings(self):
        result = run("lintian", "--allow-root", self.deb)
        problems = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(problems, [])

    @unittest.skipUnless(os.geteuid() == 0, "installing a package needs root")
    def test_apt_installs_a_working_program_and_removes_every_file(self):
        if run("dpkg-query", "-W", "-f=${Status}", "tintora").stdout.startswith("install ok"):
            self.skipTest("tintora is already installed on this machine; not touching it")

        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        install = run("apt-get", "install", "-y", "--no-install-recommends", os.path.abspath(self.deb), env=env)
        try:
            self.assertEqual(install.returncode, 0, install.stdout + install.stderr)
            self.assertEqual(shutil.which("tintora", path="/usr/local/bin:/usr/bin:/bin"), "/usr/bin/tintora")
            self.assertTrue(os.path.exists(f"/usr/share/applications/{APP_ID}.desktop"))
            installed = [line for line in run("dpkg-query", "-L", "tintora").stdout.splitlines()
                         if os.path.isfile(line)]
            self.assertEqual(len(installed), len(expected_files()))

            with Tintora(app="/usr/bin/tintora") as app:
                self.assertEqual(app.geometry()[2:], (1200, 740))

                # Contrast: white as the background, then the strip shows its sample
                app.click(*centre(swatch_named("white")[1]))
                run_x("xdotool", "key", "b")
                white = lambda: dict((c, n) for n, c in app.content_shot().crop((0, 700, 1200, 740)).getcolors(1 << 16)).get(
                    (255, 255, 255), 0)
                self.assertTrue(wait_for(lambda: white() > 2000, timeout=10), "no contrast sample in the strip")
                self.assertEqual(app.close(), 0)

            contrast = run("/usr/bin/tintora", "--contrast", "#777777", "white")
            self.assertEqual(contrast.returncode, 0, contrast.stderr)
            self.assertEqual(contrast.stdout.split("\t")[4:6], ["4.47", "normal AA fail"])

            fixture = os.path.join(os.path.dirname(__file__), "..", "data", "scan")
            scan = run("/usr/bin/tintora", "--scan", "src/Palette.h", cwd=fixture)
            self.assertEqual(scan.returncode, 0, scan.stderr)
            self.assertIn("src/Palette.h:3:18: note: 0xff1e90ff (Colour (argb)): juce::Colours::dodgerblue exactly",
                          scan.stdout.splitlines())

            # The language server: a whole session, initialize to exit
            def framed(message):
                body = json.dumps(message).encode()
                return b"Content-Length: %d\r\n\r\n" % len(body) + body
            session = b"".join(framed(m) for m in (
                {"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}},
                {"jsonrpc": "2.0", "id": 2, "method": "shutdown"},
                {"jsonrpc": "2.0", "method": "exit"}))
            server = subprocess.run(["/usr/bin/tintora", "--lsp"], input=session, capture_output=True, timeout=60)
            self.assertEqual(server.returncode, 0, server.stderr)
            answers, rest = [], server.stdout
            while rest:
                header, _, rest = rest.partition(b"\r\n\r\n")
                length = int(header.split(b":")[1])
                answers.append(json.loads(rest[:length]))
                rest = rest[length:]
            self.assertEqual([a.get("id") for a in answers], [1, 2])
            self.assertIs(answers[0]["result"]["capabilities"]["colorProvider"], True)
        finally:
            remove = run("apt-get", "purge", "-y", "tintora", env=env)

        self.assertEqual(remove.returncode, 0, remove.stdout + remove.stderr)
        self.assertEqual([f for f in installed if os.path.exists(f)], [])
        self.assertFalse(os.path.exists("/usr/share/doc/tintora"))
        self.assertNotEqual(run("dpkg-query", "-W", "-f=${Status}", "tintora").stdout, "install ok installed")


if __name__ == "__main__":
    unittest.main()
