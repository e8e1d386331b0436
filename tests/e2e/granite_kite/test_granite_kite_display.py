"""The tank game on a plain X server, one that resets whenever its last
client leaves: several starts in a row all reach the menu."""
import unittest

import e2e

W, H = 800, 450
MENU_SELECTED = (40, 40, 130)
STARTS = 8


def menu_shown(d):
    return d.screenshot().count(MENU_SELECTED, (75, 110, 200, 70)) > 200


class PlainServer(unittest.TestCase):
    def test_starts_in_a_row_all_reach_the_menu(self):
        with e2e.Display(W, H, resets=True) as d:
            for start in range(STARTS):
                with self.subTest(start=start):
                    p = d.start("granite_kite")
                    try:
                        # No client of ours comes and goes before the game is
                        # connected: its leaving would reset the server under
                        # the game's start, which is what is tried here.
                        e2e.wait_until(lambda: d.clients() > 0 or not p.running(), 20,
                                       what="the game's connection")
                        e2e.wait_until(lambda: not p.running() or menu_shown(d), 20,
                                       interval=0.2, what="the main menu")
                        self.assertTrue(p.running(), p.stderr())
                    finally:
                        p.kill()
                    # The server has seen the game go (and resets) before the
                    # next one starts.
                    e2e.wait_until(lambda: d.clients() == 0, 10, what="the server alone")


if __name__ == "__main__":
    unittest.main()
