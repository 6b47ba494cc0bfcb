"""The colour finder in the real window: a colour pasted from the clipboard or
typed into the entry below the chart selects its nearest entry, rings its
swatch and shows the answer in the strip; Escape puts the window back as it
was, pixel for pixel."""

import time
import unittest

from PIL import ImageChops

from tintora_session import (CONTENT, Tintora, centre, clipboard_text, combo_text_area, difference, put_on_clipboard,
                             render_reference, run, save, swatch_named, wait_for)

STRIP = (0, 700, CONTENT[0], CONTENT[1])      # below the chart: left, top, right, bottom
RUNNER_UP = (0xa4, 0xc2, 0xce)                  # the underline under a name a click selects

# "As at rest": as the chart component paints it, give or take one level on
# the anti-aliased edge of the drop-down's arrow, which JUCE repaints on its
# own when the keyboard focus comes back to the drop-down
AT_REST_TOLERANCE = 2


def differing_area(a, b, tolerance):
    """The box around the pixels that differ by more than `tolerance`, or None."""
    mask = ImageChops.difference(a, b).point(lambda v: 255 if v > tolerance else 0)
    return mask.getbbox()


def copied_code():
    """What Ctrl+C puts on the clipboard: the selected entry as code."""
    put_on_clipboard("-")
    run("xdotool", "key", "ctrl+c")
    wait_for(lambda: clipboard_text() != "-", timeout=5)
    return clipboard_text()


def strip(shot):
    return shot.crop(STRIP)


def runs_of(xs):
    """Consecutive runs in a sorted list of numbers: [(first, last), ...]."""
    runs = []
    for x in xs:
        if runs and runs[-1][1] + 1 == x:
            runs[-1][1] = x
        else:
            runs.append([x, x])
    return [tuple(r) for r in runs]


class StripAssertions:
    """What the finder's and the contrast tests check of the window; a test
    class names its pictures with `artefact_prefix`."""
    artefact_prefix = "finder"

    def assert_at_rest(self, app, name):
        """The window comes back to what it shows at rest with `name`'s entry
        selected; if not, both pictures go to the artefacts."""
        reference = render_reference(swatch_named(name)[0])
        # the pointer off every control: over the link, it would light it
        app.move_to(1000, 300)
        if wait_for(lambda: differing_area(app.content_shot(), reference, AT_REST_TOLERANCE) is None, timeout=5):
            return
        shot = app.content_shot()
        save(shot, f"{self.artefact_prefix}-not-at-rest.png")
        save(reference, f"{self.artefact_prefix}-at-rest-expected.png")
        self.fail(f"the window is not as at rest after Escape: {differing_area(shot, reference, AT_REST_TOLERANCE)} "
                  "differs")

    def assert_selected(self, app, name):
        """The drop-down shows `name`'s entry, and Ctrl+C copies it as code."""
        reference = combo_text_area(render_reference(swatch_named(name)[0]))
        self.assertTrue(wait_for(lambda: difference(combo_text_area(app.content_shot()), reference, 4) == 0,
                                 timeout=5), f"the drop-down does not show {name}")
        self.assertEqual(copied_code(), f"juce::Colours::{name}")


