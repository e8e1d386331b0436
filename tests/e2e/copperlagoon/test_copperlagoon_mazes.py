"""copperlagoon with the largest maze it plays and one a column wider: the
largest opens, is drawn and leaves on Escape like any other; the wider one
ends the game with its error line and exit code 1. The largest as a maze of
corridors, with the shipped maps' crew, plays on: frames keep coming outside
a hunt and during one, and Escape leaves it at once in both."""
import os
import random
import re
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
# The hunt bar (work area (150, 200), 400 x 20, scaled by 0.6 at x = 296 in a
# 1024 x 768 window): the middle row of its fill, inside the outline.
BAR_X, BAR_Y, BAR_WIDTH = 296 + 90 + 1, 126, 238
BAR_FILL = (128, 26, 26)
START_DELAY = FINISH_DELAY = 12000  # ms: the bar moves for that long


def perfect_maze(columns, rows, seed):
    """Rows of a maze of corridors ('.' floor): rooms at odd columns and rows
    joined by a seeded depth-first walk, one way between any two cells."""
    grid = [[" "] * columns for _ in range(rows)]
    rx, ry = columns // 2, rows // 2
    rnd = random.Random(seed)
    seen = [[False] * ry for _ in range(rx)]
    seen[0][0] = True
    grid[1][1] = "."
    stack = [(0, 0)]
    while stack:
        i, j = stack[-1]
        nexts = [(i + di, j + dj) for di, dj in ((0, -1), (1, 0), (0, 1), (-1, 0))
                 if 0 <= i + di < rx and 0 <= j + dj < ry and not seen[i + di][j + dj]]
        if not nexts:
            stack.pop()
            continue
        ni, nj = rnd.choice(nexts)
        seen[ni][nj] = True
        grid[2 * nj + 1][2 * ni + 1] = "."
        grid[j + nj + 1][i + ni + 1] = "."
        stack.append((ni, nj))
    return grid


def bar_fill(shot, ox, oy):
    """How many pixels of the hunt bar's middle row are filled: the bar grows
    and shrinks with the game's own clock, so each width is a moment of it."""
    n = 0
    while n < BAR_WIDTH and shot.pixel(ox + BAR_X + n, oy + BAR_Y) == BAR_FILL:
        n += 1
    return n


