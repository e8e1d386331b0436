"""copperlagoon under Xvfb, as a player meets it: the menu prints the
configuration's check and delays, a map button opens its maze, holding SPACE
on the hunters' map wins (the save records it and the next button appears),
the last map left alone is lost, Escape leaves a match and then the game,
stalls of the whole process (SIGSTOP) never send the explorer off the maze,
and a broken or missing file ends the program with its error line. Run in the
sanitizer build, the wins and the loss prove that ending a match from inside
the world's update touches nothing of the released world."""
import math
import os
import signal
import tempfile
import time
import unittest

import e2e

PROGRAM = "copperlagoon"
SAVE = os.path.join("data", "user", "save.json")
# data/gui/style.json
PRIMARY_NORMAL = (192, 128, 64)
SECONDARY_NORMAL = (48, 28, 12)
BLACK = (0, 0, 0)
# The game scene: the cleared background and the maze floor.
GAME_BACKGROUND = (3, 13, 28)
FLOOR = (23, 21, 0)
BUTTON_X = 200
BUTTON_Y = [115, 155, 195]  # centres of the three map buttons
AWAY = (900, 700)           # clear of every widget
STALLS = 6                  # how often a match is stopped for 2 s
WALKED = 10                 # work-area units the explorer moves between two pictures
VICTORY = "VICTORY: Explorer has been executed"
FAILED = "FAILED: Explorer ran away"
# The explorer's sprite: a disc of this colour (data/tex/sprite.tga, cell 0).
EXPLORER = (255, 220, 0)
# The work area (720 x 1280) in a 1024 x 768 window: scaled by 0.6, at x = 296.
WORK_X, WORK_SCALE = 296, 0.6
# The maze is laid from (0, 100) in cells of 128.
MAZE_Y, CELL = 100, 128


def menu_loads(p):
    """How many times the menu has loaded: each load prints the
    configuration's check and delays."""
    return p.stdout().count("TRUE\n500\n1500\n")


def button_shown(shot, ox, oy, i):
    """The left band of button i's frame is drawn."""
    return shot.pixel(ox + 50, oy + BUTTON_Y[i]) == PRIMARY_NORMAL


def caption(shot, ox, oy):
    """Which caption the label shows, told by where its text ends: glyphs are
    17 pixels apart from x = 50, so the four captions end far apart."""
    right = 0
    for x in range(700, 40, -1):
        if shot.count(PRIMARY_NORMAL, (ox + x, oy + 40, 1, 20)):
            right = x
            break
    if right <= 270:
        return "Copper Lagoon"
    if right <= 320:
        return "Thanks for play!"
    if 440 <= right <= 470:
        return "FAILED: Explorer ran away"
    if 600 <= right <= 640:
        return "VICTORY: Explorer has been executed"
    return "text ending at %d" % right


def maze_cells(path):
    """The floor cells (column, row) of a map page's MAZE block."""
    cells, inside, code = set(), False, False
    with open(path) as f:
        for line in f.read().splitlines():
            if line.startswith("== "):
                inside, code = line.startswith("== MAZE"), False
            elif inside and not code and line.startswith("{{{"):
                code, row = True, 0
            elif code and line.startswith("}}}"):
                code = False
            elif code:
                cells.update((c, row) for c, ch in enumerate(line) if ch != " ")
                row += 1
    return cells


def explorer_at(shot, ox, oy):
    """Where the middle of the explorer's disc is drawn (of what other
    sprites and its view cone leave of it), in work-area units; None when
    none of it shows."""
    colour = bytes(EXPLORER)
    n = sx = sy = 0
    for y in range(oy, oy + 768):
        row = shot.rgb[(y * shot.width + ox) * 3:(y * shot.width + ox + 1024) * 3]
        i = row.find(colour)
        while i >= 0:
            if i % 3 == 0:
                n, sx, sy = n + 1, sx + i // 3, sy + y - oy
            i = row.find(colour, i + 1)
    if n == 0:
        return None
    return ((sx / n - WORK_X) / WORK_SCALE, sy / n / WORK_SCALE)


