"""tintora --scan on a real tree: the fixture in tests/data/scan (every colour
form, in code and where it is not code) against its table of what must be
found, plus what git cannot hold, made in a copy: a link loop, a link to
nothing, an unreadable file, a file too large, ignored, hidden and build
folders. Then the three formats (SARIF checked against the published schema,
and its fixes applied and scanned again), standard input, the options, the
exit statuses, and one run over JUCE's own modules."""

import csv
import json
import os
import re
import shutil
import stat
import subprocess
import tempfile
import threading
import unittest

import jsonschema

from test_command_line import APP, SOURCE, VERSION, no_display_env

FIXTURE = os.path.join(SOURCE, "tests", "data", "scan")
SCHEMA = os.path.join(SOURCE, "tests", "data", "sarif-schema-2.1.0.json")
JUCE_MODULES = "/usr/share/juce/modules"


def scan(*args, cwd=None, stdin=b"", user=None):
    """(exit code, stdout, stderr) of `tintora --scan ARGS`"""
    command = [APP, "--scan", *args]
    if user is not None:
        command = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups", *command]
    done = subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          cwd=cwd, env=no_display_env(), timeout=120)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def expected_table():
    with open(os.path.join(FIXTURE, "expected.tsv"), encoding="utf-8") as file:
        lines = [line for line in file if not line.startswith("#")]
    return [dict(row) for row in csv.DictReader(lines, delimiter="\t")]


def rows(json_lines):
    """The JSON report as the table's rows, paths without a leading ./"""
    result = []
    for line in json_lines.splitlines():
        literal = json.loads(line)
        result.append({
            "path": literal["path"].removeprefix("./"), "line": str(literal["line"]), "column": str(literal["column"]),
            "form": literal["form"], "colour": literal["colour"], "nearest": literal["nearest"],
            "rules": ",".join(d["rule"] for d in literal["diagnostics"]) or "-"})
    return result


def offset_of(text, line, column):
    """The index in `text` of a SARIF line and UTF-16 column (both from 1);
    lines end at LF, CRLF or CR; a byte that was not UTF-8 is one unit"""
    starts = [0] + [m.end() for m in re.finditer(r"\r\n|\n|\r", text)]
    index, units = starts[line - 1], 0
    while units < column - 1:
        units += 2 if ord(text[index]) > 0xffff else 1
        index += 1
    return index


