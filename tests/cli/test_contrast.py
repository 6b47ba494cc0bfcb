"""tintora --contrast and --readable on the command line: the fields, JSON,
pairs from standard input, bad input and the exit statuses. The ratios
themselves are held to independent implementations in tests/contrast."""

import json
import os
import subprocess
import unittest

APP = os.environ["TINTORA_APP"]


def tintora(*args, stdin=b"", stdout=subprocess.PIPE):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    done = subprocess.run([APP, *args], input=stdin, stdout=stdout, stderr=subprocess.PIPE, env=env, timeout=120)
    out = done.stdout.decode("utf-8") if done.stdout is not None else ""
    return done.returncode, out, done.stderr.decode("utf-8")


class ContrastTests(unittest.TestCase):
    def test_a_pair_gives_its_ratio_and_five_verdicts(self):
        code, out, err = tintora("--contrast", "#777777", "white")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out.rstrip("\n").split("\t"),
                         ["#777777", "white", "0xff777777", "0xffffffff", "4.47", "normal AA fail", "normal AAA fail",
                          "large AA pass", "large AAA fail", "non-text pass"])

        code, out, _ = tintora("--contrast", "dodgerblue", "#ffffff80", "--format", "json")
        answer = json.loads(out)
        self.assertEqual(code, 0)
        self.assertEqual(answer["backgroundColour"], "0x80ffffff")
        self.assertAlmostEqual(answer["ratio"], min(answer["overBlack"], answer["overWhite"]))
        self.assertEqual(answer["normalAA"], answer["ratio"] >= 4.5)

    def test_json_lines_keep_their_fields_order_and_number_forms(self):
        # Fields apart by ", " and ": " in this order; a ratio unrounded to
        # sixteen significant digits (trailing zeros dropped, 21 is 21.0); a
        # distance to two places at most; a bad line's input escaped
        def ratio(x):
            digits = f"{x:.{15 if x < 10 else 14}f}".rstrip("0")
            return digits + "0" if digits.endswith(".") else digits

        def line(*pairs):
            return "{" + ", ".join(f'"{key}": {value}' for key, value in pairs) + "}"

        def verdicts(answer):
            return [(key, json.dumps(answer[key])) for key in ("normalAA", "normalAAA", "largeAA", "largeAAA", "nonText")]

        pairs = [("#777777", "white"), ("black", "white"), ("dodgerblue", "#ffffff80"), ("#1e90ff80", "navy")]
        stdin = "".join(f"{fg} | {bg}\n" for fg, bg in pairs) + 'grün "x" \\ 😀\n'
        code, out, _ = tintora("--contrast", "-", "--format", "json", stdin=stdin.encode())
        _, text, _ = tintora("--contrast", "-", stdin=stdin.encode())
        self.assertEqual(code, 1)

        for (fg, bg), got, fields in zip(pairs, out.splitlines(), (t.split("\t") for t in text.splitlines())):
            with self.subTest(fg=fg, bg=bg):
                answer = json.loads(got)
                translucent = [(key, ratio(answer[key])) for key in ("overBlack", "overWhite") if key in answer]
                self.assertEqual(bool(translucent), fields[-1].startswith("background translucent"))
                self.assertEqual(got, line(("foreground", json.dumps(fg)), ("background", json.dumps(bg)),
                                           ("foregroundColour", json.dumps(fields[2])), ("backgroundColour", json.dumps(fields[3])),
                                           ("ratio", ratio(answer["ratio"])), ("shown", json.dumps(fields[4])),
                                           *verdicts(answer), *translucent))

        # WCAG's luminance worked out here: #777777 on white
        channel = ((0x77 / 255 + 0.055) / 1.055) ** 2.4
        self.assertAlmostEqual(json.loads(out.splitlines()[0])["ratio"], 1.05 / (channel + 0.05), places=12)
        self.assertIn('"ratio": 21.0, "shown": "21.00"', out.splitlines()[1])
        self.assertEqual(out.splitlines()[-1], json.dumps({"input": 'grün "x" \\ 😀', "error": "not a pair of colours (FG | BG)"}))

        # --readable: the text's fields, with the ratio and the distance as numbers
        _, out, _ = tintora("--readable", "white", "--near", "red", "--format", "json")
        _, text, _ = tintora("--readable", "white", "--near", "red")
        rows = [t.split("\t") for t in text.splitlines()]
        self.assertEqual(len(out.splitlines()), len(rows))
        for got, (row, column, name, value, shown, distance) in zip(out.splitlines(), rows):
            self.assertEqual(got, line(("row", json.dumps(row)), ("column", column), ("name", json.dumps(name)),
                                       ("value", json.dumps(value)), ("ratio", ratio(json.loads(got)["ratio"])),
                                       ("shown", json.dumps(shown)), ("deltaE", json.dumps(float(distance)))))

    def test_pairs_from_standard_input_are_answered_in_order_and_bad_lines_said_so(self):
        lines = ["black | white", "nonsense", "red|", "| red", "dodgerblue|#000", "rgb(30 144 255) | hsl(0 0% 100%)",
                 "a" * 10000, "\xff\xfe | white", ""]
        stdin = "\n".join(lines).encode("utf-8", "surrogateescape")
        code, out, err = tintora("--contrast", "-", stdin=stdin)
        answers = [line.split("\t") for line in out.splitlines()]
        self.assertEqual(code, 1, err)
        self.assertEqual(len(answers), len(lines) - 1)
        self.assertEqual([a[4] if len(a) > 5 else a[-1] for a in answers],
                         ["21.00", "not a pair of colours (FG | BG)", "not a pair of colours (FG | BG)",
                          "not a pair of colours (FG | BG)", "6.48", "3.23", "not a pair of colours (FG | BG)",
                          "not a pair of colours (FG | BG)"])

        code, out, _ = tintora("--contrast", "-", "--format", "json", stdin=b"black|white\nwhite|black\n")
        self.assertEqual(code, 0)
        self.assertEqual([json.loads(line)["shown"] for line in out.splitlines()], ["21.00", "21.00"])

    def test_mistakes_in_the_arguments_exit_with_2_and_say_why(self):
        for args in (["--contrast"], ["--contrast", "red"], ["--contrast", "red", "blue", "green"],
                     ["--contrast", "nonsense", "white"], ["--contrast", "red", "nonsense"],
                     ["--contrast", "-", "red"], ["--contrast", "red", "white", "--level", "aa"],
                     ["--readable"], ["--readable", "nonsense"], ["--readable", "white", "--level", "AA+"],
                     ["--readable", "white", "--near", "nonsense"], ["--readable", "white", "--near"],
                     ["--contrast", "red", "white", "--readable"], ["--contrast", "red", "white", "--format", "xml"]):
            code, out, err = tintora(*args)
            self.assertEqual(code, 2, args)
            self.assertEqual(out, "", args)
            self.assertTrue(err.startswith("tintora: "), (args, err))

    def test_an_output_that_cannot_be_written_exits_with_3(self):
        with open("/dev/full", "wb") as full:
            code, _, err = tintora("--readable", "white", stdout=full)
        self.assertEqual(code, 3)
        self.assertIn("could not write", err)


