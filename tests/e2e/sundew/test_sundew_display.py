"""sundew when its display ends under it, and without one: its own error
line alone on standard error, exit code 1, and its log kept whole."""
import unittest

import e2e

NO_DISPLAY = "Error: cannot open the window: no display\n"
WARM = (240, 140, 20)  # maps/shapes.json: the circle at (120, 420)


class SundewDisplay(unittest.TestCase):
    def test_a_lost_display_ends_it_with_one_line(self):
        def start(d):
            p = d.start("sundew", "maps/shapes.json")
            return p, d.find_window("^Sun Dew")

        def ready(d, p, wid):
            x, y, w, h = d.window_geometry(wid)
            return d.screenshot().pixel(x + 120, y + 420) == WARM

        e2e.check_display_loss(self, start, ready,
                               lambda how, p: e2e.check_quor_log(self, p.stdout()))

    def test_without_a_display_only_its_own_line(self):
        e2e.check_no_display(self, "sundew", NO_DISPLAY, args=("maps/shapes.json",))


if __name__ == "__main__":
    unittest.main()