class FixtureTree:
    """A copy of the fixture with what git cannot hold added to it"""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tintora-scan-")
        os.chmod(self.root, 0o755)
        self.tree = os.path.join(self.root, "tree")
        shutil.copytree(FIXTURE, self.tree)
        os.remove(os.path.join(self.tree, "expected.tsv"))

        def write(path, text):
            full = os.path.join(self.tree, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as file:
                file.write(text)

        # Left out: ignored by .gitignore (a folder, a pattern), hidden, build
        write(".gitignore", "# generated code\ngenerated/\n*.gen.h\n!keep.gen.h\n")
        write("src/generated/Colours.cpp", "auto a = juce::Colour (0x123456);\n")
        write("src/old.gen.h", "auto a = juce::Colour (0x123456);\n")
        write(".cache/x.cpp", "auto a = juce::Colour (0x123456);\n")
        write("build-debug/x.cpp", "auto a = juce::Colour (0x123456);\n")
        # Taken back in by the ! rule
        write("src/keep.gen.h", "auto a = juce::Colours::navy;\n")
        # A link loop, and a link to nothing: both said, neither stops the scan
        os.symlink("..", os.path.join(self.tree, "src", "loop"))
        os.symlink("nowhere.h", os.path.join(self.tree, "src", "dangling.h"))
        # Too large to read: skipped with a note (sparse, so it costs no disk)
        with open(os.path.join(self.tree, "src", "huge.cpp"), "wb") as file:
            file.truncate(17 * 1024 * 1024)
        for folder, _, files in os.walk(self.root):
            os.chmod(folder, 0o755)
            for name in files:
                if not os.path.islink(os.path.join(folder, name)):
                    os.chmod(os.path.join(folder, name), 0o644)

    def add_unreadable(self):
        path = os.path.join(self.tree, "src", "locked.cpp")
        with open(path, "w", encoding="utf-8") as file:
            file.write("auto a = juce::Colour (0xff000000);\n")
        os.chmod(path, 0)
        return path

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class FixtureTests(unittest.TestCase):
    def setUp(self):
        self.fixture = FixtureTree()
        self.addCleanup(self.fixture.remove)

    def expected_in_copy(self):
        """The table, plus the one file the ! rule takes back in"""
        table = expected_table()
        keep = {"path": "src/keep.gen.h", "line": "1", "column": "10", "form": "Colours::name",
                "colour": "0xff000080", "nearest": "juce::Colours::navy", "rules": "-"}
        return sorted(table + [keep], key=lambda r: (r["path"], int(r["line"]), int(r["column"])))

    def test_finds_what_the_table_says_and_leaves_out_what_is_not_read(self):
        code, out, err = scan(".", "--format", "json", cwd=self.fixture.tree)
        found = sorted(rows(out), key=lambda r: (r["path"], int(r["line"]), int(r["column"])))
        self.assertEqual(found, self.expected_in_copy())
        self.assertEqual(code, 1, "alpha-trap warnings were found")

        # What was skipped is said, once each, and stops nothing
        self.assertIn("src/ui/Blob.cpp: skipped: not text", err)
        self.assertIn("src/huge.cpp: skipped: larger than 16 MiB", err)
        self.assertIn("./src/loop: skipped: a link to a folder inside the walk, already scanned as .\n", err)
        self.assertIn("src/dangling.h: skipped: a link to nothing", err)
        # Notes as the lines show them: each literal's line, and the rules' notes
        notes = len(re.findall(r"^\S+: note: ", scan(".", cwd=self.fixture.tree)[1], re.M))
        self.assertEqual(notes, 25 + 10)
        self.assertRegex(err, r"6 files, 25 colour literals, 2 warnings, 35 notes; "
                              r"2 colour calls with arguments that are not literals skipped; "
                              r"read as JUCE 8\.0\.12, the latest known \(nothing in the tree says which\)\n$")
        for left_out in ("generated", "old.gen.h", ".cache", "build-debug"):
            self.assertNotIn(left_out, out + err)

    def test_links_to_folders_are_said_for_what_they_are(self):
        # A link to a sibling folder, one to a folder outside the walk (twice,
        # and once to a folder inside it), besides the fixture's link loop:
        # a folder inside the walk is read under its own name, one outside it
        # through its first link, each once
        outside = os.path.join(self.fixture.root, "outside")
        os.makedirs(os.path.join(outside, "deeper"))
        with open(os.path.join(outside, "deeper", "More.cpp"), "w", encoding="utf-8") as file:
            file.write("auto a = juce::Colour (0xff102030);\n")
        src = os.path.join(self.fixture.tree, "src")
        os.symlink("ui", os.path.join(src, "alias"))
        os.symlink(os.path.join("..", "..", "outside"), os.path.join(src, "first"))
        os.symlink(os.path.join("..", "..", "outside"), os.path.join(src, "second"))
        os.symlink(os.path.join("..", "..", "outside", "deeper"), os.path.join(src, "third"))

        code, out, err = scan(".", "--format", "json", cwd=self.fixture.tree)
        self.assertEqual(code, 1, err)
        said = [line.removeprefix("tintora: ") for line in err.splitlines() if "skipped: a link to a folder" in line]
        self.assertEqual(said, [
            "./src/alias: skipped: a link to a folder inside the walk, to be scanned as ./src/ui",
            "./src/loop: skipped: a link to a folder inside the walk, already scanned as .",
            "./src/second: skipped: a link to a folder outside the walk, already scanned as ./src/first",
            "./src/third: skipped: a link to a folder outside the walk, already scanned as ./src/first/deeper",
        ])
        paths = [r["path"] for r in rows(out)]
        self.assertEqual(paths, sorted(paths, key=lambda p: p.split("/")), "the walk's order")
        self.assertEqual(paths.count("src/first/deeper/More.cpp"), 1)
        self.assertFalse([p for p in paths if p.startswith(("src/alias/", "src/second/", "src/third/"))])
        self.assertEqual(sorted(set(paths) - {"src/first/deeper/More.cpp"}),
                         sorted({r["path"] for r in self.expected_in_copy()}))

    def test_an_unreadable_file_is_named_and_exits_2_while_the_rest_is_reported(self):
        self.fixture.add_unreadable()
        user = 65534 if os.geteuid() == 0 else None    # nobody: root reads anything
        code, out, err = scan(".", "--format", "json", cwd=self.fixture.tree, user=user)
        self.assertEqual(code, 2, err)
        self.assertRegex(err, r"tintora: \./src/locked\.cpp: cannot be read")
        self.assertEqual(len(out.splitlines()), len(self.expected_in_copy()))

    def test_a_folder_named_is_scanned_even_if_it_would_be_left_out(self):
        code, out, _ = scan("build-debug", ".cache/x.cpp", cwd=self.fixture.tree)
        self.assertEqual(code, 1)
        self.assertEqual([line.split(": ")[0] for line in out.splitlines() if ": warning:" in line],
                         ["build-debug/x.cpp:1:10", ".cache/x.cpp:1:10"])

    def test_text_lines_are_what_compilers_write(self):
        _, out, _ = scan("src/Look.cpp", cwd=self.fixture.tree)
        line = re.compile(r"^src/Look\.cpp:(\d+):(\d+): (note|warning): (.+)$")
        for text in out.splitlines():
            self.assertRegex(text, line)
        self.assertIn("src/Look.cpp:10:23: warning: six hex digits: JUCE reads this as 0x001e90ff, fully "
                      "transparent; write 0xff1e90ff for the opaque colour (nearest juce::Colours::dodgerblue, "
                      "dE00 0.00) [alpha-trap]", out.splitlines())
        self.assertIn("src/Look.cpp:13:23: note: 0xff1e90ff is Colours::dodgerblue exactly [exact-name]",
                      out.splitlines())
        self.assertIn("src/Look.cpp:8:7: note: 0xff2c2c2c (Colour (argb)): nearest juce::Colours::black "
                      "0xff000000, dE00 11.17", out.splitlines())

    def test_sarif_validates_and_its_fixes_make_the_code_right(self):
        code, out, _ = scan(".", "--format", "sarif", cwd=self.fixture.tree)
        self.assertEqual(code, 1)
        log = json.loads(out)
        with open(SCHEMA, encoding="utf-8") as file:
            jsonschema.Draft4Validator(json.load(file)).validate(log)

        run = log["runs"][0]
        self.assertEqual([r["id"] for r in run["tool"]["driver"]["rules"]], ["alpha-trap", "exact-name", "near-duplicate", "alpha-range"])
        self.assertEqual(run["columnKind"], "utf16CodeUnits")
        results = run["results"]
        by_rule = {}
        for result in results:
            by_rule.setdefault(result["ruleId"], []).append(result)
            self.assertEqual(run["tool"]["driver"]["rules"][result["ruleIndex"]]["id"], result["ruleId"])
        self.assertEqual((len(by_rule["alpha-trap"]), len(by_rule["exact-name"]), len(by_rule["near-duplicate"])), (2, 9, 1))
        duplicate = by_rule["near-duplicate"][0]
        self.assertEqual(duplicate["locations"][0]["physicalLocation"]["region"]["startLine"], 4)
        # Its other colour: where 0xff1e90ff is first written in the tree
        other = duplicate["relatedLocations"][0]["physicalLocation"]
        self.assertEqual((other["artifactLocation"]["uri"], other["region"]["startLine"]), ("src/Look.cpp", 9))

        # Every fix applied, from the last to the first in each file: the
        # scan then finds no trap and no literal that a name could replace
        edits = {}
        for result in results:
            for fix in result.get("fixes", []):
                for change in fix["artifactChanges"]:
                    for replacement in change["replacements"]:
                        edits.setdefault(change["artifactLocation"]["uri"], []).append(
                            (replacement["deletedRegion"], replacement["insertedContent"]["text"]))
        self.assertEqual(sorted(edits), ["src/Look.cpp", "src/Palette.h", "src/ui/Wide.inl"])
        for uri, changes in edits.items():
            path = os.path.join(self.fixture.tree, uri)
            with open(path, encoding="utf-8", errors="surrogateescape", newline="") as file:
                text = file.read()
            spans = [(offset_of(text, r["startLine"], r["startColumn"]), offset_of(text, r["endLine"], r["endColumn"]), new)
                     for r, new in changes]
            for start, end, new in sorted(spans, reverse=True):
                text = text[:start] + new + text[end:]
            with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="") as file:
                file.write(text)

        code, out, err = scan(".", "--format", "json", cwd=self.fixture.tree)
        self.assertEqual(code, 0, out + err)
        said = [(r["path"], r["line"], r["rules"]) for r in rows(out) if r["rules"] != "-"]
        # Left: the near-duplicate, which has no fix, and the trap's opaque
        # colour, which turns out to be dodgerblue: a second round's fix
        self.assertEqual(said, [("src/Look.cpp", "10", "exact-name"), ("src/Palette.h", "4", "near-duplicate")])
        colours = {(r["path"], r["line"]): r["colour"] for r in rows(out)}
        self.assertEqual(colours[("src/Look.cpp", "10")], "0xff1e90ff")
        self.assertEqual(colours[("src/Look.cpp", "20")], "0xfffebc27")
        self.assertEqual(colours[("src/Look.cpp", "9")], "0xff1e90ff")

    def test_standard_input_with_its_name_and_the_options(self):
        with open(os.path.join(FIXTURE, "src", "Palette.h"), "rb") as file:
            palette = file.read()

        code, out, _ = scan("-", "--stdin-name", "include/Palette.h", "--format", "json", stdin=palette)
        self.assertEqual(code, 0)
        self.assertEqual([(r["path"], r["line"]) for r in rows(out)],
                         [("include/Palette.h", "3"), ("include/Palette.h", "4"), ("include/Palette.h", "5")])

        # Only what is near a JUCE colour; a wider reach for duplicates
        _, out, _ = scan("src/Look.cpp", "--max-delta-e", "0.5", "--format", "json", cwd=self.fixture.tree)
        self.assertTrue(all(json.loads(line)["deltaE"] <= 0.5 for line in out.splitlines()))
        self.assertNotIn("0xff2c2c2c", out)
        near = "src/Look.cpp:17:23: note: 0xffff0000 is dE00 19.66 from 0xffff8000 at src/Look.cpp:16:23"
        _, out, _ = scan("src/Look.cpp", cwd=self.fixture.tree)
        self.assertNotIn(near, out)
        _, out, _ = scan("src/Look.cpp", "--duplicate-delta-e", "20", cwd=self.fixture.tree)
        self.assertIn(near, out)

        # Other extensions
        _, out, _ = scan(".", "--ext", "inl,.H", "--format", "json", cwd=self.fixture.tree)
        self.assertEqual(sorted({r["path"] for r in rows(out)}), ["src/Palette.h", "src/keep.gen.h", "src/ui/Wide.inl"])

    def test_mistakes_exit_2_and_a_missing_path_does_not_stop_the_others(self):
        cases = {
            "no path": ([], "--scan needs a file or folder"),
            "bad format": (["x", "--format", "xml"], "--format with --scan takes text, json or sarif"),
            "bad distance": (["x", "--max-delta-e", "near"], "--max-delta-e takes a distance"),
            "bad extension": (["x", "--ext", "a/b"], "--ext: '.a/b' is not an extension"),
            "unknown option": (["x", "--fast"], "unknown option '--fast' for --scan"),
            "two stdins": (["-", "-"], "- may be given once"),
        }
        for name, (args, message) in cases.items():
            with self.subTest(name):
                code, out, err = scan(*args)
                self.assertEqual((code, out), (2, ""))
                self.assertIn(message, err)

        code, out, err = scan("missing.cpp", "src/Palette.h", cwd=self.fixture.tree)
        self.assertEqual(code, 2)
        self.assertIn("tintora: missing.cpp: no such file or folder", err)
        self.assertIn("src/Palette.h:3:18: note:", out)

    def test_an_output_that_cannot_be_written_exits_3(self):
        with open("/dev/full", "wb") as full:
            done = subprocess.run([APP, "--scan", FIXTURE], stdout=full, stderr=subprocess.PIPE,
                                  env=no_display_env(), timeout=60)
        self.assertEqual(done.returncode, 3)
        self.assertIn(b"could not write", done.stderr)


