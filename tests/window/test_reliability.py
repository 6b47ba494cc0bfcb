"""Tintora under stress: closes at any moment, signals, link clicks, random input."""

import os
import random
import signal
import subprocess
import tempfile
import time
import unittest

from tintora_session import (COMBO, LINK, Tintora, centre, fake_opener, opened_urls, run, save_text, swatch_centre,
                             wait_for)

EXIT_WITHIN = 2.0


def children(pid):
    """(pid, state) of every child process of `pid`."""
    result = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as f:
            for child in f.read().split():
                try:
                    with open(f"/proc/{child}/stat") as s:
                        result.append((int(child), s.read().rsplit(")", 1)[1].split()[0]))
                except FileNotFoundError:
                    pass
    return result


def zombies(pid):
    return [c for c, state in children(pid) if state == "Z"]


def anonymous_resident_kib(pid):
    """Resident memory that is not a mapped file: the heap, stacks and pixels."""
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("RssAnon:"))


class CloseTests(unittest.TestCase):
    def exits_promptly(self, app):
        code = app.close(timeout=EXIT_WITHIN)
        if code is None:
            # Rare and not yet explained: keep what the program was doing
            # when the close was not acted on, and whether it ever was.
            stacks = run("gdb", "-p", str(app.process.pid), "-batch", "-ex", "thread apply all bt 30", check=False)
            try:
                later = f"exited with {app.process.wait(timeout=20)} later"
            except subprocess.TimeoutExpired:
                later = "still running 20 s later"
            save_text(f"close-not-acted-on-{app.process.pid}.txt", f"{later}\n\n{stacks}")
        return code

    def test_a_close_at_any_moment_after_the_window_appears_ends_it_with_0(self):
        seed = int(os.environ.get("TINTORA_SEED", "20261215"))
        print(f"seed {seed}", flush=True)
        rng = random.Random(seed)

        for cycle in range(50):
            delay = rng.uniform(0.0, 0.3)
            with self.subTest(cycle=cycle, delay=round(delay, 3)), Tintora(settle=False) as app:
                time.sleep(delay)
                self.assertEqual(self.exits_promptly(app), 0)

    def test_a_close_while_the_list_is_open_closes_it_and_ends_with_0(self):
        for cycle in range(5):
            with self.subTest(cycle=cycle), Tintora() as app:
                self.assertTrue(app.open_list(), "the drop-down's list did not open")
                time.sleep(0.2 * cycle / 4)
                self.assertEqual(self.exits_promptly(app), 0)

    def test_sigterm_and_sighup_quit_like_the_close_button(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name), Tintora() as app:
                app.process.send_signal(sig)
                self.assertEqual(app.process.wait(timeout=EXIT_WITHIN), 0)


class ChildProcessTests(unittest.TestCase):
    def test_every_link_click_opens_one_browser_and_leaves_no_zombie(self):
        with tempfile.TemporaryDirectory() as folder:
            record, env = fake_opener(folder)
            clicks = 12

            with Tintora(env=env) as app:
                app.move_to(*centre(LINK))
                time.sleep(0.2)
                for _ in range(clicks):
                    run("xdotool", "click", "1")
                    time.sleep(0.15)

                opened = lambda: opened_urls(record)
                self.assertTrue(wait_for(lambda: len(opened()) == clicks, timeout=10), opened())
                self.assertTrue(wait_for(lambda: not zombies(app.process.pid), timeout=5),
                                f"zombie children: {zombies(app.process.pid)}")
                self.assertEqual(opened(), [os.environ["TINTORA_AUTHOR_URL"]] * clicks)
                self.assertEqual(app.close(), 0)


