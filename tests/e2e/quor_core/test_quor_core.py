"""The engine core for real: window placement and title, pixels of the drawing
service, held keys through the input service, Escape, and the log format."""
import os
import re
import subprocess
import time
import unittest

import e2e

BLACK, RED, GREEN, BLUE, YELLOW = (0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)


def focus(d, wid, program):
    """Gives the window the keyboard focus, checked by a key the program logs.
    (No window manager runs, so focus is set by hand.)"""
    x, y, w, h = d.window_geometry(wid)
    d.move(x + w // 2, y + h // 2)
    for _ in range(20):
        seen = program.stdout().count("pressed 16")
        subprocess.run(["xdotool", "windowfocus", wid], env=d.env, timeout=10,
                       capture_output=True)
        # Held, not tapped: the program polls its keys once per update.
        d.key_down("shift")
        try:
            e2e.wait_until(lambda: program.stdout().count("pressed 16") > seen, 1.5)
            d.key_up("shift")
            e2e.wait_until(lambda: program.stdout().count("released 16") > seen, 5)
            return
        except TimeoutError:
            d.key_up("shift")
    raise AssertionError("the window never took the keyboard focus")


class QuorCore(unittest.TestCase):
    def test_window_pixels_keys_and_log(self):
        with e2e.Display(1024, 768) as d:
            p = d.start("quor_core_demo")
            try:
                wid = d.find_window("^Quor core demo$")
                self.assertEqual(d.window_name(wid), "Quor core demo")
                # centred: ((1024 - 320) / 2, (768 - 240) / 2)
                self.assertEqual(d.window_geometry(wid), (352, 264, 320, 240))
                ox, oy = 352, 264
                shot = d.wait_pixel(ox + 10, oy + 10, RED)

                # The filled rectangle (10, 10, 50, 30) and nothing else is red.
                self.assertEqual(shot.count(RED, (ox + 10, oy + 10, 50, 30)), 1500)
                self.assertEqual(shot.count(RED, (ox, oy, 320, 240)), 1500)
                # The 3-pixel outline of (100, 20, 40, 40): its outer edge is the
                # rectangle, its inside stays black.
                self.assertEqual(shot.count(GREEN, (ox + 100, oy + 20, 40, 40)), 40 * 40 - 34 * 34)
                self.assertEqual(shot.count(GREEN, (ox, oy, 320, 240)), 40 * 40 - 34 * 34)
                self.assertEqual(shot.count(BLACK, (ox + 103, oy + 23, 34, 34)), 34 * 34)
                # The 1-pixel outline of (200, 100, 20, 20): pixel rows/columns
                # 200..220 and 100..120 with the corner closed by the overshoot
                # pixels (199, 100) and (200, 99).
                for (x, y) in [(199, 100), (200, 99), (200, 100), (220, 100), (220, 120),
                               (200, 120), (210, 100), (220, 110), (210, 120), (200, 110)]:
                    self.assertEqual(shot.pixel(ox + x, oy + y), BLUE, (x, y))
                for (x, y) in [(199, 99), (221, 100), (201, 101), (199, 110), (210, 121),
                               (221, 121), (198, 100), (200, 98)]:
                    self.assertEqual(shot.pixel(ox + x, oy + y), BLACK, (x, y))
                self.assertEqual(shot.count(BLUE, (ox, oy, 320, 240)), 21 * 4 - 4 + 2)
                # Start2D((250, 150), 0.5): the 40 x 20 rectangle lands halved.
                self.assertEqual(shot.count(YELLOW, (ox + 250, oy + 150, 20, 10)), 200)
                self.assertEqual(shot.count(YELLOW, (ox, oy, 320, 240)), 200)
                # Negative size: towards the top left, not normalised away.
                self.assertEqual(shot.count((255, 255, 255), (ox + 290, oy + 220, 10, 10)), 100)
                self.assertEqual(shot.count((255, 255, 255), (ox, oy, 320, 240)), 100)
                # BM_ADD: one plus one, so the overlap holds both colours.
                r, _, _ = shot.pixel(ox + 175, oy + 190)
                _, _, b = shot.pixel(ox + 155, oy + 190)
                self.assertGreater(r, 100)
                self.assertGreater(b, 100)
                self.assertEqual(shot.pixel(ox + 175, oy + 190), (r, 0, 0))
                self.assertEqual(shot.pixel(ox + 155, oy + 190), (0, 0, b))
                self.assertEqual(shot.count((r, 0, b), (ox + 150, oy + 180, 30, 20)), 200)
                # Every blend mode's factors: (1, 0.5, 0, 0.5) over grey 0.5.
                blends = [
                    ("BM_NO", (255, 128, 0)),          # the source as is
                    ("BM_ALPHA", (191, 128, 64)),      # src * a + dst * (1 - a)
                    ("BM_MUL", (128, 64, 0)),          # dst * src
                    ("BM_ADD", (255, 255, 128)),       # src + dst
                    ("BM_DIFFUSE", (255, 128, 128)),   # src * src + dst * (1 - src)
                    ("BM_ALPHA_ADD", (255, 191, 128)), # src * a + dst
                ]
                for i, (name, want) in enumerate(blends):
                    for (x, y) in [(10 + 20 * i, 70), (24 + 20 * i, 84)]:
                        got = shot.pixel(ox + x, oy + y)
                        for g, w in zip(got, want):
                            self.assertLessEqual(abs(g - w), 2, (name, (x, y), got, want))
                # The triangle: inside is cyan, beyond its long edge is not.
                self.assertEqual(shot.pixel(ox + 15, oy + 205), (0, 255, 255))
                self.assertEqual(shot.pixel(ox + 45, oy + 225), BLACK)

                focus(d, wid, p)
                # A held key is seen by TControl.Pressed with its Windows code.
                d.key_down("a")
                p.wait_output("pressed 65")
                d.key_down("F1")
                p.wait_output("pressed 112")
                d.key_up("a")
                d.key_up("F1")
                p.wait_output("released 65")
                p.wait_output("released 112")
                # Mouse buttons share the key table: right = 2, middle = 4.
                d.run("xdotool", "mousedown", "3")
                p.wait_output("pressed 2")
                d.run("xdotool", "mouseup", "3")
                p.wait_output("released 2")
                d.run("xdotool", "mousedown", "2")
                p.wait_output("pressed 4")
                d.run("xdotool", "mouseup", "2")
                p.wait_output("released 4")
                p.wait_output("fps ")
                # Keys held while the window loses the focus count as released:
                # their key-up would never come to this window.
                d.key_down("b")
                p.wait_output("pressed 66")
                root = [line.split()[3] for line in d.run("xwininfo", "-root").splitlines()
                        if "Window id" in line][0]
                d.run("xdotool", "windowfocus", root, check=False)
                p.wait_output("released 66")
                d.key_up("b")
                focus(d, wid, p)
                # Keys are polled by the update, so Escape is held, not tapped.
                d.key_down("Escape")
                self.assertEqual(p.wait(10), 0)
                d.key_up("Escape")
            finally:
                p.kill()
            out = p.stdout()
            lines = out.splitlines()
            self.assertIn("init 30", lines[0])
            self.assertTrue(lines[-1].endswith(" G bye"), lines[-1])
            for line in lines:
                self.assertRegex(line, r"^[0-9]{10} G ")
            # Key events arrive in order: held before released.
            self.assertLess(out.index("pressed 65"), out.index("released 65"))
            # Frames per second are counted once a full second has passed
            # (how soon depends on the machine's load, so only that they come).
            fps = [int(m) for m in re.findall(r" G fps (\d+)", out)]
            self.assertTrue(any(f > 0 for f in fps), fps)

    def test_window_is_centred_or_kept_on_screen(self):
        cases = [
            # screen, asked size, expected client geometry
            ((1920, 1080), (800, 600), (560, 240, 800, 600)),
            # Wider than the screen: kept at x = 0, still centred vertically.
            ((1024, 768), (1200, 300), (0, 234, 1200, 300)),
            # Odd leftovers round down: (1024 - 321) div 2, (768 - 241) div 2.
            ((1024, 768), (321, 241), (351, 263, 321, 241)),
        ]
        for screen, size, geometry in cases:
            with self.subTest(screen=screen, size=size), e2e.Display(*screen) as d:
                p = d.start("quor_core_demo", "--size", "%dx%d" % size)
                try:
                    wid = d.find_window("^Quor core demo$")
                    e2e.wait_until(lambda: d.window_geometry(wid) == geometry,
                                   what="window geometry %r" % (geometry,))
                finally:
                    p.kill()

    def test_fullscreen_covers_the_screen(self):
        with e2e.Display(800, 600) as d:
            p = d.start("quor_core_demo", "--fullscreen")
            try:
                wid = d.find_window("^Quor core demo$")
                e2e.wait_until(lambda: d.window_geometry(wid) == (0, 0, 800, 600),
                               what="full-screen geometry")
                # The viewport follows: the drawing is where it is in a window.
                shot = d.wait_pixel(10, 10, RED)
                self.assertEqual(shot.count(RED), 1500)
                focus(d, wid, p)
                d.key_down("Escape")
                self.assertEqual(p.wait(10), 0)
                d.key_up("Escape")
            finally:
                p.kill()

    def test_no_display_is_a_clear_error(self):
        # The sound system's own log is asked for: a program that plays nothing
        # must not even open the sound device, so the error is all there is.
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env.update(ALSOFT_DRIVERS="alsa", ALSOFT_LOGLEVEL="3")
        p = e2e.Program("quor_core_demo", env=env)
        try:
            self.assertEqual(p.wait(20), 1)
        finally:
            p.kill()
        err = p.stderr()
        self.assertRegex(err, r"(?m)^Error: cannot open the window: no display$")
        self.assertNotIn("ALSA lib", err)
        self.assertNotIn("AL lib", err)


if __name__ == "__main__":
    unittest.main()