class FormatLayoutTests(unittest.TestCase):
    """The JSON and SARIF texts byte for byte: each JSON line laid out as
    json.dumps lays it out (", " and ": " apart, anything past ASCII and every
    control character as a lower-case \\u escape), the SARIF log indented by
    two with CRLF line ends, and the fields in their order"""

    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="tintora-scan-layout-")
        self.addCleanup(shutil.rmtree, self.tree, ignore_errors=True)

    def write(self, path, text):
        full = os.path.join(os.fsencode(self.tree), os.fsencode(path))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as file:
            file.write(text.encode())

    def test_awkward_paths_keep_the_layout_and_read_back(self):
        shutil.copytree(os.path.join(FIXTURE, "src"), os.path.join(self.tree, "src"))
        names = {"src/Grün Ton.cpp": "src/Grün Ton.cpp", "src/emoji 😀.h": "src/emoji 😀.h",
                 'src/bell\atab\tquote"back\\slash.cpp': 'src/bell\atab\tquote"back\\slash.cpp',
                 b"src/not-utf8-\xff.cpp": "src/not-utf8-\ufffd.cpp"}
        for name in names:
            self.write(name, "auto a = juce::Colour (0x123456);\nauto b = juce::Colour (0xff123457);\n")

        code, out, _ = scan("src", "--format", "json", cwd=self.tree)
        self.assertEqual(code, 1)
        lines = out.splitlines()
        self.assertEqual(lines, [json.dumps(json.loads(line)) for line in lines])
        self.assertLessEqual(set(names.values()), {json.loads(line)["path"] for line in lines})

        code, out, _ = scan("src", "--format", "sarif", cwd=self.tree)
        self.assertEqual(code, 1)
        self.assertEqual(out, json.dumps(json.loads(out), indent=2).replace("\n", "\r\n") + "\n")

    def test_one_files_report_is_exactly_this(self):
        # A trap, an exact name and a near-duplicate of it, in a file whose
        # name is not ASCII; the nearest colours as --nearest gives them
        self.write("src/Grün Ton.cpp", "auto a = juce::Colour (0x1e90ff);\n"
                                       "auto b = juce::Colour (0xff1e90ff);\n"
                                       "auto c = juce::Colour (0xff1e90fe);\n")
        path, uri = "src/Grün Ton.cpp", "src/Gr%C3%BCn%20Ton.cpp"
        dodgerblue = "juce::Colours::dodgerblue"

        def nearest(colour):
            name, value, distance = subprocess.run([APP, "--nearest", colour], capture_output=True, text=True,
                                                   env=no_display_env()).stdout.split("\t")[2:5]
            return {"nearest": name, "nearestValue": value, "deltaE": float(distance), "exact": value == colour}

        def place(line, start, end, names=("line", "column", "endLine", "endColumn")):
            return dict(zip(names, (line, start, line, end)))

        def literal(line, code, colour, diagnostics):
            return {"path": path, **place(line, 10, 10 + len(code)), "form": "Colour (argb)", "code": code,
                    "colour": colour, **nearest(colour), "diagnostics": diagnostics}

        code, out, _ = scan("src", "--format", "json", cwd=self.tree)
        self.assertEqual(code, 1)
        duplicate = json.loads(out.splitlines()[2])["diagnostics"][0]["message"]
        self.assertTrue(duplicate.startswith("0xff1e90fe is dE00 "), duplicate)
        trap = ("six hex digits: JUCE reads this as 0x001e90ff, fully transparent; write 0xff1e90ff for the opaque "
                f"colour (nearest {dodgerblue}, dE00 0.00)")
        exact = f"0xff1e90ff is {dodgerblue} exactly"
        expected = [
            literal(1, "juce::Colour (0x1e90ff)", "0x001e90ff", [
                {"rule": "alpha-trap", "level": "warning", "message": trap, "fix": {**place(1, 24, 32), "text": "0xff1e90ff"}}]),
            literal(2, "juce::Colour (0xff1e90ff)", "0xff1e90ff", [
                {"rule": "exact-name", "level": "note", "message": exact, "fix": {**place(2, 10, 35), "text": dodgerblue}}]),
            literal(3, "juce::Colour (0xff1e90fe)", "0xff1e90fe", [
                {"rule": "near-duplicate", "level": "note", "message": duplicate, "other": {**place(2, 10, 35), "path": path}}]),
        ]
        self.assertEqual(out, "".join(json.dumps({**line, "juceVersion": "8.0.12"}) + "\n" for line in expected))

        def region(line, start, end):
            return place(line, start, end, ("startLine", "startColumn", "endLine", "endColumn"))

        def location(line):
            return {"physicalLocation": {"artifactLocation": {"uri": uri}, "region": region(line, 10, 35 if line > 1 else 33)}}

        def fix(description, deleted, text):
            return [{"description": {"text": description}, "artifactChanges": [{"artifactLocation": {"uri": uri},
                     "replacements": [{"deletedRegion": deleted, "insertedContent": {"text": text}}]}]}]

        code, out, _ = scan("src", "--format", "sarif", cwd=self.tree)
        self.assertEqual(code, 1)
        driver = json.loads(out)["runs"][0]["tool"]["driver"]
        self.assertEqual((driver["name"], driver["version"], [r["id"] for r in driver["rules"]]),
                         ("Tintora", VERSION, ["alpha-trap", "exact-name", "near-duplicate", "alpha-range"]))
        results = [
            {"ruleId": "alpha-trap", "ruleIndex": 0, "level": "warning", "message": {"text": trap}, "locations": [location(1)],
             "fixes": fix("Write the alpha: 0xff1e90ff", region(1, 24, 32), "0xff1e90ff")},
            {"ruleId": "exact-name", "ruleIndex": 1, "level": "note", "message": {"text": exact}, "locations": [location(2)],
             "fixes": fix(f"Write {dodgerblue}", region(2, 10, 35), dodgerblue)},
            {"ruleId": "near-duplicate", "ruleIndex": 2, "level": "note", "message": {"text": duplicate}, "locations": [location(3)],
             "relatedLocations": [{**location(2), "id": 0, "message": {"text": "the other colour"}}]},
        ]
        log = {"$schema": "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json",
               "version": "2.1.0",
               "runs": [{"tool": {"driver": driver}, "columnKind": "utf16CodeUnits",
                         "properties": {"juceVersion": "8.0.12"}, "results": results}]}
        self.assertEqual(out, json.dumps(log, indent=2).replace("\n", "\r\n") + "\n")


