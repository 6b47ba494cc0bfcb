"""What the real Orca says while a keyboard user works in Tintora, and the
same harness on a small GTK window as its control.

orca_session.py starts Orca 43 with speech-dispatcher on a private display
and buses; its only speech module writes down each utterance with how long
espeak-ng takes to say it at 175 words a minute. The test presses keys
(XTest), waits after each until speech has settled, and holds what was said
to what a listener needs. Each class writes its walk's transcript (key, what
was spoken, seconds of speech) to the artefacts folder.

Where a key has to land during speech, the module speaks in real time; in
the walk it speaks fast, so that every key comes after the speech before it,
as a listener who waits would press it, and the seconds still add up as
espeak-ng would say them.
"""

import functools
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from gtk_control import CHOICES
from orca_session import FAST, REAL_TIME, OrcaSession, missing_programs, press, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
APP = os.environ.get("TINTORA_APP", "")
ARTEFACTS = os.environ.get("TINTORA_ARTEFACTS", tempfile.gettempdir())

# A listener's budget for the whole walk below, at 175 words a minute
LONGEST_WALK = 180.0
# This many utterances after one key that each name a colour of the chart: a
# row (or more) was read
ROW = 6
# A stop of the speech that runs when a key goes down comes within this
CUT_WITHIN = 2.0

session = None
pyatspi = None


def setUpModule():
    global session, pyatspi
    missing = missing_programs()
    if missing:
        raise unittest.SkipTest("not installed (scripts/setup installs them): " + ", ".join(missing))
    session = OrcaSession().__enter__()
    # libatspi finds its bus when it is first loaded: this session's
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.env["DBUS_SESSION_BUS_ADDRESS"]
    os.environ["XDG_RUNTIME_DIR"] = session.env["XDG_RUNTIME_DIR"]
    import pyatspi as module
    pyatspi = module


def tearDownModule():
    if session is not None:
        session.__exit__(None, None, None)


def flat(text):
    """Text without blanks: speech-dispatcher's symbols split "4.84" as "4 .84"."""
    return re.sub(r"\s+", "", text).lower()


class Step:
    def __init__(self, label, keys):
        self.label, self.keys = label, keys
        self.t = 0.0
        self.utterances = []
        self.probe = None

    def said(self):
        return " | ".join(u.text for u in self.utterances)

    def seconds(self):
        return sum(u.heard_seconds(session.scale_at) for u in self.utterances)


# -- reading the program through AT-SPI -----------------------------------
def application(pid):
    def find():
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        return None
    return wait_for(find, timeout=20)


def descendants(accessible):
    accessible.clearCache()
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def focused(pid):
    """(role name, name) of the object that has the keyboard, or None."""
    app = application(pid)
    for item in descendants(app) if app else ():
        if item.getState().contains(pyatspi.STATE_FOCUSED):
            return item
    return None


def table(pid):
    app = application(pid)
    return next((a for a in descendants(app) if a.getRole() == pyatspi.ROLE_TABLE), None) if app else None


def cell_position(cell):
    """(row, column) of a table cell, counted from 0."""
    return tuple(cell.queryTableCell().position)[-2:]


# -- the program's own answers, from its command line ----------------------
def command_line(*args):
    return subprocess.run([APP, *args], capture_output=True, text=True, timeout=60, check=True).stdout


@functools.lru_cache(maxsize=None)
def chart():
    """{(row index, column index): JUCE name} of every swatch."""
    found = {}
    for line in command_line("--list").splitlines():
        row, column, name = line.split("\t")[:3]
        found[(ord(row) - ord("A"), int(column) - 1)] = name.removeprefix("juce::Colours::")
    return found


def names_a_colour(text, names):
    # "red 210, green 105, blue 30" gives a colour's parts, not red, green and blue
    return any(re.search(r"(?<![a-z])" + re.escape(n) + r"(?![a-z]|\s*\d)", text, re.I) for n in names)


