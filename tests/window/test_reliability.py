"""Tintora under stress: closes at any moment, signals, link clicks, random input."""

import os
import random
import signal
import subprocess
import tempfile
import time
import unittest

from tintora_session import COMBO, LINK, Tintora, centre, fake_opener, opened_urls, run, save_text, wait_for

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


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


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
    """Random mouse and keys over the window and the open list for a while."""

    DURATION = float(os.environ.get("TINTORA_SOAK_SECONDS", "20"))

    @staticmethod
    def resident_with_the_list_closed(app):
        # An open list holds its own window and pixels for a moment; both
        # samples are taken without it, so they compare like with like.
        run("xdotool", "key", "Escape")
        time.sleep(0.3)
        return resident_kib(app.process.pid)

    def test_survives_random_input_without_growing(self):
        seed = int(os.environ.get("TINTORA_SEED", "20261215"))
        print(f"seed {seed}", flush=True)
        rng = random.Random(seed)
        keys = ["Down", "Up", "Return", "Escape", "Tab", "shift+Tab", "space", "Page_Down", "Home", "End"]

        with tempfile.TemporaryDirectory() as folder:
            _, env = fake_opener(folder)

            with Tintora(env=env) as app:
                x0, y0, width, height = app.geometry()
                start = time.monotonic()
                rss_at_5s = None
                actions = 0

                while (elapsed := time.monotonic() - start) < self.DURATION:
                    if rss_at_5s is None and elapsed >= 5:
                        rss_at_5s = self.resident_with_the_list_closed(app)
                    if os.environ.get("TINTORA_SOAK_TRACE") and actions % 50 == 0:
                        print(f"{elapsed:5.1f} s: {resident_kib(app.process.pid)} KiB", flush=True)

                    kind = rng.random()
                    if kind < 0.45:
                        # anywhere in the window, and often on the drop-down
                        # and where its list hangs down
                        if rng.random() < 0.4:
                            x = rng.randint(COMBO[0], COMBO[0] + COMBO[2])
                            y = rng.randint(COMBO[1], min(height - 1, COMBO[1] + 500))
                        else:
                            x, y = rng.randrange(width), rng.randrange(height)
                        run("xdotool", "mousemove", str(x0 + x), str(y0 + y), "click", "1")
                    elif kind < 0.6:
                        run("xdotool", "mousemove", str(x0 + rng.randrange(width)), str(y0 + rng.randrange(height)))
                    else:
                        run("xdotool", "key", rng.choice(keys))
                    actions += 1
                    time.sleep(rng.uniform(0.0, 0.05))

                self.assertIsNone(app.process.poll(), "Tintora died")
                grown = self.resident_with_the_list_closed(app) - rss_at_5s
                print(f"{actions} actions in {self.DURATION:.0f} s; RSS grew by {grown} KiB after 5 s", flush=True)
                # AddressSanitizer holds freed memory back on purpose (its
                # quarantine, to catch use after free), so there RSS only grows.
                if not os.environ.get("TINTORA_SANITIZED"):
                    self.assertLessEqual(grown, 1024)
                self.assertTrue(wait_for(lambda: not zombies(app.process.pid), timeout=5))

                run("xdotool", "key", "Escape")
                self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
