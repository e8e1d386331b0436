"""The tank game when its window loses the keyboard focus: a key let go in
another window counts as released, as one let go in the game's own window."""
import os
import subprocess
import tempfile
import unittest

import e2e
from test_granite_kite import FLOOR, MENU_SELECTED, PAUSE_SELECTED, PLAYER1, H, W, centroid

PLAYER2 = (0, 100, 0)
ARENA = (25, 35, 750, 415)  # below the corner panels' top row
CLOCK = (340, 4, 140, 30)  # "MM:SS" of the match, drawn every frame, out of the tanks' reach
PAUSE_CONTINUE = (145, 140, 300, 70)
# Floor everywhere in all three layouts: no wall appears in a tank's way
# when the layouts change.
OPEN_LEVEL = "-------------\n".join(["0000000000000\n" * 7] * 3)

# Where player 1's key is let go after a drive: (name, in another window,
# while paused). The last case shows the key working as before.
CASES = (
    ("the game's window", False, False),
    ("another window", True, False),
    ("another window, the match paused", True, True),
    ("the game's window, the match paused", False, True),
    ("the game's window again", False, False),
)


def after_clock_changes(d, count):
    """Waits until the match clock has shown count new values; returns the
    screenshot of the last. From the second change on, the frame drawn began
    after the call: its events include all the server sent before the call."""
    seen = d.screenshot().crop_bytes(CLOCK)
    for _ in range(count):
        def changed():
            s = d.screenshot()
            return s if s.crop_bytes(CLOCK) != seen else None
        shot = e2e.wait_until(changed, timeout=10, interval=0.1, what="the match clock to go on")
        seen = shot.crop_bytes(CLOCK)
    return shot


class FocusLoss(unittest.TestCase):
    def test_a_key_let_go_outside_the_window_stops_the_tank(self):
        with tempfile.TemporaryDirectory() as tmp, e2e.Display(W, H) as d:
            stage = e2e.copy_stage("granite_kite", tmp)
            with open(os.path.join(stage, "level.txt"), "w") as f:
                f.write(OPEN_LEVEL)
            # Another client's window to give the focus to, under the game's.
            other = subprocess.Popen(["xlogo", "-geometry", "40x40+0+0"], env=d.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            p = None
            try:
                other_wid = d.find_window("^xlogo$")
                p = d.start("granite_kite", cwd=stage)
                wid = d.find_window("^Granite kite$")
                e2e.wait_until(lambda: d.screenshot().count(MENU_SELECTED, (75, 110, 200, 70)) > 200,
                               timeout=20, what="main menu")
                d.take_focus(wid)
                d.key("Return")  # Start
                e2e.wait_until(lambda: d.screenshot().count(MENU_SELECTED, (75, 60, 300, 70)) > 200,
                               what="the player count menu")
                d.key("Down", "Return")  # 2 players
                p.wait_output("675  375\n", timeout=20)
                d.key("a", "l")  # the players' keys
                shot = d.wait_pixel(150, 125, FLOOR, timeout=20)  # a wall in the staged level
                x, y, n = centroid(shot, PLAYER1, ARENA)
                self.assertGreater(n, 200, "player 1's tank not found")
                self.assertAlmostEqual(x, 100, delta=4)
                self.assertAlmostEqual(y, 75, delta=4)
                still2 = centroid(shot, PLAYER2, ARENA)
                self.assertGreater(still2[2], 200, "player 2's tank not found")

                for name, elsewhere, paused in CASES:
                    with self.subTest(released_in=name):
                        x0, y0, _ = centroid(d.screenshot(), PLAYER1, ARENA)
                        # Tap to start a turn, then press and hold to drive.
                        d.key_down("a")
                        d.key_up("a")
                        d.key_down("a")

                        def driven():
                            x, y, n = centroid(d.screenshot(), PLAYER1, ARENA)
                            return n > 100 and abs(x - x0) + abs(y - y0) > 20
                        try:
                            e2e.wait_until(driven, interval=0.2, what="the tank driving")
                            if paused:
                                d.key("Escape")
                                e2e.wait_until(
                                    lambda: d.screenshot().count(PAUSE_SELECTED, PAUSE_CONTINUE) > 200,
                                    what="the pause menu")
                            if elsewhere:
                                d.take_focus(other_wid)
                        finally:
                            d.key_up("a")
                        if elsewhere:
                            d.take_focus(wid)
                        if paused:
                            d.key("Escape")
                            e2e.wait_until(
                                lambda: d.screenshot().count(PAUSE_SELECTED, PAUSE_CONTINUE) == 0,
                                what="the match going on")
                        # Still over a whole second of the match's own time,
                        # from a frame that has seen the release or the lost focus.
                        first = after_clock_changes(d, 2)
                        last = after_clock_changes(d, 2)
                        self.assertEqual(centroid(last, PLAYER1, ARENA),
                                         centroid(first, PLAYER1, ARENA))
                        self.assertEqual(centroid(last, PLAYER2, ARENA), still2)

                self.assertTrue(p.running())
                self.assertNotIn("abort", p.stderr().lower())
            finally:
                if p:
                    p.kill()
                other.kill()
                other.wait(10)


if __name__ == "__main__":
    unittest.main()
