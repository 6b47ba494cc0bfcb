"""The Windows packages: the portable ZIP, and the installer run under Wine."""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "window"))

from tintora_session import CONTENT, run, wait_for  # noqa: E402
from wine_session import WineTintora, drive_c, ensure_prefix, stop_wine, wine, wine_env  # noqa: E402

PACKAGES = os.environ.get("TINTORA_PACKAGES_DIR", "")
EXE = os.environ.get("TINTORA_WINDOWS_EXE", "")
PREFIX = os.environ.get("TINTORA_WINEPREFIX", "") + "-installer"
VERSION = os.environ["TINTORA_VERSION"]
VENDOR = os.environ["TINTORA_VENDOR"]

INSTALL_DIR = ("Program Files", "Tintora")
SHORTCUT = ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Tintora", "Tintora.lnk")
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tintora"


def package(name):
    return os.path.join(PACKAGES, name)


class PortableZipTests(unittest.TestCase):
    def test_holds_the_program_its_licence_and_a_readme(self):
        with zipfile.ZipFile(package(f"Tintora-{VERSION}-win64.zip")) as z:
            self.assertEqual(sorted(z.namelist()), ["LICENSE.txt", "README.txt", "Tintora.exe"])

            with open(EXE, "rb") as built:
                self.assertEqual(z.read("Tintora.exe"), built.read())
            self.assertIn(b"GNU GENERAL PUBLIC LICENSE", z.read("LICENSE.txt"))

            readme = z.read("README.txt").decode("ascii")
            self.assertIn(f"Tintora {VERSION}", readme)
            self.assertIn("\r\n", readme)                  # Notepad-friendly line ends
            self.assertNotRegex(readme, r"@[A-Z_]+@")        # every placeholder filled in


class VsixTests(unittest.TestCase):
    """The VS Code extension for Windows: Tintora.exe inside, speaking the
    protocol as VS Code's client starts it (--stdio appended)."""

    def test_its_server_answers_a_session_started_as_vs_code_starts_it(self):
        with zipfile.ZipFile(package(f"tintora-vscode-{VERSION}-win32-x64.vsix")) as z:
            names = z.namelist()
            self.assertIn("extension/server/Tintora.exe", names)
            self.assertNotIn("extension/server/tintora", names)
            self.assertFalse([n for n in names if "/node_modules/" in n], "bundled: no node_modules")
            manifest = z.read("extension.vsixmanifest").decode()
            self.assertIn('TargetPlatform="win32-x64"', manifest)

            with open(EXE, "rb") as built:
                self.assertEqual(z.read("extension/server/Tintora.exe"), built.read())

            with tempfile.TemporaryDirectory() as folder:
                server = z.extract("extension/server/Tintora.exe", folder)

                ensure_prefix(os.environ.get("TINTORA_WINEPREFIX", ""))
                tests = os.path.join(os.path.dirname(__file__), "..", "lsp")
                command = json.dumps(["wine", server, "--lsp", "--stdio"])
                env = wine_env(os.environ.get("TINTORA_WINEPREFIX", ""), dict(os.environ, TINTORA_LSP_COMMAND=command))
                done = subprocess.run(["node", "--test", "--test-name-pattern=colours, picker forms", "protocol.test.js"],
                                      cwd=tests, env=env, capture_output=True, text=True, timeout=300)
                self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-2000:])
                self.assertIn("# pass 1", done.stdout)


class InstallerTests(unittest.TestCase):
    """Silent install, the installed program, silent uninstall, in a fresh prefix."""

    @classmethod
    def setUpClass(cls):
        ensure_prefix(PREFIX, fresh=True)

    @classmethod
    def tearDownClass(cls):
        stop_wine(PREFIX)

    def reg_query(self, key):
        return wine(PREFIX, "reg", "query", key, timeout=120)

    def test_installs_silently_runs_and_uninstalls_without_a_trace(self):
        installer = package(f"Tintora-{VERSION}-win64-setup.exe")
        self.assertTrue(run("file", "-b", installer).startswith("PE32+ executable (GUI) x86-64"))

        self.assertEqual(wine(PREFIX, installer, "/S").returncode, 0)

        installed = drive_c(PREFIX, *INSTALL_DIR)
        self.assertEqual(sorted(os.listdir(installed)), ["LICENSE.txt", "README.txt", "Tintora.exe", "Uninstall.exe"])

        with open(drive_c(PREFIX, *SHORTCUT), "rb") as f:
            shortcut = f.read()
        self.assertTrue(b"Tintora.exe" in shortcut or "Tintora.exe".encode("utf-16-le") in shortcut)

        entry = self.reg_query(UNINSTALL_KEY).stdout
        self.assertRegex(entry, r"DisplayName\s+REG_SZ\s+Tintora\s")
        self.assertRegex(entry, rf"DisplayVersion\s+REG_SZ\s+{re.escape(VERSION)}\s")
        self.assertRegex(entry, rf"Publisher\s+REG_SZ\s+{re.escape(VENDOR)}\s")
        self.assertIn(r"C:\Program Files\Tintora\Uninstall.exe", entry)

        # the installed program, as the shortcut starts it, and on the command line
        with WineTintora(PREFIX, r"C:\Program Files\Tintora\Tintora.exe") as app:
            self.assertEqual(app.geometry()[2:], CONTENT)
            self.assertEqual(app.close(), 0)

        palette = os.path.join(os.path.dirname(__file__), "..", "data", "scan", "src", "Palette.h")
        windows_path = "Z:" + os.path.abspath(palette).replace("/", "\\")
        scan = wine(PREFIX, r"C:\Program Files\Tintora\Tintora.exe", "--scan", windows_path, timeout=120)
        self.assertEqual(scan.returncode, 0, scan.stderr)
        self.assertIn(windows_path + ":3:18: note: 0xff1e90ff (Colour (argb)): juce::Colours::dodgerblue exactly",
                      scan.stdout.splitlines())

        self.assertEqual(wine(PREFIX, r"C:\Program Files\Tintora\Uninstall.exe", "/S").returncode, 0)
        # the uninstaller runs on from a copy of itself; wine() waited for it
        self.assertTrue(wait_for(lambda: not os.path.exists(installed), timeout=30),
                        f"left behind: {os.listdir(installed) if os.path.exists(installed) else ''}")
        self.assertFalse(os.path.exists(os.path.dirname(drive_c(PREFIX, *SHORTCUT))))
        self.assertNotEqual(self.reg_query(UNINSTALL_KEY).returncode, 0)

        leftovers = subprocess.run(["find", drive_c(PREFIX), "-iname", "tintora*"],
                                   capture_output=True, text=True).stdout.split("\n")
        self.assertEqual([f for f in leftovers if f], [])


if __name__ == "__main__":
    unittest.main()