def hunting(shot, ox, oy):
    """A hunt is on: the background pulses red instead of its usual colour."""
    return shot.pixel(ox + 10, oy + 10) != GAME_BACKGROUND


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

    def stage_with_corridors(self):
        """A stage whose only map is Corridors: a maze of corridors over the
        largest grid, the explorer and its door in the top-left corner, five
        treasures in the left quarter, three squeaky boards among them, and
        far off in the right half three stalkers, two gargoyles, two ghosts
        and the leprechaun (out of reach for the length of the test). The
        shipped configuration, with long hunt delays."""
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        stage = e2e.copy_stage(PROGRAM, tmp.name)
        with open(os.path.join(stage, "data", "sync", "data.wiki"), "w") as f:
            f.write("== List of maps ==\n* [[maps/Corridors|Corridors]]\n")
        config = os.path.join(stage, "data", "data.wiki")
        with open(config) as f:
            text = f.read()
        text = re.sub(r"hunt_start_delay: \d+", "hunt_start_delay: %d" % START_DELAY, text)
        text = re.sub(r"hunt_finish_delay: \d+", "hunt_finish_delay: %d" % FINISH_DELAY, text)
        with open(config, "w") as f:
            f.write(text)
        grid = perfect_maze(COLUMNS, ROWS, 34)
        rnd = random.Random(35)
        rooms = set()

        def place(letter, first, last):
            while True:
                x, y = 2 * rnd.randrange(first // 2, last // 2) + 1, 2 * rnd.randrange(ROWS // 2) + 1
                if (x, y) not in rooms and (x, y) != (1, 1):
                    rooms.add((x, y))
                    grid[y][x] = letter
                    return

        grid[1][1] = "E"
        for letter, count in (("T", 5), ("Q", 3)):
            for _ in range(count):
                place(letter, 0, COLUMNS // 4)
        for letter, count in (("S", 3), ("G", 2), ("H", 2), ("L", 1)):
            for _ in range(count):
                place(letter, COLUMNS // 2, COLUMNS)
        with open(os.path.join(stage, "data", "maps", "Corridors.wiki"), "w") as f:
            f.write("== MAZE ==\n{{{\n" + "\n".join("".join(r) for r in grid) + "\n}}}\n")
        return stage

    def frames_come(self, d, ox, oy, growing):
        """Watches the hunt bar move with the game's clock: 8 widths in a row,
        each from a newer frame than the one before (one screenshot after
        another). A game that stops drawing shows one width for good. None
        when the bar's 12 s ran out first (the hunt started or ended: the
        test was held up that long), so that the step is tried again."""
        seen = []

        def moved():
            shot = d.screenshot()
            if hunting(shot, ox, oy) == growing:
                return "over"
            w = bar_fill(shot, ox, oy)
            if not seen or w != seen[-1]:
                seen.append(w)
            return len(seen) >= 8
        if e2e.wait_until(moved, 10, interval=0.02, what="frames with the hunt bar moving") \
                == "over":
            return None
        self.assertEqual(seen, sorted(seen, reverse=not growing), seen)
        return seen

    def test_a_maze_of_corridors_at_the_guard_plays_and_leaves_at_once(self):
        with e2e.Display(1280, 1024) as d:
            stage = self.stage_with_corridors()
            p = d.start(PROGRAM, cwd=stage)
            self.addCleanup(p.kill)
            wid = d.find_window("^Copper lagoon \\(dev\\)$")
            ox, oy, _, _ = d.window_geometry(wid)

            def menu():
                return d.screenshot().pixel(ox + 50, oy + 115) == PRIMARY_NORMAL

            def leave():
                d.hold("Escape", until=menu, timeout=30, what="the menu")

            def open_holding_space():
                d.click(ox + 200, oy + 115)
                d.wait_pixel(ox + 10, oy + 10, GAME_BACKGROUND, timeout=30)
                d.take_focus(wid)
                d.key_down("space")

            # Outside a hunt: SPACE held, the bar fills with the game's clock
            # (the hunt starts only after 12 s); Escape then leaves at once:
            # within a second on an idle machine (the helpers allow a busy one
            # E2E_TIME_SCALE times as long; a game that cannot keep up with
            # its steps never reads the key at all). A test held up until the
            # hunt starts leaves and plays the step again.
            d.wait_pixel(ox + 50, oy + 115, PRIMARY_NORMAL, timeout=30)
            while True:
                open_holding_space()
                try:
                    if self.frames_come(d, ox, oy, growing=True) is not None:
                        d.hold("Escape", until=menu, timeout=1, what="the menu within a second")
                        break
                    leave()
                finally:
                    d.key_up("space")

            # During a hunt: SPACE held until it starts (the screen pulses red),
            # then released: the bar empties with the game's clock over 12 s
            # while the hunt goes on; Escape then leaves at once.
            while True:
                open_holding_space()
                try:
                    e2e.wait_until(lambda: hunting(d.screenshot(), ox, oy), 30, interval=0.1,
                                   what="the hunt")
                finally:
                    d.key_up("space")
                if self.frames_come(d, ox, oy, growing=False) is not None:
                    d.hold("Escape", until=menu, timeout=1, what="the menu within a second")
                    break
                leave()

            d.hold("Escape", until=lambda: not p.running(), timeout=30)
            self.assertEqual(p.wait(30), 0, p.stderr())
            for bad in ("Error: ", "ERROR: ", "runtime error"):
                self.assertNotIn(bad, p.stderr())

    def test_a_wider_maze_is_refused(self):
        with e2e.Display(1280, 1024) as d:
            p, _, _, _ = self.open_big(d, self.stage_with_map(COLUMNS + 1))
            self.assertEqual(p.wait(60), 1)
            self.assertEqual(
                p.stderr(), "Error: data/maps/Big.wiki: the maze spans %d x %d cells, more than "
                "the game handles\n" % (COLUMNS + 1, ROWS))


if __name__ == "__main__":
    unittest.main()
