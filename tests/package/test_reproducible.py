"""The same sources build to the same bytes.

The packages (scripts/package, before the tests) are built a second time from
a copy of the same sources in another folder, minutes later, with another
umask, time zone and locale. The packages, their SHA256SUMS, and both
programs must be identical byte for byte; where they are not, diffoscope's
report on each goes to the test artefacts (reproducible/)."""

import calendar
import filecmp
import glob
import io
import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest
import zipfile

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PACKAGES = os.environ["TINTORA_PACKAGES_DIR"]
VERSION = os.environ["TINTORA_VERSION"]
ARTEFACTS = os.path.join(os.environ.get("TINTORA_ARTEFACTS", tempfile.gettempdir()), "reproducible")
REPORT_LIMIT = 5_000_000

DEB = f"tintora_{VERSION}_amd64.deb"
ZIP = f"Tintora-{VERSION}-win64.zip"
INSTALLER = f"Tintora-{VERSION}-win64-setup.exe"
VSIX_LINUX = f"tintora-vscode-{VERSION}-linux-x64.vsix"
VSIX_WINDOWS = f"tintora-vscode-{VERSION}-win32-x64.vsix"

# What is compared, as paths below a source tree
ARTEFACTS_BUILT = {
    DEB: f"build/packages/{DEB}",
    ZIP: f"build/packages/{ZIP}",
    INSTALLER: f"build/packages/{INSTALLER}",
    VSIX_LINUX: f"build/packages/{VSIX_LINUX}",
    VSIX_WINDOWS: f"build/packages/{VSIX_WINDOWS}",
    "SHA256SUMS": "build/packages/SHA256SUMS",
    "tintora": "build/release/app/Tintora_artefacts/Release/tintora",
    "Tintora.exe": "build/windows/app/Tintora_artefacts/Release/Tintora.exe",
}

