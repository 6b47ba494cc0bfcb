"""Contrast in the real window: a background chosen from a swatch's menu, with
B or pasted with Ctrl+Shift+V; every swatch then marked by how it reads on
it, the strip measuring the selected colour and offering the nearest that
pass, each a click (or N, Shift+N) away; Escape back to rest, pixel for pixel."""

import subprocess
import time
import unittest

from tintora_session import (APP, CONTENT, Tintora, centre, difference, dominant_colour, put_on_clipboard, run, save,
                             swatch_named, wait_for)
from test_finder import RUNNER_UP, STRIP, StripAssertions, runs_of, strip


def swatch_area(shot, name):
    x, y, w, h = swatch_named(name)[1]
    return shot.crop((x, y, x + w, y + h))


def count_of(image, colour):
    return dict((c, n) for n, c in image.getcolors(1 << 20)).get(colour, 0)


def underlines(shot):
    """The underlined names in the strip, left to right: (y, (first x, last x))."""
    below = strip(shot)
    found = [(y, r) for y in range(below.height)
             for r in runs_of([x for x in range(below.width) if below.getpixel((x, y)) == RUNNER_UP]) if r[1] - r[0] > 20]
    return sorted(found, key=lambda u: u[1][0])


def command_line_ratio(fg, bg):
    out = subprocess.run([APP, "--contrast", fg, bg], capture_output=True, text=True, timeout=60).stdout
    return out.split("\t")[4]


class ContrastTests(StripAssertions, unittest.TestCase):
    artefact_prefix = "contrast"

    def test_the_menus_background_marks_the_chart_and_a_click_takes_the_nearest_that_passes(self):
        with Tintora() as app:
            rest = app.content_shot()

            # white as the background, from its swatch's menu (above the
            # finder's two items: Up from off the menu reaches Pick, Find,
            # then Use as background)
            app.click(*centre(swatch_named("white")[1]))
            run("xdotool", "click", "3")
            self.assertTrue(wait_for(app.list_is_open, timeout=5), "no menu opened")
            app.move_to(200, 600)
            time.sleep(0.3)
            run("xdotool", "key", "--delay", "50", "Up", "Up", "Up", "Return")

            # dodgerblue on white: 3.23, which fails text AA
            app.click(*centre(swatch_named("dodgerblue")[1]))
            self.assertTrue(wait_for(lambda: len(underlines(app.content_shot())) >= 2, timeout=5),
                            "the strip offers nothing that passes")
            shot = app.content_shot()
            save(shot, "contrast.png")

            # black passes (21:1): its swatch keeps its colour, with a mark;
            # yellow fails (1.07:1): set back, no longer yellow
            black, yellow = swatch_area(shot, "black"), swatch_area(shot, "yellow")
            self.assertEqual(dominant_colour(black), (0, 0, 0))
            self.assertGreater(difference(black, swatch_area(rest, "black")), 20, "no mark on black")
            self.assertLess(count_of(yellow, (255, 255, 0)), 10, "yellow is not set back")

            # the sample: "Aa" in dodgerblue on a patch of white
            self.assertGreater(count_of(strip(shot), (255, 255, 255)), 2000, "no sample on white")
            self.assertGreater(count_of(strip(shot), (0x1e, 0x90, 0xff)), 30, "no dodgerblue text in the sample")

            # the first offer, the nearest that passes AA, selects it
            y, (first, last) = underlines(shot)[0]
            app.click((first + last) // 2, STRIP[1] + y - 6)
            self.assert_selected(app, "royalblue")
            self.assertEqual(command_line_ratio("royalblue", "white"), "4.84")

            run("xdotool", "key", "Escape")
            self.assert_at_rest(app, "royalblue")
            self.assertEqual(app.close(), 0)

    def test_every_step_has_a_key(self):
        with Tintora() as app:
            # dodgerblue selected by the finder, white pasted as the background
            put_on_clipboard("#1e90ff")
            run("xdotool", "key", "ctrl+v")
            self.assert_selected(app, "dodgerblue")
            put_on_clipboard("rgb(255 255 255)")
            run("xdotool", "key", "ctrl+shift+v")
            self.assertTrue(wait_for(lambda: count_of(strip(app.content_shot()), (255, 255, 255)) > 2000, timeout=5),
                            "no background sample")

            # N: the nearest that passes AA; Shift+N: the nearest that passes AAA
            run("xdotool", "key", "n")
            self.assert_selected(app, "royalblue")
            run("xdotool", "key", "shift+n")
            nearest_aaa = subprocess.run([APP, "--readable", "white", "--level", "aaa", "--near", "royalblue"],
                                         capture_output=True, text=True, timeout=60).stdout.split("\t")[2]
            self.assert_selected(app, nearest_aaa.removeprefix("juce::Colours::"))

            # B: the selected colour becomes the background; then everything
            # on it of the same colour reads 1:1
            run("xdotool", "key", "b")
            time.sleep(0.3)
            run("xdotool", "key", "Escape")
            self.assert_at_rest(app, nearest_aaa.removeprefix("juce::Colours::"))

            # text that is no colour: the strip says so, the chart stays at rest
            put_on_clipboard("no colour here")
            before = app.content_shot()
            run("xdotool", "key", "ctrl+shift+v")
            self.assertTrue(wait_for(lambda: difference(strip(app.content_shot()), strip(before)) > 50, timeout=5))
            chart = (0, 0, CONTENT[0], STRIP[1])
            self.assertEqual(difference(app.content_shot().crop(chart), before.crop(chart)), 0)
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