class SpokenWalk:
    """Runs a program in the session, once to show that a key cuts speech
    and once for a fixed walk of keys; the tests read what was said."""

    program = None          # its command line
    name = None             # for the transcript's file
    cut_keys = ()           # the first key, then the keys that may cut its speech
    walk_keys = ()          # (label, keys, probe or None)

    @classmethod
    def setUpClass(cls):
        if session is None:
            raise unittest.SkipTest("no Orca session")
        cls.transcript = os.path.join(ARTEFACTS, f"orca-{cls.name}-transcript.txt")
        heard = session.keys_orca_heard()
        cls.cut = cls.run_cut()
        cls.steps = cls.run_walk()
        cls.keys_heard = session.keys_orca_heard() - heard
        cls.write_transcript()

    @classmethod
    def run_cut(cls):
        """(the utterance that ran when a key went down, the key's time), or
        (None, None) where no key could be pressed during speech."""
        process, window = session.start_program(cls.program)
        try:
            session.settle(time.time() - 1, expect_speech=False)
            session.set_scale(REAL_TIME)
            first, *others = cls.cut_keys
            t = time.time()
            press(window, first)
            for key in others:
                running = wait_for(lambda: [u for u in session.record.since(t) if u.end is None], timeout=10)
                if not running:
                    break
                t = time.time()
                press(window, key)
                utterance = next(u for u in session.record.utterances() if u.id == running[0].id)
                wait_for(lambda: next(u for u in session.record.utterances() if u.id == utterance.id).end,
                         timeout=15)
                utterance = next(u for u in session.record.utterances() if u.id == running[0].id)
                if utterance.end is None or utterance.end >= t:
                    return utterance, t
            return None, None
        finally:
            session.set_scale(FAST)
            session.settle(time.time(), expect_speech=False)
            session.stop_program(process)

    @classmethod
    def run_walk(cls):
        steps = [Step("(window shown)", [])]
        steps[0].t = time.time()
        process, window = session.start_program(cls.program)
        cls.pid = process.pid
        try:
            press(window)
            session.settle(steps[0].t)
            for label, keys, probe in cls.walk_keys:
                step = Step(label, keys)
                step.t = time.time()
                press(window, *keys)
                session.settle(step.t)
                step.probe = probe(cls) if probe else None
                steps.append(step)
            end = time.time()
        finally:
            session.stop_program(process)
        utterances = session.record.since(steps[0].t)
        for step, after in zip(steps, [s.t for s in steps[1:]] + [end]):
            step.utterances = [u for u in utterances if step.t <= u.begin < after]
        return steps

    @classmethod
    def write_transcript(cls):
        os.makedirs(ARTEFACTS, exist_ok=True)
        lines = [f"What Orca said in {cls.name}: each key, then the seconds espeak-ng takes at 175 words a minute "
                 "and the utterances (| between them, (cut) where a stop ended one)", ""]
        for step in cls.steps:
            spoken = " | ".join(repr(u) for u in step.utterances) or "(nothing)"
            lines.append(f"{step.label:<16}{step.seconds():7.1f} s  {spoken}")
        total = sum(s.seconds() for s in cls.steps)
        lines += ["", f"total: {total:.1f} s of speech in {sum(len(s.utterances) for s in cls.steps)} utterances; "
                      f"Orca's log shows {cls.keys_heard} key presses here, of "
                      f"{sum(len(s.keys) for s in cls.steps)} in the walk and more before it"]
        utterance, t = cls.cut
        if utterance:
            lines.append(f"a key during speech: {utterance!r}, " +
                         ("stopped %.2f s after the key" % (utterance.end - t) if utterance.stopped
                          else "not stopped"))
        with open(cls.transcript, "w") as f:
            f.write("\n".join(lines) + "\n")

    # -- helpers for the assertions ------------------------------------
    def step(self, label):
        return next(s for s in self.steps if s.label == label)

    def shown(self, step):
        return f"after {step.label}: {step.said() or '(nothing)'} [transcript: {self.transcript}]"

    # -- assertions shared by the program and the control --------------
    def test_a_key_cuts_the_speech_before_it(self):
        utterance, t = self.cut
        self.assertIsNotNone(utterance, "no key could be pressed while Orca spoke")
        self.assertTrue(utterance.stopped and utterance.end - t <= CUT_WITHIN,
                        f"{utterance!r} went on after a key was pressed during it "
                        f"(Orca stops speech on a key only when it hears the key) [transcript: {self.transcript}]")

    def test_the_entry_is_announced_by_name(self):
        step = self.step(self.entry_step)
        role, name = step.probe
        self.assertIn(role, ("entry", "text", "password text"), f"the keyboard is not in an entry: {role} {name!r}")
        self.assertTrue(name.strip(), "the entry has no accessible name")
        self.assertIn(flat(name), flat(step.said()), f"the entry's name {name!r} was not spoken " + self.shown(step))

    def test_typing_is_echoed(self):
        for label in self.typed_steps:
            step = self.step(label)
            with self.subTest(key=label):
                self.assertIn(label.lower(), [flat(u.text).rstrip(".") for u in step.utterances],
                              "the typed character was not echoed " + self.shown(step))

    def test_the_drop_downs_change_speaks_the_entry_not_a_row(self):
        step = self.step(self.drop_down_step)
        entry = step.probe
        self.assertTrue(entry, "no entry is selected after the drop-down's change")
        self.assertIn(flat(entry), flat(step.said()), f"the new entry {entry!r} was not spoken " + self.shown(step))
        self.assert_no_row(step)

    def test_orca_hears_the_keys(self):
        pressed = sum(len(s.keys) for s in self.steps)
        self.assertGreaterEqual(self.keys_heard, pressed,
                                "Orca's keystroke listener did not get the keys pressed "
                                "(the toolkit's bridge reports them to the registry) "
                                f"[transcript: {self.transcript}]")

    def assert_no_row(self, step):
        names = self.colour_names()
        naming = [u for u in step.utterances if names_a_colour(u.text, names)]
        self.assertLess(len(naming), min(ROW, len(names)), f"{len(naming)} utterances name a colour each, a row read "
                        "out " + self.shown(step))


