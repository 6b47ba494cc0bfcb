"""The eyedropper against a real desktop portal: xdg-desktop-portal with the
wlroots backend under sway (sway_session.py), Tintora on its Xwayland. A pick
of the desktop's own colour, Escape in the desktop's picker, and the portal
killed mid-pick, after which a new portal picks again."""

import unittest

from sway_session import SwayDesktop, missing
from tintora_session import wait_for


class RealPortalTests(unittest.TestCase):
    def setUp(self):
        lacking = missing()
        if lacking:
            self.fail("a real desktop needs " + ", ".join(lacking) + " (scripts/setup installs them)")

    def start_pick(self, desk):
        """I, until the desktop's picker is up. Once in a CI run the first I
        started nothing, most likely lost between sway giving Tintora the
        focus and Xwayland handing it the keys; I again is safe, as a pick
        that has begun takes every key for itself."""
        for _ in range(3):
            desk.key_to_tintora("i")
            if wait_for(desk.picker_is_up, timeout=5):
                return
        self.fail("the desktop's picker did not come up")

    def pick_at_the_desktop(self, desk):
        """I, then a click on the desktop beside the window, where slurp waits."""
        self.start_pick(desk)
        desk.xdotool("mousemove", "10", "10")
        desk.xdotool("click", "1")
        self.assertTrue(wait_for(lambda: desk.picker_is_gone(), timeout=10), "the picker stays")

    def test_picks_cancels_and_outlives_a_portal_that_leaves(self):
        with SwayDesktop(background="#1e90ff") as desk:
            x, y, w, h = desk.start_tintora()
            self.assertGreater(x, 10, "the desktop does not show beside the window")

            # the desktop's colour, through the portal, ends as a paste does
            self.pick_at_the_desktop(desk)
            self.assertTrue(wait_for(lambda: desk.copied_code() == "juce::Colours::dodgerblue", timeout=10),
                            "the pick did not find dodgerblue")
            desk.save("real-portal-picked.png")

            # Escape in the picker: the wlroots portal answers with an error
            # (response 2), which the strip shows; nothing is picked
            before = desk.shot()
            self.start_pick(desk)
            desk.xdotool("key", "Escape")
            self.assertTrue(wait_for(lambda: desk.picker_is_gone() and desk.shot() != before, timeout=10),
                            "the strip says nothing after Escape")
            desk.save("real-portal-escape.png")
            self.assertEqual(desk.copied_code(), "juce::Colours::dodgerblue")

            # the portal dies while its picker is up: the pick ends, saying so
            before = desk.shot()
            self.start_pick(desk)
            desk.stop_portal()
            desk.xdotool("key", "Escape")       # the picker is the backend's, still up
            said = wait_for(lambda: desk.picker_is_gone() and desk.shot() != before, timeout=10)
            desk.save("real-portal-gone.png")
            self.assertTrue(said, "the strip says nothing when the portal goes")

            # a new portal, a new colour: the next pick works
            desk.start_portal()
            desk.set_background("#ff0000")
            self.pick_at_the_desktop(desk)
            self.assertTrue(wait_for(lambda: desk.copied_code() == "juce::Colours::red", timeout=10),
                            "the pick after the portal came back did not work")
            self.assertEqual(desk.close_tintora(), 0)


if __name__ == "__main__":
    unittest.main()