class JuceVersionTests(unittest.TestCase):
    """Which JUCE the code is read as: --juce, else what the tree says"""

    def test_the_version_decides_how_fromHSV_reads_a_uint8_alpha(self):
        code = "auto c = juce::Colour::fromHSV (0.1f, 0.2f, 0.3f, (juce::uint8) 128);\n"
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "Source"))
            with open(os.path.join(root, "Source", "Look.cpp"), "w") as file:
                file.write(code)

            def colour(*options):
                status, out, err = scan("Source", "--format", "json", *options, cwd=root)
                found = json.loads(out)
                rules = [d["rule"] for d in found["diagnostics"]]
                return status, found["colour"], rules, found["juceVersion"], err.splitlines()[-1].split("; ")[-1]

            # JUCE 8.0.11 on: a uint8 alpha; before, 128.0f clipped to opaque, which alpha-range says
            self.assertEqual(colour(), (0, "0x804c463d", [], "8.0.12",
                                        "read as JUCE 8.0.12, the latest known (nothing in the tree says which)"))
            self.assertEqual(colour("--juce", "7.0.5"), (1, "0xff4c463d", ["alpha-range"], "7.0.5",
                                                         "read as JUCE 7.0.5, as --juce says"))

            # A file inside a project reads as its project's CMake says
            with open(os.path.join(root, "CMakeLists.txt"), "w") as file:
                file.write("cmake_minimum_required (VERSION 3.22)\nfind_package (JUCE 7.0.5 CONFIG REQUIRED)\n")
            status, out, err = scan("Source/Look.cpp", "--format", "json", cwd=root)
            self.assertEqual((json.loads(out)["colour"], json.loads(out)["juceVersion"]), ("0xff4c463d", "7.0.5"))
            self.assertIn("read as JUCE 7.0.5, as ", err)

        for bad in ("8.0.x", "", "8.0.12.1", "-1"):
            status, out, err = scan("-", "--juce", bad)
            self.assertEqual((status, out), (2, ""), bad)
            self.assertIn("--juce takes a JUCE version", err)