class SoakTests(unittest.TestCase):
    """Random mouse and keys over the window, the open list and the swatch
    menu: the program stays alive and, once warmed up, holds its memory.

    The first seconds fill caches that are filled once (glyphs at each size,
    the list's and the menu's windows, pixel buffers), and how far that gets
    by a given moment depends on the machine: on one it levels off after
    20 s, on another a last step of a few pages comes at 35 s. So the same
    random input runs in two phases: a warm-up, which starts with every kind
    of action, and a measured phase, over which the anonymous resident memory
    (heap and stacks, not the mapped program) must grow by no more than
    LEAK_BOUND. A leak of 1 KiB per click grows it by over 200 KiB there.

    Since the chart joined the Tab order, this seed's input reaches a last
    once-only step of 72-84 KiB at about 63 s (after it, 4 KiB in 40 s): the
    warm-up runs 70 s, and the measured phase is as long as before."""

    WARM_UP = float(os.environ.get("TINTORA_SOAK_WARM_UP", "70"))
    DURATION = float(os.environ.get("TINTORA_SOAK_SECONDS", "45"))
    SAMPLE_EVERY = 5.0
    LEAK_BOUND = 64            # KiB over the measured phase
    KEYS = ["Down", "Up", "Return", "Escape", "Tab", "shift+Tab", "space", "Page_Down", "Home", "End", "ctrl+c"]

    def setUp(self):
        self.trace = bool(os.environ.get("TINTORA_SOAK_TRACE"))

    def sample(self, app, elapsed, samples):
        # An open list or menu holds its own window and pixels for a moment;
        # every sample is taken without them, so they compare like with like.
        run("xdotool", "key", "Escape", "Escape")
        time.sleep(0.3)
        samples.append((elapsed, anonymous_resident_kib(app.process.pid)))
        if self.trace:
            print(f"{elapsed:6.1f} s: {samples[-1][1]} KiB", flush=True)

    def every_kind_of_action(self, app):
        """Each thing the input below can do, once: browse the whole list,
        pick from it, choose every entry from the keyboard, select a swatch, copy it, copy from the swatch menu,
        walk the chart from the keyboard and select from it, focus and
        follow the link."""
        app.open_list()
        run("xdotool", "key", "--delay", "30", *(["Page_Down"] * 8), "End", "Home", "Down", "Return")
        # every entry chosen from the keyboard once: the box draws each one's
        # text, which JUCE keeps (its last 128 glyph arrangements) for good
        run("xdotool", "key", "--delay", "10", *(["Up"] * 142), *(["Down"] * 142))
        app.click(*swatch_centre("C", 10))
        run("xdotool", "key", "ctrl+c")
        run("xdotool", "click", "3")
        wait_for(app.list_is_open, timeout=5)
        app.move_to(200, 600)
        run("xdotool", "key", "--delay", "50", "Down", "Down", "Return")
        run("xdotool", "key", "--delay", "50", "Tab", "Right", "Down", "Home", "End", "Page_Down", "Up", "space",
            "Return", "ctrl+c")
        app.click(*swatch_centre("B", 3))
        run("xdotool", "click", "3")
        wait_for(app.list_is_open, timeout=5)
        run("xdotool", "key", "--delay", "50", "Escape", "Tab", "Return", "shift+Tab", "shift+Tab")

    def random_action(self, app, rng, area):
        x0, y0, width, height = area
        kind = rng.random()
        if kind < 0.45:
            # anywhere in the window, and often on the drop-down and where
            # its list hangs down; now and then the right button
            if rng.random() < 0.4:
                x = rng.randint(COMBO[0], COMBO[0] + COMBO[2])
                y = rng.randint(COMBO[1], min(height - 1, COMBO[1] + 500))
            else:
                x, y = rng.randrange(width), rng.randrange(height)
            run("xdotool", "mousemove", str(x0 + x), str(y0 + y), "click", "3" if rng.random() < 0.1 else "1")
            return 1
        elif kind < 0.6:
            run("xdotool", "mousemove", str(x0 + rng.randrange(width)), str(y0 + rng.randrange(height)))
        else:
            run("xdotool", "key", rng.choice(self.KEYS))
        return 0

    def test_survives_random_input_and_holds_its_memory_once_warmed_up(self):
        seed = int(os.environ.get("TINTORA_SEED", "20261215"))
        print(f"seed {seed}", flush=True)
        rng = random.Random(seed)

        with tempfile.TemporaryDirectory() as folder:
            _, env = fake_opener(folder)

            with Tintora(env=env) as app:
                area = app.geometry()
                self.every_kind_of_action(app)
                start = time.monotonic()
                samples, actions, next_sample = [], 0, 0.0
                clicks = {"warm-up": 0, "measured": 0}

                while (elapsed := time.monotonic() - start) < self.WARM_UP + self.DURATION:
                    if elapsed >= next_sample:
                        self.sample(app, elapsed, samples)
                        next_sample += self.SAMPLE_EVERY
                    clicks["warm-up" if elapsed < self.WARM_UP else "measured"] += self.random_action(app, rng, area)
                    actions += 1
                    time.sleep(rng.uniform(0.0, 0.05))

                self.assertIsNone(app.process.poll(), "Tintora died")
                self.sample(app, time.monotonic() - start, samples)
                measured = [kib for elapsed, kib in samples if elapsed >= self.WARM_UP]
                grown = measured[-1] - measured[0]
                print(f"{actions} actions in {self.WARM_UP + self.DURATION:.0f} s, {clicks['measured']} clicks in "
                      f"the measured phase; anonymous RSS every {self.SAMPLE_EVERY:.0f} s: "
                      f"{' '.join(str(kib) for _, kib in samples)} KiB; grew by {grown} KiB "
                      f"from {self.WARM_UP:.0f} s on", flush=True)
                # AddressSanitizer holds freed memory back on purpose (its
                # quarantine, to catch use after free), so there it only grows.
                if not os.environ.get("TINTORA_SANITIZED"):
                    self.assertLessEqual(grown, self.LEAK_BOUND)
                self.assertTrue(wait_for(lambda: not zombies(app.process.pid), timeout=5))
                self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
