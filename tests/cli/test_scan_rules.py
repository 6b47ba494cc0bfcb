"""tintora --scan's rules on tests/data/scan-trap: a file the Projucer's GUI
editor wrote (its alpha 0 is meant) and a hand-written one (six digits are a
slip there, but for a fade to the same colour), with a computed alpha, alphas
JUCE clips and wraps, and a ColourScheme, in a project whose .jucer says
JUCE 7.0.5. What each format says of them, and each of the trap's fixes
applied to a copy and scanned again."""

import json
import os
import shutil
import tempfile
import unittest

import jsonschema

from test_scan import SCHEMA, offset_of, scan

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "scan-trap")

ROLES = ["windowBackground", "widgetBackground", "menuBackground", "outline", "defaultText",
         "defaultFill", "highlightedText", "highlightedFill", "menuText"]


def literals(out):
    return [json.loads(line) for line in out.splitlines()]


def fixes_of(diagnostic):
    """Every fix, the preferred first: `fixes` where there is a choice, else `fix`"""
    if "fixes" in diagnostic:
        return diagnostic["fixes"]
    return [diagnostic["fix"]] if "fix" in diagnostic else []


class Tree:
    """A copy of the fixture, to apply fixes to"""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tintora-scan-rules-")
        shutil.copytree(FIXTURE, os.path.join(self.root, "tree"))
        self.tree = os.path.join(self.root, "tree")

    def apply(self, edits):
        """edits: {uri: [(deletedRegion, text)]}, applied from the last to the first"""
        for uri, changes in edits.items():
            path = os.path.join(self.tree, uri)
            with open(path, encoding="utf-8", newline="") as file:
                text = file.read()
            spans = [(offset_of(text, r["startLine"], r["startColumn"]), offset_of(text, r["endLine"], r["endColumn"]), new)
                     for r, new in changes]
            for start, end, new in sorted(spans, reverse=True):
                text = text[:start] + new + text[end:]
            with open(path, "w", encoding="utf-8", newline="") as file:
                file.write(text)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class TrapTests(unittest.TestCase):
    def test_the_fix_keeps_the_transparency_only_where_it_looks_meant(self):
        code, out, _ = scan("Source", "--format", "json", cwd=FIXTURE)
        self.assertEqual(code, 1)
        traps = {}
        for literal in literals(out):
            for d in literal["diagnostics"]:
                if d["rule"] == "alpha-trap":
                    traps[(literal["path"], literal["line"])] = [f["text"] for f in fixes_of(d)]
                    # "fix" is the preferred one, as readers of the one fix had it
                    self.assertEqual(d["fix"]["text"], fixes_of(d)[0]["text"])

        self.assertEqual(traps, {
            # The GUI editor's file: every trap's alpha 0 is meant
            ("Source/FadePanel.cpp", 13): ["0x001e90ff", "0xff1e90ff"],
            ("Source/FadePanel.cpp", 21): ["0x00febc27", "0xfffebc27"],
            # By hand: a slip, but for the fade to the same colour opaque
            ("Source/Meter.cpp", 7): ["0xff1e90ff"],
            ("Source/Meter.cpp", 11): ["0x00595c6b", "0xff595c6b"],
        })

        # The message says which is which
        _, out, _ = scan("Source", cwd=FIXTURE)
        lines = out.splitlines()
        self.assertIn("Source/Meter.cpp:11:46: warning: six hex digits: JUCE reads this as 0x00595c6b, fully transparent, "
                      "which looks meant here; write 0x00595c6b to say so, or 0xff595c6b for the opaque colour "
                      "(nearest juce::Colours::darkgrey, dE00 8.09) [alpha-trap]", lines)
        self.assertIn("Source/Meter.cpp:7:18: warning: six hex digits: JUCE reads this as 0x001e90ff, fully transparent; "
                      "write 0xff1e90ff for the opaque colour (nearest juce::Colours::dodgerblue, dE00 0.00) [alpha-trap]", lines)

    def test_sarif_offers_both_fixes_and_either_mends_the_code(self):
        code, out, _ = scan("Source", "--format", "sarif", cwd=FIXTURE)
        self.assertEqual(code, 1)
        log = json.loads(out)
        with open(SCHEMA, encoding="utf-8") as file:
            jsonschema.Draft4Validator(json.load(file)).validate(log)

        traps = [r for r in log["runs"][0]["results"] if r["ruleId"] == "alpha-trap"]
        self.assertEqual([len(r["fixes"]) for r in traps], [2, 2, 1, 2])

        # The preferred fixes keep each colour as JUCE read it, and say so:
        # no trap is left, and the colours are still transparent. The last
        # of each makes every one opaque
        for choice, alpha in ((0, "0x00"), (-1, "0xff")):
            with self.subTest("preferred" if choice == 0 else "opaque"):
                tree = Tree()
                self.addCleanup(tree.remove)
                edits = {}
                for result in traps:
                    change = result["fixes"][choice]["artifactChanges"][0]
                    replacement = change["replacements"][0]
                    edits.setdefault(change["artifactLocation"]["uri"], []).append(
                        (replacement["deletedRegion"], replacement["insertedContent"]["text"]))
                tree.apply(edits)

                _, out, _ = scan("Source", "--format", "json", cwd=tree.tree)
                found = {(l["path"], l["line"]): l for l in literals(out)}
                for place in (("Source/FadePanel.cpp", 13), ("Source/FadePanel.cpp", 21), ("Source/Meter.cpp", 11)):
                    self.assertTrue(found[place]["colour"].startswith(alpha), found[place])
                    self.assertNotIn("alpha-trap", [d["rule"] for d in found[place]["diagnostics"]])
                self.assertEqual(found[("Source/Meter.cpp", 7)]["colour"], "0xff1e90ff")


