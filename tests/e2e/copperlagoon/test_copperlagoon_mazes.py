"""copperlagoon with the largest maze it plays and one a column wider: the
largest opens, is drawn and leaves on Escape like any other; the wider one
ends the game with its error line and exit code 1."""
import os
import tempfile
import unittest

import e2e

PROGRAM = "copperlagoon"
PRIMARY_NORMAL = (192, 128, 64)  # the map button's frame
GAME_BACKGROUND = (3, 13, 28)
FLOOR = (23, 21, 0)
BLACK = (0, 0, 0)
# The largest grid the game takes is 2^19 positions: 1024 columns x 512 rows.
COLUMNS, ROWS = 1024, 512


class CopperlagoonMazes(unittest.TestCase):
    def stage_with_map(self, columns):
        """A stage whose only map is Big: rows of floor, the first `columns` wide."""
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        stage = e2e.copy_stage(PROGRAM, tmp.name)
        with open(os.path.join(stage, "data", "sync", "data.wiki"), "w") as f:
            f.write("== List of maps ==\n* [[maps/Big|Big]]\n")
        rows = ["." * columns] + ["." * COLUMNS] * (ROWS - 1)
        with open(os.path.join(stage, "data", "maps", "Big.wiki"), "w") as f:
            f.write("== MAZE ==\n{{{\n" + "\n".join(rows) + "\n}}}\n")
        return stage

    def open_big(self, d, stage):
        p = d.start(PROGRAM, cwd=stage)
        self.addCleanup(p.kill)
        wid = d.find_window("^Copper lagoon \\(dev\\)$")
        ox, oy, _, _ = d.window_geometry(wid)
        d.wait_pixel(ox + 50, oy + 115, PRIMARY_NORMAL, timeout=30)
        d.click(ox + 200, oy + 115)
        return p, wid, ox, oy

    def test_the_largest_maze_plays(self):
        with e2e.Display(1280, 1024) as d:
            p, wid, ox, oy = self.open_big(d, self.stage_with_map(COLUMNS))
            shot = d.wait_pixel(ox + 10, oy + 10, GAME_BACKGROUND, timeout=30)
            self.assertEqual(shot.pixel(ox + 310, oy + 130), FLOOR)
            # Escape returns to the menu, and there it ends the game.
            d.take_focus(wid)
            d.hold("Escape", until=lambda: d.screenshot().pixel(ox + 10, oy + 10) == BLACK,
                   timeout=30, what="the menu")
            d.wait_pixel(ox + 50, oy + 115, PRIMARY_NORMAL, timeout=30)
            d.hold("Escape", until=lambda: not p.running(), timeout=30)
            self.assertEqual(p.wait(30), 0, p.stderr())
            self.assertNotIn("Error: ", p.stderr())

    def test_a_wider_maze_is_refused(self):
        with e2e.Display(1280, 1024) as d:
            p, _, _, _ = self.open_big(d, self.stage_with_map(COLUMNS + 1))
            self.assertEqual(p.wait(60), 1)
            self.assertEqual(
                p.stderr(), "Error: data/maps/Big.wiki: the maze spans %d x %d cells, more than "
                "the game handles\n" % (COLUMNS + 1, ROWS))


if __name__ == "__main__":
    unittest.main()
