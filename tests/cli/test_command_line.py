"""Tintora on the command line: options, exit codes, what goes to stdout and
stderr, JSON read back, batches from standard input, and the README's example.
None of it needs a display."""

import json
import os
import re
import select
import subprocess
import tempfile
import unittest

APP = os.environ["TINTORA_APP"]
VERSION = os.environ["TINTORA_VERSION"]
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def no_display_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(extra)
    return env


def tintora(*args, stdin=b"", env=None, stdout=subprocess.PIPE):
    """Runs the program; (exit code, stdout as text, stderr as text)."""
    done = subprocess.run([APP, *args], input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                          env=env or no_display_env(), timeout=120)
    out = done.stdout.decode("utf-8") if done.stdout is not None else ""
    return done.returncode, out, done.stderr.decode("utf-8")


def fields(text):
    return [line.split("\t") for line in text.splitlines()]


def catalogue():
    """The chart as --list gives it: {name as code: (row, column, value)}."""
    code, out, err = tintora("--list")
    assert code == 0 and err == "", err
    return {name: (row, int(column), value) for row, column, name, value in fields(out)}


class OptionTests(unittest.TestCase):
    def test_help_and_version(self):
        for args in (["--help"], ["-h"]):
            with self.subTest(args=args):
                code, out, err = tintora(*args)
                self.assertEqual((code, err), (0, ""))
                self.assertTrue(out.startswith("Usage: tintora"), out)
                for option in ("--nearest", "--list", "--count", "--format", "--version"):
                    self.assertIn(option, out)

        self.assertEqual(tintora("--version"), (0, f"Tintora {VERSION}\n", ""))

    def test_mistakes_exit_with_2_and_say_what_is_wrong_on_stderr_only(self):
        cases = {
            "unknown option": (["--nearst", "red"], "unknown option '--nearst'"),
            "unknown short option": (["-x"], "unknown option '-x'"),
            "no command": (["--count", "3"], "say what to do"),
            "no colour": (["--nearest"], "--nearest needs a colour"),
            "count without a value": (["--nearest", "red", "--count"], "--count needs a number"),
            "count of 0": (["--nearest", "red", "--count", "0"], "from 1 to 143: '0' is out of range"),
            "count too big": (["--nearest", "red", "--count=144"], "from 1 to 143: '144' is out of range"),
            "count not a number": (["--nearest", "red", "--count", "3x"], "'3x' is not one"),
            "count with a blank": (["--nearest", "red", "--count", " 3"], "without blanks: ' 3'"),
            "count empty": (["--nearest", "red", "--count="], "not an empty text"),
            "format without a value": (["--list", "--format"], "--format needs"),
            "unknown format": (["--list", "--format", "xml"], "--format takes text or json, not 'xml'"),
            "two commands": (["--nearest", "red", "--list"], "one of --nearest, --list"),
            "list with an argument": (["--list", "red"], "unexpected argument 'red'"),
            "count with list": (["--list", "--count", "2"], "--count goes with --nearest"),
            "value on a command": (["--version=2"], "--version takes no value"),
            "standard input twice": (["--nearest", "-", "-"], "- may be given once"),
            "a bad colour": (["--nearest", "red", "rgb(300,0,0)"], "not a colour: 'rgb(300,0,0)'"),
            "a bad colour, not UTF-8": (["--nearest", b"\xff\xfe#fff"], "not a colour: '\ufffd\ufffd#fff'"),
            "a huge colour": (["--nearest", "#" + "f" * 100000], "not a colour: '#fffffffffffffffffffffff\u2026'"),
        }

        for name, (args, message) in cases.items():
            with self.subTest(name):
                code, out, err = tintora(*args)
                self.assertEqual(code, 2)
                self.assertEqual(out, "", "nothing is answered when the arguments are wrong")
                self.assertTrue(err.startswith("tintora: "), err)
                self.assertIn(message, err.splitlines()[0])

    def test_needs_no_display(self):
        # no display at all, one that does not exist, and a Wayland one that does not
        for env in (no_display_env(), no_display_env(DISPLAY=":4711"),
                    no_display_env(WAYLAND_DISPLAY="nowhere-0", DISPLAY="nohost.invalid:0")):
            with self.subTest(display=env.get("DISPLAY")):
                code, out, err = tintora("--nearest", "red", env=env)
                self.assertEqual((code, err), (0, ""))
                self.assertTrue(out.startswith("red\t0xffff0000\tjuce::Colours::red\t"), out)

    def test_an_output_that_cannot_be_written_stops_the_run_with_3(self):
        # a full disk, and a standard output that is closed
        for name, target in (("full", "/dev/full"), ("closed", None)):
            for args in (["--list"], ["--nearest", "red", "blue"]):
                with self.subTest(output=name, args=args):
                    if target:
                        with open(target, "wb") as out:
                            done = subprocess.run([APP, *args], stdout=out, stderr=subprocess.PIPE,
                                                  env=no_display_env(), timeout=60)
                    else:
                        done = subprocess.run(["sh", "-c", '"$0" "$@" >&-', APP, *args], stderr=subprocess.PIPE,
                                              env=no_display_env(), timeout=60)
                    err = done.stderr.decode()
                    self.assertEqual(done.returncode, 3, err)
                    self.assertEqual(len(err.splitlines()), 1, err)
                    self.assertIn("could not write the answers", err)

    def test_an_endless_input_into_a_full_disk_stops_at_the_first_answer(self):
        # `yes '#fff' | tintora --nearest - > /dev/full` used to run until killed
        with open("/dev/full", "wb") as full:
            process = subprocess.Popen([APP, "--nearest", "-"], stdin=subprocess.PIPE, stdout=full,
                                       stderr=subprocess.PIPE, env=no_display_env())
            try:
                process.stdin.write(b"#fff\n" * 64)
                process.stdin.flush()
                # the input stays open: only the failed write can end the run
                self.assertEqual(process.wait(timeout=60), 3)
                self.assertIn("could not write", process.stderr.read().decode())
            finally:
                process.kill()
                process.wait()
                process.stdin.close()
                process.stderr.close()


class NearestTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.chart = catalogue()

    def test_list_gives_the_whole_chart_in_text_and_json(self):
        self.assertEqual(len(self.chart), 143)
        self.assertEqual(self.chart["juce::Colours::dodgerblue"], ("C", 10, "0xff1e90ff"))
        self.assertEqual(self.chart["juce::Colours::transparentWhite"], ("A", 2, "0x00ffffff"))

        code, out, err = tintora("--list", "--format", "json")
        self.assertEqual((code, err), (0, ""))
        objects = [json.loads(line) for line in out.splitlines()]
        self.assertEqual({o["name"]: (o["row"], o["column"], o["value"]) for o in objects}, self.chart)
        # each line laid out as json.dumps lays it out: ", " and ": " apart
        self.assertEqual(out.splitlines(), [json.dumps({"row": row, "column": column, "name": name, "value": value})
                                            for name, (row, column, value) in self.chart.items()])

    def test_each_colour_as_given_understood_and_named_as_code(self):
        # (as given, as understood, nearest, its distance as printed)
        cases = [
            ("red", "0xffff0000", "juce::Colours::red", "0.00"),
            ("  #1E90FF; ", "0xff1e90ff", "juce::Colours::dodgerblue", "0.00"),
            ("hsl(210 100% 56%)", "0xff1f8fff", "juce::Colours::dodgerblue", "0.37"),
            ("rgb(30 144 255 / 50%)", "0x801e90ff", "juce::Colours::dodgerblue", "0.00"),
            ("juce::Colour (0xff6495ed)", "0xff6495ed", "juce::Colours::cornflowerblue", "0.00"),
            ("Colour (0x1e90ff)", "0x001e90ff", "juce::Colours::transparentWhite", None),
            ("cyan", "0xff00ffff", "juce::Colours::aqua", "0.00"),
            ("darkgrey", "0xff555555", "juce::Colours::darkgrey", "0.00"),
        ]
        code, out, err = tintora("--nearest", *(given for given, *_ in cases))
        self.assertEqual((code, err), (0, ""))

        lines = fields(out)
        self.assertEqual(len(lines), len(cases))
        for (given, understood, name, distance), line in zip(cases, lines):
            with self.subTest(given):
                self.assertEqual(line[:3], [given.strip(), understood, name])
                self.assertEqual(line[3], self.chart[name][2], "the value is the chart's")
                self.assertRegex(line[4], r"^\d+\.\d\d$")
                if distance:
                    self.assertEqual(line[4], distance)

    def test_juce_code_without_alpha_is_read_as_juce_reads_it_and_said_so(self):
        # (as given, as JUCE reads it, the opaque colour meant) or no note
        cases = [
            ("juce::Colour (0x1e90ff)", "0x001e90ff", "0xff1e90ff"),
            ("Colour(0x00ff00)", "0x0000ff00", "0xff00ff00"),
            ('Colour::fromString ("#febc27")', "0x00febc27", "0xfffebc27"),
            ("juce::Colour (0x00ffffff)", "0x00ffffff", None),     # eight digits: meant
            ("juce::Colour (0)", "0x00000000", None),
            ("0x1e90ff", "0xff1e90ff", None),                       # not code: opaque, as documented
            ("#1e90ff00", "0x001e90ff", None),                      # CSS says its alpha
        ]
        code, text, err = tintora("--nearest", *(given for given, *_ in cases))
        self.assertEqual((code, err), (0, ""))
        code, out, err = tintora("--nearest", *(given for given, *_ in cases), "--format", "json")
        self.assertEqual((code, err), (0, ""))

        for (given, read, opaque), line, answer in zip(cases, fields(text), map(json.loads, out.splitlines())):
            with self.subTest(given):
                self.assertEqual(line[1], read)
                self.assertEqual(answer["colour"], read)
                if opaque is None:
                    self.assertEqual(len(line), 5, "no note")
                    self.assertNotIn("note", answer)
                    self.assertNotIn("opaque", answer)
                    continue

                # the answer stands as JUCE reads it; the note comes last, and
                # names what the opaque colour itself is nearest to
                self.assertEqual(line[2], answer["name"])
                meant = fields(tintora("--nearest", opaque)[1])[0]
                self.assertEqual(len(line), 6)
                self.assertIn("alpha 0", line[5])
                self.assertIn(opaque, line[5])
                self.assertTrue(line[5].endswith(f"{meant[2]} ({meant[4]})"), line[5])
                self.assertIn("alpha 0", answer["note"])
                self.assertEqual((answer["opaque"]["colour"], answer["opaque"]["name"]), (opaque, meant[2]))
                self.assertEqual(f'{answer["opaque"]["deltaE"]:.2f}', meant[4])

        self.assertEqual(fields(text)[0][5].split()[-2:], ["juce::Colours::dodgerblue", "(0.00)"])

    def test_distances_in_json_carry_two_decimals_at_most(self):
        # read from the text itself: a float read back would hide 9.199999999999999
        grid = "".join(f"#{r:x}{g:x}{b:x}\n" for r in range(16) for g in range(16) for b in range(16))
        code, out, err = tintora("--nearest", "-", "--count", "3", "--format", "json", stdin=grid.encode())
        self.assertEqual((code, err), (0, ""))
        distances = re.findall(r'"deltaE": ([^,}]+)', out)
        self.assertEqual(len(distances), 3 * 4096)
        self.assertEqual([d for d in distances if not re.fullmatch(r"\d+\.\d{1,2}", d)], [])

    def test_json_is_the_text_answer_laid_out_on_one_line(self):
        # Exactly these fields in this order, laid out as json.dumps lays them
        # out: ", " and ": " apart, anything past ASCII as lower-case \u
        # escapes (a pair for an emoji), a distance without its trailing zeros
        # (0.0, 6.13); a runner-up has the nearest's fields from "row" on
        colours = ["dodgerblue", "#1f8fff", "cyan", "#12345680", "juce::Colour (0x1e90ff)", "#00000000",
                   'grün "quoted" \\ 😀', "ﬁ\u0301"]
        stdin = "\n".join(colours).encode()
        code, text, _ = tintora("--nearest", "-", "--count", "2", stdin=stdin)
        self.assertEqual(code, 1, "two lines are not colours")
        _, out, _ = tintora("--nearest", "-", "--count", "2", "--format", "json", stdin=stdin)
        order = list(self.chart)

        def match(name, value, distance, colour):
            row, column, _ = self.chart[name]
            return {"row": row, "column": column, "name": name, "value": value,
                    "sameColour": [other for other in order if self.chart[other][2] == value and other != name],
                    "deltaE": float(distance.strip("()")), "exact": value == colour}

        for given, line, answer in zip(colours, fields(text), out.splitlines(), strict=True):
            with self.subTest(given):
                if line[1] == "not a colour":
                    self.assertEqual(answer, json.dumps({"input": given, "error": "not a colour"}))
                    continue

                colour = line[1]
                css = "#" + colour[4:] + ("" if colour[2:4] == "ff" else colour[2:4])
                matches = [match(*line[i:i + 3], colour) for i in range(2, 2 + (len(line) - 2) // 3 * 3, 3)]
                expected = {"input": given, "colour": colour, "css": css, **matches[0], "runnersUp": matches[1:]}
                if (len(line) - 2) % 3:
                    # the note on alpha left out: "…; opaque 0xff… is nearest to NAME (D)"
                    note, opaque = line[-1].split("; opaque ")
                    meant, *_, name, distance = opaque.split()
                    expected["note"] = note
                    expected["opaque"] = {"colour": meant, **match(name, self.chart[name][2], distance, meant)}
                self.assertEqual(answer, json.dumps(expected))

    def test_count_gives_one_answer_a_colour_as_help_says(self):
        # 143 swatches, but aqua and cyan, fuchsia and magenta share a colour,
        # and two are transparent: 139 answers for an opaque colour, 2 for a
        # transparent one
        code, help_text, _ = tintora("--help")
        self.assertIn("139", help_text)
        for colour, expected in (("#123456", 139), ("#12345600", 2)):
            with self.subTest(colour):
                code, out, err = tintora("--nearest", colour, "--count", "143", "--format", "json")
                self.assertEqual((code, err), (0, ""))
                answer = json.loads(out)
                answers = [answer] + answer["runnersUp"]
                self.assertEqual(len(answers), expected)
                self.assertEqual(len({self.chart[a["name"]][2] for a in answers}), expected, "each a different colour")

    def test_count_adds_runners_up_in_text_and_json_alike(self):
        colours = ["#1f8fff", "Colour::fromRGB (200, 30, 90)", "#00000000"]
        code, text, err = tintora("--nearest", *colours, "--count", "3")
        self.assertEqual((code, err), (0, ""))
        code, out, err = tintora("--nearest", *colours, "--count=3", "--format=json")
        self.assertEqual((code, err), (0, ""))
        objects = [json.loads(line) for line in out.splitlines()]

        for given, line, answer in zip(colours, fields(text), objects, strict=True):
            with self.subTest(given):
                answers = [answer] + answer["runnersUp"]
                # the transparent colour has only the two transparent entries
                self.assertEqual(len(answers), 2 if given == "#00000000" else 3)
                self.assertEqual(len(line), 2 + 3 * len(answers))
                self.assertEqual((answer["input"], answer["colour"]), (given, line[1]))
                self.assertRegex(answer["css"], r"^#[0-9a-f]{6}([0-9a-f]{2})?$")

                distances = [a["deltaE"] for a in answers]
                self.assertEqual(distances, sorted(distances))
                self.assertEqual(len({a["name"] for a in answers}), len(answers))

                for i, a in enumerate(answers):
                    self.assertEqual(line[2 + 3 * i:5 + 3 * i], [a["name"], a["value"], f"{a['deltaE']:.2f}"])
                    self.assertEqual((a["row"], a["column"], a["value"]), self.chart[a["name"]])
                    self.assertEqual(a["exact"], a["value"] == answer["colour"])

    def test_a_shared_colour_names_its_other_entries(self):
        code, out, _ = tintora("--nearest", "#f0f", "--format", "json")
        answer = json.loads(out)
        self.assertEqual((code, answer["name"], answer["sameColour"]), (0, "juce::Colours::fuchsia", ["juce::Colours::magenta"]))
        self.assertTrue(answer["exact"])


class BatchTests(unittest.TestCase):
    def test_every_value_of_the_chart_read_from_standard_input_names_itself(self):
        chart = catalogue()
        values = [value for _, _, value in chart.values()]
        code, out, err = tintora("--nearest", "-", stdin="".join(v + "\n" for v in values).encode())
        self.assertEqual((code, err), (0, ""))

        lines = fields(out)
        self.assertEqual(len(lines), len(values))
        for value, line in zip(values, lines):
            with self.subTest(value):
                self.assertEqual(line[:2], [value, value])
                self.assertEqual((line[3], line[4]), (value, "0.00"))

    def test_good_and_bad_lines_are_answered_in_order_and_the_exit_code_tells(self):
        lines = [
            (b"red", "juce::Colours::red"),
            (b"not a colour at all", None),
            (b"", None),
            (b"#1e90ff\r", "juce::Colours::dodgerblue"),        # a Windows line end
            (b"\xff\xfe\x00\x01binary", None),
            (b"#fff\x00zzz", None),                              # a NUL does not end the line
            (b"#fff\x00", None),
            (b"x" * (1 << 20), None),                           # a megabyte on one line
            (b"   0xff6495ed   ", "juce::Colours::cornflowerblue"),
            (b"rgb(300, 0, 0)", None),
        ]
        stdin = b"\n".join(line for line, _ in lines) + b"\nlast line without an end"

        code, text, err = tintora("--nearest", "-", stdin=stdin)
        self.assertEqual((code, err), (1, ""))
        code, out, err = tintora("--nearest", "-", "--format", "json", stdin=stdin)
        self.assertEqual((code, err), (1, ""))

        answers = fields(text)
        objects = [json.loads(line) for line in out.splitlines()]
        self.assertEqual(len(answers), len(lines) + 1)
        self.assertEqual(len(objects), len(lines) + 1)

        for (given, name), line, answer in zip(lines + [(b"last line without an end", None)], answers, objects):
            with self.subTest(given[:30]):
                if name:
                    self.assertEqual(line[2], name)
                    self.assertEqual(answer["name"], name)
                else:
                    self.assertEqual(line[1:], ["not a colour"])
                    self.assertEqual(answer["error"], "not a colour")
                    self.assertEqual(set(answer), {"input", "error"})
                    self.assertLessEqual(len(line[0]), 101, "what is echoed is bounded")

    def test_all_good_lines_exit_0_and_arguments_mix_with_standard_input_in_order(self):
        code, out, err = tintora("--nearest", "white", "-", "black", stdin=b"red\ngreen\n")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([line[2] for line in fields(out)],
                         ["juce::Colours::white", "juce::Colours::red", "juce::Colours::green", "juce::Colours::black"])

    def test_answers_each_line_before_the_next_arrives(self):
        # an editor keeps the program open and asks one colour at a time
        process = subprocess.Popen([APP, "--nearest", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=no_display_env())
        try:
            for colour, name in (("red", "juce::Colours::red"), ("#00f", "juce::Colours::blue")):
                process.stdin.write(colour.encode() + b"\n")
                process.stdin.flush()
                ready, _, _ = select.select([process.stdout], [], [], 30)
                self.assertTrue(ready, f"no answer to {colour} while the input stays open")
                self.assertEqual(process.stdout.readline().decode().split("\t")[2], name)
            process.stdin.close()
            self.assertEqual(process.wait(timeout=30), 0)
        finally:
            process.kill()
            process.wait()
            process.stdout.close()
            process.stderr.close()


class ReadmeExampleTests(unittest.TestCase):
    def test_the_readmes_example_lists_the_literals_that_have_an_exact_name(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            blocks = re.findall(r"```sh\n(.*?)```", f.read(), re.S)
        example = next(b for b in blocks if "grep" in b and "tintora --nearest -" in b)

        with tempfile.TemporaryDirectory() as tree:
            os.makedirs(os.path.join(tree, "Source", "ui"))
            os.makedirs(os.path.join(tree, "bin"))
            os.symlink(APP, os.path.join(tree, "bin", "tintora"))
            with open(os.path.join(tree, "Source", "ui", "Look.cpp"), "w") as f:
                f.write("g.setColour (juce::Colour (0xff1e90ff));    // dodgerblue\n"
                        "g.setColour (juce::Colour (0xff1e90fe));    // close, not exact\n"
                        "auto shadow = juce::Colour (0x80000000);    // translucent black\n")
            with open(os.path.join(tree, "Source", "Editor.h"), "w") as f:
                f.write("const juce::Colour accent { juce::Colour (0xFFFFA500) }, none = juce::Colour (0x00000000);\n"
                        "auto again = juce::Colour (0xff1e90ff);\n")

            done = subprocess.run(["bash", "-euo", "pipefail", "-c", example], cwd=tree, capture_output=True,
                                  text=True, timeout=60, env=no_display_env(PATH=f"{tree}/bin:{os.environ['PATH']}"))
            self.assertEqual(done.stderr, "")
            self.assertEqual(sorted(done.stdout.splitlines()), [
                "juce::Colour (0x00000000)\tjuce::Colours::transparentBlack",
                "juce::Colour (0xFFFFA500)\tjuce::Colours::orange",
                "juce::Colour (0xff1e90ff)\tjuce::Colours::dodgerblue",
            ])


if __name__ == "__main__":
    unittest.main()