class RuleTests(unittest.TestCase):
    def test_an_alpha_out_of_range_is_a_warning_at_the_alpha(self):
        code, out, _ = scan("Source/Meter.cpp", cwd=FIXTURE)
        self.assertEqual(code, 1)
        said = [line for line in out.splitlines() if line.endswith("[alpha-range]")]
        self.assertEqual(said, [
            "Source/Meter.cpp:20:86: warning: alpha 120.0f is outside 0-1: JUCE clips it to 1 (opaque) [alpha-range]",
            "Source/Meter.cpp:22:56: warning: alpha 300 is outside 0-255: as a uint8 it wraps to 44 [alpha-range]",
        ])

        _, out, _ = scan("Source/Meter.cpp", "--format", "json", cwd=FIXTURE)
        ranged = [(l["colour"], d) for l in literals(out) for d in l["diagnostics"] if d["rule"] == "alpha-range"]
        self.assertEqual([(colour, d["line"], d["column"], d["endColumn"], "fix" in d) for colour, d in ranged],
                         [("0xff282828", 20, 86, 92, False), ("0x2c1e90ff", 22, 56, 59, False)])

        _, out, _ = scan("Source/Meter.cpp", "--format", "sarif", cwd=FIXTURE)
        run = json.loads(out)["runs"][0]
        rules = run["tool"]["driver"]["rules"]
        rule = next(r for r in rules if r["id"] == "alpha-range")
        self.assertEqual((rule["name"], rule["defaultConfiguration"]["level"]), ("AlphaRange", "warning"))
        self.assertIn("clips", rule["help"]["text"])
        regions = [(r["locations"][0]["physicalLocation"]["region"]["startLine"], r["locations"][0]["physicalLocation"]["region"]["startColumn"])
                   for r in run["results"] if rules[r["ruleIndex"]]["id"] == "alpha-range"]
        self.assertEqual(regions, [(20, 86), (22, 56)])

    def test_a_computed_alpha_and_a_schemes_roles_are_said(self):
        _, out, _ = scan("Source/Meter.cpp", "--format", "json", cwd=FIXTURE)
        found = literals(out)
        computed = [l for l in found if "alpha" in l]
        self.assertEqual([(l["line"], l["alpha"], l["colour"], l["form"]) for l in computed],
                         [(16, "computed", "0xff595c6b", "Colour (argb).withAlpha")])
        # The same colour written opaque on line 12 is no duplicate of it, nor a name
        self.assertEqual(computed[0]["diagnostics"], [])

        self.assertEqual([l.get("role") for l in found if l["form"] == "ColourScheme"], ROLES)
        self.assertTrue(all("role" not in l for l in found if l["form"] != "ColourScheme"))

        _, out, _ = scan("Source/Meter.cpp", cwd=FIXTURE)
        lines = out.splitlines()
        self.assertIn("Source/Meter.cpp:16:18: note: 0xff595c6b with a computed alpha (Colour (argb).withAlpha): "
                      "nearest juce::Colours::darkgrey 0xff555555, dE00 8.09", lines)
        self.assertIn("Source/Meter.cpp:28:56: note: 0xff8e989b (ColourScheme::outline): "
                      "nearest juce::Colours::lightslategrey 0xff778899, dE00 8.49", lines)

    def test_the_juce_version_read_as_is_in_json_and_sarif(self):
        # The project's .jucer was saved by JUCE 7.0.5's Projucer
        _, out, _ = scan(".", "--format", "json", cwd=FIXTURE)
        self.assertEqual({l.get("juceVersion") for l in literals(out)}, {"7.0.5"})
        _, out, _ = scan(".", "--format", "sarif", cwd=FIXTURE)
        self.assertEqual(json.loads(out)["runs"][0]["properties"]["juceVersion"], "7.0.5")


if __name__ == "__main__":
    unittest.main()
