"""copperlagoon when its display ends under it, and without one: its own
error line alone on standard error, exit code 1, and what it printed kept."""
import unittest

import e2e

NO_DISPLAY = "Error: cannot open the window: no display\n"
PRIMARY_NORMAL = (192, 128, 64)  # a map button's frame (data/gui/style.json)


class CopperlagoonDisplay(unittest.TestCase):
    def test_a_lost_display_ends_it_with_one_line(self):
        def start(d):
            p = d.start("copperlagoon")
            return p, d.find_window("^Copper lagoon \\(dev\\)$")

        def ready(d, p, wid):
            x, y, w, h = d.window_geometry(wid)
            return d.screenshot().pixel(x + 50, y + 115) == PRIMARY_NORMAL

        def printed_kept(how, p):
            # The menu's check of the configuration and its delays (printed by
            # the scene loader, so the engine's log lines may come between):
            # a few bytes that stay in the output buffer until the end
            # flushes them.
            out = p.stdout()
            lines = out.splitlines()
            self.assertIn("TRUE", lines, out)
            self.assertEqual([l for l in lines if l in ("TRUE", "500", "1500")],
                             ["TRUE", "500", "1500"], out)
            self.assertTrue(out.endswith("\n"), out)

        e2e.check_display_loss(self, start, ready, printed_kept)

    def test_without_a_display_only_its_own_line(self):
        e2e.check_no_display(self, "copperlagoon", NO_DISPLAY)


if __name__ == "__main__":
    unittest.main()
