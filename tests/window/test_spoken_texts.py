"""What the window says to a screen reader's voice, read through AT-SPI with
pyatspi on an accessibility bus of the test's own (test_screen_reader holds
the tree itself): cells named so that espeak-ng, Orca's voice, says them
right, the drop-down's name and value, contrast's descriptions, the
announcements, the table's selection event only while the chart has the
keyboard, and the strip's answer and offers reached with Tab.
"""

import os
import re
import shutil
import subprocess
import unittest

from tintora_session import APP, Tintora, put_on_clipboard, wait_for
import test_screen_reader


def phonemes(text):
    """espeak-ng's phonemes for `text`, without stress marks"""
    out = subprocess.run(["espeak-ng", "-q", "-x", text], capture_output=True, text=True, check=True).stdout
    return re.sub(r"[',]", "", out).split()


def contrast(foreground, background):
    """The command line's measure of a pair: the same sum done outside the window"""
    import json
    out = subprocess.run([APP, "--contrast", foreground, background, "--format", "json"],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)


class SpokenTextTests(unittest.TestCase):
    # the bus, the program and the reading, as the tree's tests have them
    # (borrowed, not inherited: their tests are theirs to run)
    tree = test_screen_reader.ScreenReaderTests
    setUpClass = classmethod(tree.setUpClass.__func__)
    tearDownClass = classmethod(tree.tearDownClass.__func__)
    setUp = tree.setUp
    application = tree.application
    frame = tree.frame
    child = tree.child
    table = tree.table
    fresh = tree.fresh
    pump = tree.pump
    listen = tree.listen
    wait_for_event = tree.wait_for_event
    key = tree.key

    def combo(self):
        return self.child(self.frame(), self.pyatspi.ROLE_COMBO_BOX)

    def value(self, accessible):
        return self.fresh(accessible).queryText().getText(0, -1)

    def announced(self, words):
        return self.wait_for_event(lambda e: e[0] == "object:announcement" and words in str(e[3]))

    def cell_named(self, name):
        grid = self.table().queryTable()
        return next(cell for cell in (grid.getAccessibleAt(r, c) for r in range(9) for c in range(17))
                    if cell is not None and f", {name}," in cell.name)

    def focused(self, predicate):
        return self.wait_for_event(lambda e: e[0] == "object:state-changed:focused" and e[2] == 1 and predicate(e[1]))

    # -- the tests -------------------------------------------------------
    def test_cells_are_named_for_the_voice(self):
        if not shutil.which("espeak-ng"):
            self.skipTest("espeak-ng is not installed")
        grid = self.table().queryTable()
        letters = {}
        for r in range(9):
            for c in range(17):
                cell = grid.getAccessibleAt(r, c)
                if cell is None:
                    continue
                name, row, column = cell.name, "ABCDEFGHI"[r], c + 1
                with self.subTest(cell=name):
                    for token in ("0x", "#", "\u0394", ";", ":", "(", ")", "-"):
                        self.assertNotIn(token, name)
                    self.assertTrue(name.startswith(f"{row}{column}, "), name)
                    letters.setdefault(row, name)

        # the row's letter is said as the letter, as it is alone, never as the article
        for row, name in letters.items():
            with self.subTest(row=row):
                self.assertEqual(phonemes(name)[0][:len(phonemes(row)[0])], phonemes(row)[0], name)
                header = grid.getRowHeader("ABCDEFGHI".index(row)).name
                self.assertIn(phonemes(row)[0], phonemes(header), header)

    def test_the_drop_down_keeps_its_name_and_says_the_entry_as_its_value(self):
        combo = self.combo()
        name = combo.name
        self.assertTrue(name)
        grid = self.table().queryTable()
        for r, c in ((2, 9), (0, 9), (8, 6)):     # dodgerblue, black (a stray ";" in its entry), yellowgreen
            cell = grid.getAccessibleAt(r, c)
            self.assertTrue(cell.queryAction().doAction(0))
            with self.subTest(cell=cell.name):
                self.assertTrue(wait_for(lambda: self.value(combo) == cell.name, timeout=5), self.value(combo))
                self.assertEqual(self.fresh(combo).name, name)

    def test_the_selection_event_comes_only_while_the_chart_has_the_keyboard(self):
        self.listen("object:selection-changed", "object:announcement", "object:state-changed:focused")
        self.application()

        # a paste with the drop-down holding the keys: the answer and the
        # drop-down's value speak, the table does not
        put_on_clipboard("#1e90ff")
        self.key("ctrl+v")
        self.assertIsNotNone(self.announced("dodgerblue"), self.events)
        self.assertTrue(wait_for(lambda: "dodgerblue" in self.value(self.combo()), timeout=5))
        self.pump(0.5)
        self.assertEqual([e for e in self.events if e[0] == "object:selection-changed"], [])

        # in the chart, Enter's selection is the table's to tell
        self.key("Tab")
        self.assertIsNotNone(self.focused(lambda a: a.getRole() == self.pyatspi.ROLE_TABLE_CELL))
        self.key("Right")
        self.key("Return")
        changed = self.wait_for_event(lambda e: e[0] == "object:selection-changed")
        self.assertIsNotNone(changed, self.events)
        self.assertEqual(changed[1].getRole(), self.pyatspi.ROLE_TABLE)

    def test_contrast_is_spoken(self):
        pyatspi = self.pyatspi
        self.listen("object:announcement")
        royalblue = self.cell_named("royalblue")
        self.assertEqual(self.fresh(royalblue).description, "")
        self.assertTrue(royalblue.queryAction().doAction(0))

        # B: royalblue as the background; then white, measured against it
        self.key("b")
        self.assertIsNotNone(self.announced("Contrast on"), self.events)
        white = self.cell_named("white")
        measured = contrast("white", "royalblue")
        description = wait_for(lambda: self.fresh(white).description, timeout=5)
        self.assertTrue(description.startswith(f"{measured['shown']} to 1, "), description)
        self.assertIn("passes AA" if measured["normalAA"] else "fails AA", description)

        # the verdict starts with the names; N names the colour it chose
        self.assertTrue(white.queryAction().doAction(0))
        strip = wait_for(lambda: self.child(self.fresh(self.frame()), pyatspi.ROLE_STATIC), timeout=5)
        self.assertTrue(wait_for(lambda: self.fresh(strip).name.startswith(f"white on royalblue, {measured['shown']} to 1"),
                                 timeout=5), strip.name)
        self.assertTrue(self.cell_named("silver").queryAction().doAction(0))
        self.assertFalse(contrast("silver", "royalblue")["normalAA"])
        self.events.clear()
        self.key("n")
        said = self.wait_for_event(lambda e: e[0] == "object:announcement" and " on royalblue, " in str(e[3]))
        self.assertIsNotNone(said, self.events)
        chosen = str(said[3]).split(" on royalblue, ")[0].split(". ")[-1]
        self.assertNotEqual(chosen, "silver")
        self.assertIn(f", {chosen},", self.value(self.combo()))

        # Escape ends it, said; the cells are no longer described
        self.key("Escape")
        self.assertIsNotNone(self.announced("Contrast off"), self.events)
        self.assertEqual(self.fresh(white).description, "")

    def test_a_copy_and_a_pick_are_announced(self):
        self.listen("object:announcement")
        self.assertTrue(self.cell_named("dodgerblue").queryAction().doAction(0))
        self.key("ctrl+c")
        self.assertIsNotNone(self.announced("Copied dodgerblue"), self.events)

        self.key("i")
        self.assertIsNotNone(self.announced("Picking from the screen"), self.events)
        self.key("Escape")
        self.assertIsNotNone(self.announced("nothing picked"), self.events)

    def test_the_finders_entry_the_strip_and_its_offers_are_named_stops_of_the_keyboard(self):
        pyatspi = self.pyatspi
        self.listen("object:state-changed:focused", "object:announcement")
        self.application()

        self.key("ctrl+f")
        entry = self.focused(lambda a: a.getRole() == pyatspi.ROLE_ENTRY)
        self.assertIsNotNone(entry, self.events)
        self.assertEqual(entry[1].name, "Colour to find")
        self.key("Escape")

        put_on_clipboard("#3080c0")
        self.key("ctrl+v")
        self.assertIsNotNone(self.announced("Nearest"), self.events)

        # Tab past the chart and the link: the strip, then each offer
        stops = []
        for _ in range(8):
            self.events.clear()
            self.key("Tab")
            event = self.focused(lambda a: True)
            self.assertIsNotNone(event, "Tab moved the focus nowhere")
            stops.append((event[1].getRole(), event[1].name))
            if event[1].getRole() == pyatspi.ROLE_PUSH_BUTTON:
                break
        roles = [role for role, _ in stops]
        self.assertIn(pyatspi.ROLE_STATIC, roles, stops)
        self.assertEqual(roles[-1], pyatspi.ROLE_PUSH_BUTTON, stops)
        self.assertLess(roles.index(pyatspi.ROLE_STATIC), len(roles) - 1)
        for role, name in stops:
            self.assertTrue(name, f"an unnamed stop: {stops}")

        # Enter on the offer selects the colour it names
        offered = stops[-1][1].split(",")[0]
        self.key("Return")
        self.assertTrue(wait_for(lambda: f", {offered}," in self.value(self.combo()), timeout=5), self.value(self.combo()))


if __name__ == "__main__":
    unittest.main()
