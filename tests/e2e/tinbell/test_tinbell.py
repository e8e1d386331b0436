"""tinbell for real under Xvfb: the green circle swings left and right, Enter
turns its swing up and down and a second Enter back, it stays green, and
Escape ends the program with code 0."""
import unittest

import e2e

BLACK = (0, 0, 0)
GREENS = {(0, 127, 0), (0, 128, 0)}
TIMEOUT = 40 if e2e.SANITIZED else 20


def span(pixels):
    """First and last index of a green pixel in a list of pixels."""
    hits = [i for i, p in enumerate(pixels) if p in GREENS]
    return (hits[0], hits[-1]) if hits else None


class Tinbell(unittest.TestCase):
    def centre(self, x0, y0):
        """The circle's centre in window pixels, from the green run across row
        300 and down column 400 (both always cut the circle). None when the
        frame shows no clean circle."""
        shot = self.d.screenshot()
        row = [shot.pixel(x0 + x, y0 + 300) for x in range(800)]
        col = [shot.pixel(x0 + 400, y0 + y) for y in range(600)]
        across, down = span(row), span(col)
        if not across or not down:
            return None
        cx, cy = (across[0] + across[1] + 1) / 2, (down[0] + down[1] + 1) / 2
        # It stays green: the colour is the one it was spawned with.
        self.assertIn(shot.pixel(x0 + int(cx), y0 + int(cy)), GREENS)
        return cx, cy

    def swings(self, x0, y0, axis):
        """Waits for a frame that shows the swing along axis (0: x, 1: y),
        then follows it over frames until it has covered 60 pixels while the
        other coordinate stayed at rest."""
        rest, other = (400, 300), 1 - axis

        def clearly():
            c = self.centre(x0, y0)
            return c and abs(c[other] - rest[other]) <= 1 and abs(c[axis] - rest[axis]) > 20
        e2e.wait_until(clearly, TIMEOUT, interval=0.02, what="the swing along %d" % axis)
        seen = []

        def covered():
            c = self.centre(x0, y0)
            self.assertIsNotNone(c)
            self.assertLessEqual(abs(c[other] - rest[other]), 1, c)
            seen.append(c[axis])
            return max(seen) - min(seen) >= 60
        e2e.wait_until(covered, TIMEOUT, interval=0.07, what="a swing of 60 pixels")

    def test_enter_switches_the_motion_and_escape_quits(self):
        with e2e.Display(1024, 768) as d:
            self.d = d
            p = d.start("tinbell")
            self.addCleanup(p.kill)
            wid = d.find_window("^Quor: Tinbell test$")
            self.assertEqual(d.window_name(wid), "Quor: Tinbell test")
            x0, y0, w, h = d.window_geometry(wid)
            self.assertEqual((w, h), (800, 600))
            d.take_focus(wid)

            self.swings(x0, y0, 0)  # spawned green: left and right
            d.key("Return")
            self.swings(x0, y0, 1)  # up and down
            d.key("Return")
            self.swings(x0, y0, 0)  # and back

            # Escape is polled by the update: held, not tapped.
            d.key_down("Escape")
            try:
                self.assertEqual(p.wait(TIMEOUT), 0)
            finally:
                d.key_up("Escape")
            self.assertIn(" G OEngine.Update proc\n", p.stdout())


if __name__ == "__main__":
    unittest.main()