class ReadableTests(unittest.TestCase):
    def test_the_colours_that_pass_highest_ratio_first_at_each_level(self):
        counts = {}
        for level, threshold in (("aa", 4.5), ("aaa", 7), ("large", 3), ("non-text", 3)):
            code, out, err = tintora("--readable", "navy", "--level", level, "--format", "json")
            self.assertEqual((code, err), (0, ""))
            rows = [json.loads(line) for line in out.splitlines()]
            ratios = [row["ratio"] for row in rows]
            self.assertTrue(all(r >= threshold for r in ratios), level)
            self.assertEqual(ratios, sorted(ratios, reverse=True), level)
            counts[level] = len(rows)

        self.assertGreater(counts["large"], counts["aa"])
        self.assertGreater(counts["aa"], counts["aaa"])
        self.assertGreater(counts["aaa"], 0)
        self.assertEqual(counts["large"], counts["non-text"])

        # Every colour that is left out fails, by --contrast's own answer
        _, listed, _ = tintora("--readable", "navy")
        passing = {line.split("\t")[2] for line in listed.splitlines()}
        _, chart, _ = tintora("--list")
        names = [line.split("\t")[2] for line in chart.splitlines()]
        pairs = "".join(f"{name} | navy\n" for name in names).encode()
        _, answers, _ = tintora("--contrast", "-", stdin=pairs)
        for name, answer in zip(names, answers.splitlines()):
            self.assertEqual(name in passing, "normal AA pass" in answer, name)

    def test_near_orders_by_distance_to_the_wanted_colour(self):
        code, out, _ = tintora("--readable", "white", "--near", "dodgerblue")
        rows = [line.split("\t") for line in out.splitlines()]
        self.assertEqual(code, 0)
        distances = [float(row[5]) for row in rows]
        self.assertEqual(distances, sorted(distances))
        self.assertTrue(all(float(row[4]) >= 4.5 for row in rows))
        self.assertNotIn("juce::Colours::dodgerblue", [row[2] for row in rows])

    def test_a_background_nothing_passes_on_says_so_and_still_succeeds(self):
        code, out, err = tintora("--readable", "#808080", "--level", "aaa")
        self.assertEqual((code, out), (0, ""))
        self.assertIn("no JUCE colour passes normal AAA on 0xff808080", err)


if __name__ == "__main__":
    unittest.main()