def cell_of(point):
    """The maze cell (column, row) of a point in work-area units."""
    return (int(point[0] // CELL), int((point[1] - MAZE_Y) // CELL))


class Copperlagoon(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.stage = e2e.copy_stage(PROGRAM, self.tmp.name)

    def write_save(self, text):
        with open(os.path.join(self.stage, SAVE), "w") as f:
            f.write(text)

    def read_save(self):
        with open(os.path.join(self.stage, SAVE), "rb") as f:
            return f.read()

    def start(self, d, *args):
        p = d.start(PROGRAM, *args, cwd=self.stage)
        self.addCleanup(p.kill)
        wid = d.find_window("^Copper lagoon \\(dev\\)$")
        ox, oy, w, h = d.window_geometry(wid)
        self.assertEqual((w, h), (1024, 768))
        d.focus(wid)
        d.move(ox + AWAY[0], oy + AWAY[1])
        return p, wid, ox, oy

    def menu(self, d, ox, oy):
        """Waits for the menu and returns its picture."""
        return d.wait_pixel(ox + 50, oy + BUTTON_Y[0], PRIMARY_NORMAL, timeout=30)

    def wait_caption(self, d, ox, oy, *texts):
        """Waits for the menu showing one of the captions; returns its picture
        (and which caption, when there are several)."""
        def check():
            shot = d.screenshot()
            if shot.pixel(ox + 10, oy + 10) == BLACK and caption(shot, ox, oy) in texts:
                return shot, caption(shot, ox, oy)
            return None
        shot, text = e2e.wait_until(check, 30, interval=0.1, what="caption " + " or ".join(texts))
        return (shot, text) if len(texts) > 1 else shot

    def open_map(self, d, p, ox, oy, i):
        """Clicks map i and waits for its maze; returns its picture, or None
        when the match was over before the maze was seen (the menu loaded
        again: a test held up that long)."""
        loads = menu_loads(p)
        d.click(ox + BUTTON_X, oy + BUTTON_Y[i])

        def shown():
            if menu_loads(p) > loads:
                return "over"
            shot = d.screenshot()
            return shot if shot.pixel(ox + 10, oy + 10) == GAME_BACKGROUND else None
        shot = e2e.wait_until(shown, 30, interval=0.1, what="the maze")
        d.move(ox + AWAY[0], oy + AWAY[1])
        return None if shot == "over" else shot

    def hunt(self, d, p, wid, ox, oy, i):
        """Opens map i and holds SPACE until the hunters win; returns the
        maze's picture and the menu's. Left alone the explorer runs away: a
        test held up that long loses the match, which records nothing, and
        plays the map again."""
        save = self.read_save()
        while True:
            loads = menu_loads(p)
            maze = self.open_map(d, p, ox, oy, i)
            if maze is not None:
                d.focus(wid)
                d.key_down("space")
                try:
                    shot, result = self.wait_caption(d, ox, oy, VICTORY, FAILED)
                finally:
                    d.key_up("space")
                if result == VICTORY:
                    e2e.wait_until(lambda: menu_loads(p) == loads + 1, what="the menu loaded again")
                    return maze, shot
            self.assertEqual(self.read_save(), save)

    def quit(self, d, wid, p):
        d.focus(wid)
        d.hold("Escape", until=lambda: not p.running(), timeout=30)
        self.assertEqual(p.wait(30), 0, p.stderr())
        # Sanitizer builds may add the leak checker's list of suppressions used.
        err = p.stderr()
        for bad in ("Error: ", "ERROR: ", "runtime error"):
            self.assertNotIn(bad, err)

    def test_win_unlock_lose_and_leave(self):
        with e2e.Display(1280, 1024) as d:
            p, wid, ox, oy = self.start(d)
            shot = self.menu(d, ox, oy)
            p.wait_output("1500\n")
            self.assertTrue(p.stdout().startswith("TRUE\n500\n1500\n"), p.stdout())
            self.assertEqual(shot.pixel(ox + 60, oy + 120), SECONDARY_NORMAL)
            self.assertFalse(button_shown(shot, ox, oy, 1))
            self.assertEqual(caption(shot, ox, oy), "Copper Lagoon")

            # Gatehouse: the maze is drawn in the letterboxed work area
            # (432 x 768 at x = 296); hold SPACE and the ghost gets the explorer.
            maze, shot = self.hunt(d, p, wid, ox, oy, 0)
            self.assertEqual(maze.pixel(ox + 310, oy + 130), FLOOR)
            self.assertEqual(maze.pixel(ox + 290, oy + 130), GAME_BACKGROUND)
            self.assertEqual(self.read_save(), b'{ "maps" : { "Gatehouse" : "done" } }\n')
            self.assertTrue(button_shown(shot, ox, oy, 1))
            self.assertFalse(button_shown(shot, ox, oy, 2))

            # Escape leaves a match without recording anything. Left alone the
            # explorer runs away first: a test held up that long finds the
            # match lost and its Escape in the menu, which ends the game; the
            # game is then started again and the map tried once more.
            while True:
                loads = menu_loads(p)
                if self.open_map(d, p, ox, oy, 1) is None:
                    continue
                d.focus(wid)
                d.hold("Escape", until=lambda: menu_loads(p) > loads or not p.running(),
                       timeout=30, what="the menu")

                def left():
                    if not p.running():
                        return "ended"
                    shot = d.screenshot()
                    text = caption(shot, ox, oy)
                    return text if shot.pixel(ox + 10, oy + 10) == BLACK and \
                        text in ("Copper Lagoon", FAILED) else None
                if e2e.wait_until(left, 30, interval=0.1, what="the menu") == "Copper Lagoon":
                    break
                self.assertEqual(p.wait(30), 0, p.stderr())
                p, wid, ox, oy = self.start(d)
                self.menu(d, ox, oy)
            self.assertEqual(self.read_save(), b'{ "maps" : { "Gatehouse" : "done" } }\n')
            self.quit(d, wid, p)

    def test_left_alone_the_explorer_runs_away(self):
        self.write_save('{ "maps": { "Open Door": "done" }, "player": "kept" }\n')
        with e2e.Display(1280, 1024) as d:
            p, wid, ox, oy = self.start(d, "-w", "1024", "--height", "768", "-q")
            shot = self.menu(d, ox, oy)
            # A done map is offered even though the one before it is not.
            self.assertFalse(button_shown(shot, ox, oy, 1))
            self.assertTrue(button_shown(shot, ox, oy, 2))
            self.assertEqual(caption(shot, ox, oy), "Thanks for play!")
            d.click(ox + BUTTON_X, oy + BUTTON_Y[2])
            self.wait_caption(d, ox, oy, FAILED)
            self.assertEqual(self.read_save(),
                             b'{ "maps": { "Open Door": "done" }, "player": "kept" }\n')
            # Won again after a loss: the other entries stay.
            self.hunt(d, p, wid, ox, oy, 0)
            self.assertEqual(
                self.read_save(),
                b'{ "maps" : { "Open Door" : "done", "Gatehouse" : "done" }, "player" : "kept" }\n')
            self.quit(d, wid, p)

    def test_stalls_never_send_the_explorer_off_the_maze(self):
        """The whole process stopped for 2 s, again and again while the
        explorer walks, on Copper Mine with no hunt: after each stall the
        explorer stands on the floor, and the match still ends by itself with
        the explorer's run to its door."""
        save = b'{ "maps": { "Gatehouse": "done" } }\n'
        self.write_save(save.decode())
        floor = maze_cells(os.path.join(self.stage, "data", "maps", "Copper Mine.wiki"))
        with e2e.Display(1280, 1024) as d:
            p, wid, ox, oy = self.start(d)
            self.menu(d, ox, oy)
            window = (ox, oy, 1024, 768)
            # A test held up long enough for the match to end before all its
            # stalls plays the map again.
            stalls = 0
            while stalls < STALLS:
                loads = menu_loads(p)
                if self.open_map(d, p, ox, oy, 1) is None:
                    continue
                stalls = 0
                while stalls < STALLS:
                    # A stall while it walks: one while it opens a treasure
                    # only adds to the treasure's progress.
                    seen = {}

                    def walking():
                        if menu_loads(p) > loads:
                            return "over"
                        shot = d.screenshot()
                        at, was = explorer_at(shot, ox, oy), seen.get("at")
                        seen.update(shot=shot, at=at)
                        return at and was and math.dist(at, was) >= WALKED
                    if e2e.wait_until(walking, 30, interval=0.05,
                                      what="the explorer walking") == "over":
                        break
                    before = seen["shot"].crop_bytes(window)
                    os.kill(p.proc.pid, signal.SIGSTOP)
                    try:
                        time.sleep(2)  # the stall itself
                    finally:
                        os.kill(p.proc.pid, signal.SIGCONT)
                    stalls += 1

                    # A frame drawn since, with the explorer in sight (another
                    # sprite may hide it for a while), or the match over.
                    def after():
                        if menu_loads(p) > loads:
                            return "over"
                        shot = d.screenshot()
                        if shot.crop_bytes(window) == before:
                            return None
                        return explorer_at(shot, ox, oy)
                    at = e2e.wait_until(after, 30, interval=0.1,
                                        what="the explorer drawn after stall %d" % stalls)
                    if at == "over":
                        break
                    self.assertTrue(cell_of(at) in floor, "after stall %d the explorer stands "
                                    "in cell %s, off the maze" % (stalls, cell_of(at)))
                self.wait_caption(d, ox, oy, FAILED)
                self.assertEqual(menu_loads(p), loads + 1)
                self.assertEqual(self.read_save(), save)
            self.quit(d, wid, p)

    def test_bad_files_end_the_program_with_their_error(self):
        cases = [
            ("broken save", SAVE, '{"maps": 1.5}',
             "Error: TJsonParser: (9) 1,12: float numbers underconstruction, sorry :(\n"),
            ("missing save", SAVE, None,
             "Error: File data/user/save.json has not opened with mode 0: 2\n"),
            ("missing map list", os.path.join("data", "sync", "data.wiki"), None,
             "Error: data/sync/data.wiki: No such file or directory\n"),
            ("broken configuration", os.path.join("data", "data.wiki"),
             "== Config\n{{{\n{ a: 1.5 }\n}}}\n",
             "Error: TJsonParser: (9) 1,8: float numbers underconstruction, sorry :(\n"),
        ]
        with e2e.Display(1280, 1024) as d:
            for name, path, content, error in cases:
                with self.subTest(name):
                    stage = e2e.copy_stage(PROGRAM, os.path.join(self.tmp.name, name))
                    target = os.path.join(stage, path)
                    before = None
                    if content is None:
                        os.remove(target)
                    else:
                        with open(target, "w") as f:
                            f.write(content)
                        before = content.encode()
                    p = d.start(PROGRAM, cwd=stage)
                    self.addCleanup(p.kill)
                    self.assertEqual(p.wait(60), 1)
                    self.assertEqual(p.stderr(), error)
                    if before is not None:
                        with open(target, "rb") as f:
                            self.assertEqual(f.read(), before)


if __name__ == "__main__":
    unittest.main()