class StandardInputLimitTests(unittest.TestCase):
    def test_standard_input_past_16_mib_is_skipped_without_reading_it_all(self):
        # 256 MiB offered through a pipe: the scan reads a little past 16 MiB,
        # says it skipped the text (a note: the status stays 0) and ends, so
        # the writer meets a closed pipe long before the end, and the program
        # never held the text
        chunk = b"auto c = juce::Colour (0x123456);\n" * 32768
        total = 256 << 20
        process = subprocess.Popen([APP, "--scan", "-", "--juce", "8.0.12"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=no_display_env())
        watchdog = threading.Timer(120, process.kill)
        watchdog.start()
        written = 0
        try:
            while written < total:
                process.stdin.write(chunk)
                written += len(chunk)
            process.stdin.close()
        except BrokenPipeError:
            pass
        finally:
            out, err = process.stdout.read(), process.stderr.read()
            _, status, usage = os.wait4(process.pid, 0)
            process.returncode = os.waitstatus_to_exitcode(status)
            watchdog.cancel()
            for stream in (process.stdin, process.stdout, process.stderr):
                try:
                    stream.close()
                except BrokenPipeError:
                    pass

        self.assertLess(written, total, "the whole input was read")
        self.assertEqual((process.returncode, out), (0, b""))
        self.assertEqual(err.decode().splitlines(), ["tintora: <stdin>: skipped: larger than 16 MiB (the rest is left unread)",
                                                     "tintora: 1 file, 0 colour literals, 0 warnings, 0 notes; read as JUCE "
                                                     "8.0.12, as --juce says"])
        self.assertLess(usage.ru_maxrss * 1024, total // 4)


class ReadmeExampleTests(unittest.TestCase):
    def test_the_readmes_scan_prints_what_the_readme_shows(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as file:
            readme = file.read()
        section = readme[readme.index("### In the code: `--scan`"):]
        source = re.search(r"Given `(.+?)`:\n\n```cpp\n(.*?)```", section, re.S)
        console = re.search(r"```console\n\$ tintora (.+?)\n(.*?)```", section, re.S)
        summary = re.search(r"on standard error `(.+?)`\)", section, re.S)

        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, source.group(1))
            os.makedirs(os.path.dirname(path))
            with open(path, "w", encoding="utf-8") as file:
                file.write(source.group(2))
            code, out, err = scan(*console.group(1).split()[1:], cwd=root)

        self.assertEqual(code, 1)
        self.assertEqual(out, console.group(2))
        self.assertEqual(err, " ".join(summary.group(1).split()) + "\n")


class JuceModulesTests(unittest.TestCase):
    @unittest.skipUnless(os.path.isdir(JUCE_MODULES), "juce-modules-source is not installed")
    def test_juces_own_modules_scan_without_error(self):
        code, out, err = scan(JUCE_MODULES, "--format", "json")
        self.assertIn(code, (0, 1), err)
        self.assertNotIn("cannot be read", err)
        literals = [json.loads(line) for line in out.splitlines()]
        self.assertGreater(len(literals), 100)
        # Three read by hand in JUCE 7.0.5's look-and-feels: a close button's
        # Colour (0xff9A131D), Colour (0xff00b0b9).withAlpha (0.4f), and an
        # SVG's stop-color="#adf" in a string
        found = {(os.path.basename(l["path"]), l["line"], l["form"], l["colour"]) for l in literals}
        for literal in (("juce_LookAndFeel_V4.cpp", 163, "Colour (argb)", "0xff9a131d"),
                        ("juce_LookAndFeel_V4.cpp", 449, "Colour (argb).withAlpha", "0x6600b0b9"),
                        ("juce_LookAndFeel_V2.cpp", 2807, "CSS text", "0xffaaddff")):
            self.assertIn(literal, found)


if __name__ == "__main__":
    unittest.main()