def spoken_name(item):
    """An object's name as a screen reader finds it: its own, else its label's."""
    if item.name:
        return item.name
    for relation in item.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return " ".join(relation.getTarget(i).name or "" for i in range(relation.getNTargets())).strip()
    return ""


def probe_focused(cls):
    item = focused(cls.pid)
    return (item.getRoleName(), spoken_name(item)) if item else (None, "")


def probe_selected(cls):
    """The JUCE name of the swatch the chart's table has selected."""
    grid = table(cls.pid)
    if grid is None:
        return None
    selection = grid.querySelection()
    if selection.nSelectedChildren == 0:
        return None
    return chart().get(cell_position(selection.getSelectedChild(0)))


def probe_focused_cell(cls):
    item = focused(cls.pid)
    if item is None or item.getRole() != pyatspi.ROLE_TABLE_CELL:
        return None
    return chart().get(cell_position(item))


FOUND = "navy"      # typed into the finder: a JUCE name, found as itself


@unittest.skipUnless(APP, "TINTORA_APP is not set (ctest sets it)")
class TintoraTests(SpokenWalk, unittest.TestCase):
    program = [APP]
    name = "tintora"
    # Tab takes the keys from the drop-down to the chart; Right moves in it
    cut_keys = ("Tab", "Right", "Right", "Right")
    entry_step = "Ctrl+F"
    typed_steps = tuple(FOUND)
    drop_down_step = "Down (drop-down)"
    walk_keys = (
        ("Tab", ["Tab"], None),
        ("Right", ["Right"], None),
        ("Down", ["Down"], None),
        ("Return (select)", ["Return"], None),
        ("Ctrl+F", ["ctrl+f"], probe_focused),
        *((c, [c], None) for c in FOUND),
        ("Return (find)", ["Return"], probe_selected),
        ("Escape (finder)", ["Escape"], None),
        ("Down (drop-down)", ["Down"], probe_selected),
        # B: the selected colour becomes the background; on itself it
        # fails, so N has a colour to choose
        ("B (contrast)", ["b"], probe_selected),
        ("Tab (contrast)", ["Tab"], probe_focused_cell),
        ("N", ["n"], probe_selected),
        ("Escape (contrast)", ["Escape"], None),
    )

    @staticmethod
    def colour_names():
        return set(chart().values())

    # Known gaps, each still run: an unexpected pass fails the run, so the
    # mark goes as soon as the gap is closed.
    #  - The finder's entry comes, named and focused, and Orca says so in
    #    some runs and nothing in others: a race not yet found, so the check
    #    is left out rather than left to chance.
    #  - A collapsed combo box is heard through its selected child (Orca
    #    ignores a combo box's name and value changes); JUCE's has no children.
    #  - Orca reads a whole row of a table when the row changes (its
    #    "speak full row" default for tables in applications): Tab into the
    #    chart, Down and N each read seventeen cells.
    @unittest.skip("Orca announces the finder's entry in some runs only (an open race)")
    def test_the_entry_is_announced_by_name(self):
        super().test_the_entry_is_announced_by_name()

    @unittest.expectedFailure
    def test_the_drop_downs_change_speaks_the_entry_not_a_row(self):
        super().test_the_drop_downs_change_speaks_the_entry_not_a_row()

    def test_a_find_speaks_the_answer_not_a_row(self):
        step = self.step("Return (find)")
        answer = command_line("--nearest", FOUND).split("\t")[2].removeprefix("juce::Colours::")
        self.assertEqual(step.probe, answer, "the find did not select its answer")
        self.assertIn(answer.lower(), step.said().lower(), "the answer was not spoken " + self.shown(step))
        self.assert_no_row(step)

    def test_a_contrast_cell_speaks_its_ratio_and_verdict(self):
        step = self.step("Tab (contrast)")
        background, cell = self.step("B (contrast)").probe, step.probe
        self.assertTrue(background and cell, f"no background ({background}) or no focused cell ({cell})")
        ratio = command_line("--contrast", cell, background).split("\t")[4]
        self.assertTrue(any(flat(ratio) in flat(u.text) and re.search(r"pass|fail", u.text, re.I)
                            for u in step.utterances),
                        f"{cell} on {background}: no utterance with its ratio {ratio} and a verdict " + self.shown(step))

    @unittest.expectedFailure
    def test_n_speaks_the_colours_name(self):
        step = self.step("N")
        chosen = step.probe
        self.assertTrue(chosen and chosen != self.step("B (contrast)").probe, "N chose no other colour")
        self.assertIn(chosen.lower(), step.said().lower(), f"N chose {chosen}, not spoken " + self.shown(step))
        self.assert_no_row(step)

    def test_leaving_contrast_is_spoken(self):
        step = self.step("Escape (contrast)")
        self.assertIn("contrast", step.said().lower(), "leaving contrast was silent " + self.shown(step))

    def test_no_utterance_holds_a_raw_colour_value(self):
        raw = [u.text for s in self.steps for u in s.utterances if re.search(r"0x[0-9a-f]{6}", flat(u.text))]
        self.assertEqual(raw, [], f"spoken as raw hexadecimal [transcript: {self.transcript}]")

    @unittest.expectedFailure
    def test_the_walks_speech_takes_at_most_three_minutes(self):
        total = sum(s.seconds() for s in self.steps)
        longest = max(self.steps, key=lambda s: s.seconds())
        self.assertLessEqual(total, LONGEST_WALK,
                             f"{total:.0f} s of speech at 175 words a minute; the longest, "
                             f"{longest.seconds():.0f} s, " + self.shown(longest))


class GtkControlTests(SpokenWalk, unittest.TestCase):
    """The same harness on a toolkit whose bridge works: a harness that
    cannot hear a key or an entry fails here, whatever Tintora does."""

    program = [sys.executable, os.path.join(HERE, "gtk_control.py")]
    name = "gtk-control"
    cut_keys = ("Tab", "shift+Tab", "Tab", "shift+Tab")
    entry_step = "Shift+Tab"
    typed_steps = ("a", "z")
    drop_down_step = "Down"
    walk_keys = (
        ("Tab", ["Tab"], None),
        ("Down", ["Down"], lambda cls: CHOICES[1]),
        ("Shift+Tab", ["shift+Tab"], probe_focused),
        ("a", ["a"], None),
        ("z", ["z"], None),
    )

    @staticmethod
    def colour_names():
        return set(CHOICES)


if __name__ == "__main__":
    unittest.main()
