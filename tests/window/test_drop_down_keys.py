"""The drop-down's list from the keyboard, wherever the pointer rests.

JUCE's combo box opened its list on Return alone, and on X11 took any raise
of the window for a drag of its title bar, closing the list unless the
pointer was over it (JUCE patch 0018)."""

import unittest

from tintora_session import (Tintora, centre, combo_text_area, difference, render_reference, run, save,
                             screen_size, swatches, wait_for)

# Keys that open the focused drop-down's list (xdotool's names)
OPENING_KEYS = ("Return", "alt+Down", "space")


def far_corner(app):
    x, y, _, h = app.geometry()
    return (x + 4, y + h - 4)


def over_the_chart(app):
    x, y, _, _ = app.geometry()
    cx, cy = centre(swatches()[("E", 5)][1])
    return (x + round(cx * app.scale()), y + round(cy * app.scale()))


def outside_the_window(app):
    x, y, w, h = app.outer()
    width, _ = screen_size()
    return (x - 10, y + h // 2) if x >= 10 else (min(x + w + 10, width - 1), y + h // 2)


# Where the pointer rests while the keys are pressed; none is where the list appears
POINTER_PLACES = {
    "the window's far corner": far_corner,
    "over the chart": over_the_chart,
    "outside the window": outside_the_window,
}


def shows_entry(app, entry_id):
    """The list is closed and the drop-down shows the entry's text."""
    if app.list_is_open():
        return False
    shown = combo_text_area(app.content_shot())
    return difference(shown, combo_text_area(render_reference(entry_id)), 4) == 0


class DropDownKeyTests(unittest.TestCase):
    def start_with_pointer(self, place):
        app = Tintora()
        run("xdotool", "mousemove", "--sync", *map(str, place(app)))
        self.assertFalse(app.list_is_open())
        return app

    def test_each_opening_key_opens_the_list_wherever_the_pointer_rests(self):
        for key in OPENING_KEYS:
            for name, place in POINTER_PLACES.items():
                with self.subTest(key=key, pointer=name), self.start_with_pointer(place) as app:
                    before = combo_text_area(app.content_shot())

                    # the drop-down has the focus from the start
                    run("xdotool", "key", key)
                    self.assertTrue(wait_for(app.list_is_open, timeout=5), "the list did not open")

                    # nothing is chosen yet: Down goes to the first entry
                    run("xdotool", "key", "Down", "Return")
                    chosen = wait_for(lambda: shows_entry(app, 1), timeout=5)
                    save(app.content_shot(), f"drop-down-key-{key}-{name.replace(' ', '-')}.png")
                    self.assertTrue(chosen, "the first entry was not chosen")
                    self.assertGreater(difference(combo_text_area(app.content_shot()), before, 4), 20)

    def test_a_raise_of_the_window_leaves_the_open_list_open(self):
        # Up from nothing chosen: the list's last entry; on the closed box Up
        # chooses nothing, so only the list can show it
        last = max(entry for entry, _ in swatches().values())

        for name, place in POINTER_PLACES.items():
            with self.subTest(pointer=name), self.start_with_pointer(place) as app:
                run("xdotool", "key", "Return")
                self.assertTrue(wait_for(app.list_is_open, timeout=5), "the list did not open")

                # the window manager restacks the frame (a layer change), and
                # says so in the window's state once it has
                run("wmctrl", "-i", "-r", hex(app.window), "-b", "add,above")
                self.assertTrue(wait_for(lambda: "_NET_WM_STATE_ABOVE" in run("xprop", "-id", str(app.window),
                                                                               "_NET_WM_STATE"), timeout=5))

                run("xdotool", "key", "Up", "Return")
                chosen = wait_for(lambda: shows_entry(app, last), timeout=5)
                save(app.content_shot(), f"drop-down-raised-{name.replace(' ', '-')}.png")
                self.assertTrue(chosen, "the list's last entry was not chosen")


if __name__ == "__main__":
    unittest.main()