class FinderTests(StripAssertions, unittest.TestCase):
    def test_a_pasted_colour_selects_rings_and_shows_its_nearest_entry(self):
        cases = [
            # clipboard text, nearest entry, how it is pasted
            ("#1e90ff", "dodgerblue", "ctrl+v"),
            ("  hsl(210 100% 56%);\n", "dodgerblue", "shift+Insert"),
            ("juce::Colour (0xffb22222)", "firebrick", "ctrl+v"),
            ("rgb(128 0 0 / 50%)", "maroon", "ctrl+v"),
            ("cyan", "aqua", "ctrl+v"),                             # one colour, two names: the first
            ("0x00f0f0f0", "transparentWhite", "ctrl+v"),
        ]
        with Tintora() as app:
            rest = app.content_shot()
            for text, name, keys in cases:
                with self.subTest(text=text):
                    put_on_clipboard(text)
                    run("xdotool", "key", keys)
                    self.assert_selected(app, name)

                    # the ring: the swatch is no longer as the chart draws it
                    x, y, w, h = swatch_named(name)[1]
                    shot = app.content_shot()
                    self.assertGreater(difference(shot.crop((x, y, x + w, y + h)),
                                                  rest.crop((x, y, x + w, y + h))), 40, "no ring")
            save(shot, "finder-pasted.png")
            self.assertEqual(app.close(), 0)

    def test_the_strip_shows_the_colour_and_escape_leaves_the_window_as_at_rest(self):
        with Tintora() as app:
            put_on_clipboard("#1f8fff")
            run("xdotool", "key", "ctrl+v")
            patch = lambda: dict((c, n) for n, c in strip(app.content_shot()).getcolors(1 << 16)).get((0x1f, 0x8f, 0xff), 0)
            self.assertTrue(wait_for(lambda: patch() >= 300, timeout=5), "no patch of the colour in the strip")
            shot = app.content_shot()
            save(shot, "finder-strip.png")

            # a runner-up, underlined, selects instead when clicked: the
            # first underline's middle, a little above it
            below = strip(shot)
            underlines = [(y, run) for y in range(below.height)
                          for run in runs_of([x for x in range(below.width) if below.getpixel((x, y)) == RUNNER_UP])
                          if run[1] - run[0] > 20]
            self.assertTrue(underlines, "no runner-up to click")
            y, (first, last) = min(underlines, key=lambda u: u[1][0])
            app.click((first + last) // 2, STRIP[1] + y - 6)
            self.assert_selected(app, "cornflowerblue")     # #1f8fff's second nearest

            run("xdotool", "key", "Escape")
            self.assert_at_rest(app, "cornflowerblue")
            self.assertEqual(app.close(), 0)

    def test_a_typed_colour_is_found_with_enter_and_escape_closes_the_entry(self):
        with Tintora() as app:
            before = strip(app.content_shot())
            run("xdotool", "key", "ctrl+f")
            # typed before the entry shows, the keys would go to the chart
            self.assertTrue(wait_for(lambda: difference(strip(app.content_shot()), before) > 0, timeout=5),
                            "no entry opened")
            run("xdotool", "type", "--delay", "30", "Colour::fromRGB (178, 34, 34)")
            run("xdotool", "key", "Return")
            time.sleep(0.5)
            save(app.content_shot(), "finder-typed.png")
            run("xdotool", "key", "Escape")
            self.assert_selected(app, "firebrick")
            self.assert_at_rest(app, "firebrick")
            self.assertEqual(app.close(), 0)

    def test_the_swatch_menu_finds_the_colour_on_the_clipboard(self):
        with Tintora() as app:
            put_on_clipboard("#000001")
            app.click(*centre(swatch_named("dodgerblue")[1]))
            run("xdotool", "click", "3")
            self.assertTrue(wait_for(app.list_is_open, timeout=5), "no menu opened")
            app.move_to(200, 600)
            time.sleep(0.3)
            # off the menu, Up goes to its last item (Pick from the screen),
            # then to the one above it
            run("xdotool", "key", "--delay", "50", "Up", "Up", "Return")
            self.assertTrue(wait_for(lambda: not app.list_is_open(), timeout=5))
            self.assert_selected(app, "black")
            self.assertEqual(app.close(), 0)

    def test_juce_code_without_alpha_answers_as_juce_reads_it_and_offers_the_opaque_colour(self):
        with Tintora() as app:
            put_on_clipboard("juce::Colour (0x1e90ff)")
            run("xdotool", "key", "ctrl+v")
            self.assert_selected(app, "transparentWhite")   # JUCE's reading: 0x001e90ff

            # no runners-up: one underlined name, the opaque colour's nearest
            def underlines():
                below = strip(app.content_shot())
                return [(y, run) for y in range(below.height)
                        for run in runs_of([x for x in range(below.width) if below.getpixel((x, y)) == RUNNER_UP])
                        if run[1] - run[0] > 20]
            self.assertTrue(wait_for(lambda: underlines(), timeout=5), "nothing to click in the strip")
            save(app.content_shot(), "finder-alpha-left-out.png")
            found = underlines()
            self.assertEqual(len({run for _, run in found}), 1, found)
            y, (first, last) = found[0]
            app.click((first + last) // 2, STRIP[1] + y - 6)
            self.assert_selected(app, "dodgerblue")

            run("xdotool", "key", "Escape")
            self.assert_at_rest(app, "dodgerblue")
            self.assertEqual(app.close(), 0)

    def test_text_that_is_no_colour_changes_nothing_but_the_strip(self):
        cases = [
            ("not a colour", "words"),
            ("rgb(300, 0, 0)", "out of range"),
            ("", "nothing"),
            (b"\x00\x01\xff\xfe" * 4096, "binary"),
            (b"#fff\x00zzz", "a NUL after a colour"),
            ("#1e90ff" + "f" * (1 << 20), "1 MiB of text"),
        ]
        with Tintora() as app:
            app.click(*centre(swatch_named("dodgerblue")[1]))
            rest = app.content_shot()
            for data, what in cases:
                with self.subTest(what):
                    put_on_clipboard(data)
                    run("xdotool", "key", "ctrl+v")
                    self.assertTrue(wait_for(lambda: difference(strip(app.content_shot()), strip(rest)) > 50,
                                             timeout=10),
                                    "the strip says nothing")
                    # above the strip, nothing moved: the selection stays
                    chart = (0, 0, CONTENT[0], STRIP[1])
                    self.assertEqual(difference(app.content_shot().crop(chart), rest.crop(chart)), 0)
                    self.assertIsNone(app.process.poll(), "Tintora died")
                    run("xdotool", "key", "Escape")
            save(app.content_shot(), "finder-not-a-colour.png")
            self.assertEqual(copied_code(), "juce::Colours::dodgerblue")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
