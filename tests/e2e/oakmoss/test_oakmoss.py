"""oakmoss for real under Xvfb: one green filled circle of radius 200 centred
at (400, 300) of its window, its edges pixel by pixel, and Escape."""
import unittest

import e2e

BLACK = (0, 0, 0)
# 0.5 of green: Mesa may round either way.
GREENS = {(0, 127, 0), (0, 128, 0)}


class Oakmoss(unittest.TestCase):
    def test_green_circle_and_escape(self):
        with e2e.Display(1024, 768) as d:
            p = d.start("oakmoss")
            self.addCleanup(p.kill)
            wid = d.find_window("^Quor: Circles test$")
            self.assertEqual(d.window_name(wid), "Quor: Circles test")
            x0, y0, w, h = d.window_geometry(wid)
            self.assertEqual((w, h), (800, 600))

            shot = e2e.wait_until(
                lambda: (lambda s: s if s.pixel(x0 + 400, y0 + 300) in GREENS else None)(
                    d.screenshot()), 20, interval=0.2, what="the green circle")
            green = shot.pixel(x0 + 400, y0 + 300)

            def at(x, y):
                return shot.pixel(x0 + x, y0 + y)

            # Pixel centres just inside and just outside the rim: the polygon's
            # vertex at angle 0 lies exactly on (600, 300), its other edges
            # within a tenth of a pixel of the radius.
            for x, y in [(599, 300), (200, 300), (400, 100), (400, 499), (400, 300),
                         (540, 440), (259, 159)]:
                self.assertEqual(at(x, y), green, (x, y))
            for x, y in [(600, 300), (199, 300), (400, 99), (400, 500), (542, 442),
                         (257, 157), (0, 0), (799, 599)]:
                self.assertEqual(at(x, y), BLACK, (x, y))
            # Nothing but the circle: about pi * 200^2 pixels, all one colour.
            area = shot.count(green, (x0, y0, w, h))
            self.assertLess(abs(area - 125620), 400)
            self.assertEqual(area + shot.count(BLACK, (x0, y0, w, h)), w * h)

            # The update only watches Escape, held long enough to be polled.
            d.take_focus(wid)
            d.key_down("Escape")
            try:
                self.assertEqual(p.wait(20), 0)
            finally:
                d.key_up("Escape")


if __name__ == "__main__":
    unittest.main()