# The second build's surroundings, each unlike the usual: a umask of 077
# (everything private to its owner, where 022 is usual); a time zone fourteen
# hours east of UTC (as POSIX writes it: needs no tzdata); German (month
# names, collation, decimal comma), compiled into a folder of its own.
UMASK = 0o077
TIME_ZONE = "<+14>-14"
LOCALE = "de_DE.UTF-8"


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def build_epoch():
    """The time the build records, found as the build finds it."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    return int(run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"], check=True).stdout)


class ReproducibleBuildTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(ARTEFACTS, exist_ok=True)
        for old in glob.glob(os.path.join(ARTEFACTS, "*.diffoscope.txt")):
            os.remove(old)
        cls.work = tempfile.mkdtemp(prefix="tintora-rebuild-")
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        cls.other = os.path.join(cls.work, "somewhere", "else", "tintora-src")

        locales = os.path.join(cls.work, "locales")
        os.makedirs(locales)
        made = run(["localedef", "-i", "de_DE", "-f", "UTF-8", os.path.join(locales, LOCALE)])
        if made.returncode not in (0, 1):  # 1: made, with warnings
            raise RuntimeError(f"localedef failed: {made.stderr}")

        env = dict(os.environ, TZ=TIME_ZONE, LANG=LOCALE, LC_ALL=LOCALE, LOCPATH=locales)
        umask = lambda: os.umask(UMASK)  # noqa: E731

        # The sources as they stand (uncommitted changes too, and the
        # history, which dates the build), without the first build
        os.makedirs(cls.other)
        copy = subprocess.Popen(["tar", "-C", SOURCE, "--exclude=./build", "-cf", "-", "."],
                                stdout=subprocess.PIPE)
        subprocess.run(["tar", "-C", cls.other, "--no-same-owner", "--no-same-permissions",
                        "--touch", "-xf", "-"], stdin=copy.stdout, check=True, preexec_fn=umask)
        copy.stdout.close()
        if copy.wait() != 0:
            raise RuntimeError("could not copy the sources")

        cls.log = os.path.join(ARTEFACTS, "second-build.log")
        with open(cls.log, "w") as log:
            cls.built = subprocess.run([os.path.join(cls.other, "scripts", "package")], cwd=cls.other,
                                       env=env, stdout=log, stderr=subprocess.STDOUT, preexec_fn=umask)

    def setUp(self):
        self.assertEqual(self.built.returncode, 0, f"the second build failed; its log: {self.log}")

    def assert_identical(self, names):
        differing = []
        for name in names:
            first = os.path.join(SOURCE, ARTEFACTS_BUILT[name])
            second = os.path.join(self.other, ARTEFACTS_BUILT[name])
            if filecmp.cmp(first, second, shallow=False):
                continue
            report = os.path.join(ARTEFACTS, f"{name}.diffoscope.txt")
            try:
                text = subprocess.run(["diffoscope", "--text", "-", "--no-progress", first, second],
                                      capture_output=True, timeout=900).stdout
            except subprocess.TimeoutExpired as e:
                text = (e.stdout or b"") + b"\n[diffoscope timed out]\n"
            # Headers, strings and file lists come first; a binary's
            # differences can run to tens of MB after them
            with open(report, "wb") as f:
                f.write(text[:REPORT_LIMIT])
                if len(text) > REPORT_LIMIT:
                    f.write(b"\n[cut here: the whole report ran to %d bytes]\n" % len(text))
            differing.append(f"{name}: {report}")
        self.assertEqual(differing, [], "built twice, these differ (diffoscope's reports named)")

    def test_packages_are_identical(self):
        self.assert_identical([DEB, ZIP, INSTALLER, VSIX_LINUX, VSIX_WINDOWS, "SHA256SUMS"])

    def test_programs_are_identical(self):
        self.assert_identical(["tintora", "Tintora.exe"])

    def test_packages_record_the_time_of_the_sources_not_of_the_build(self):
        """Every file time in the .deb and the ZIP is the build's one time
        (an archive normalised to the epoch of 1970 would be reproducible
        too, but would say nothing true)."""
        epoch = build_epoch()

        deb = os.path.join(PACKAGES, DEB)
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(data)) as tar:
            times = {member.name: member.mtime for member in tar.getmembers()}
        self.assertIn("./usr/bin/tintora", times)
        self.assertEqual(set(times.values()), {epoch}, times)

        # ZIP keeps local time without a zone; the extended field has UTC
        with zipfile.ZipFile(os.path.join(PACKAGES, ZIP)) as z:
            for info in z.infolist():
                with self.subTest(member=info.filename):
                    self.assertEqual(utc_time_of(info), epoch)

        # A .vsix is a ZIP too, written by the extension's packager: local
        # time without a zone, which the packaging sets to UTC
        for vsix in (VSIX_LINUX, VSIX_WINDOWS):
            with zipfile.ZipFile(os.path.join(PACKAGES, vsix)) as z:
                for info in z.infolist():
                    with self.subTest(vsix=vsix, member=info.filename):
                        self.assertEqual(zip_local_time(info), epoch - epoch % 2)


def zip_local_time(info):
    """A ZIP member's DOS time (two-second steps), read as UTC."""
    return calendar.timegm(info.date_time + (0, 0, 0))


def utc_time_of(info):
    """The modification time from a ZIP member's extended-timestamp field (0x5455)."""
    extra = info.extra
    while len(extra) >= 4:
        tag, size = int.from_bytes(extra[0:2], "little"), int.from_bytes(extra[2:4], "little")
        if tag == 0x5455 and size >= 5 and extra[4] & 1:
            return int.from_bytes(extra[5:9], "little")
        extra = extra[4 + size:]
    raise AssertionError(f"{info.filename} has no extended time stamp")


class ChecksumTests(unittest.TestCase):
    def test_sums_name_the_three_packages_and_match_them(self):
        with open(os.path.join(PACKAGES, "SHA256SUMS")) as f:
            named = sorted(line.split(None, 1)[1].strip().lstrip("*") for line in f if line.strip())
        self.assertEqual(named, sorted([DEB, ZIP, INSTALLER, VSIX_LINUX, VSIX_WINDOWS]))

        checked = run(["sha256sum", "--check", "--strict", "SHA256SUMS"], cwd=PACKAGES)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)


if __name__ == "__main__":
    unittest.main()
