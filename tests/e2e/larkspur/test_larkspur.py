"""The train game under Xvfb: menus as a player sees and uses them."""
import os
import tempfile
import time
import unittest

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
ENV = {"LSAN_OPTIONS": "suppressions=" + os.path.join(HERE, "lsan.supp")}

WHITE = (255, 255, 255)
INK = (0x12, 0x12, 0x12)
RED = (0xFE, 0, 0)


def text_lines(shot, box):
    """Bands of rows holding non-white pixels inside box: [(top, bottom, left, right)]."""
    x0, y0, x1, y1 = box
    bands, cur = [], None
    for y in range(y0, y1):
        start = (y * shot.width + x0) * 3
        row = shot.rgb[start:start + (x1 - x0) * 3]
        lead = len(row) - len(row.lstrip(b"\xff"))
        if lead == len(row):
            if cur is not None:
                bands.append(tuple(cur))
                cur = None
            continue
        trail = len(row) - len(row.rstrip(b"\xff"))
        left, right = x0 + lead // 3, x1 - 1 - trail // 3
        if cur is None:
            cur = [y, y, left, right]
        else:
            cur[1], cur[2], cur[3] = y, min(cur[2], left), max(cur[3], right)
    if cur is not None:
        bands.append(tuple(cur))
    return bands


class Game:
    def __init__(self, d, cwd=None):
        self.d = d
        self.p = d.start("larkspur", cwd=cwd, env=ENV)
        # Main sizes the window from assets/config.json (540 x 960).
        def sized():
            try:
                wid = d.find_window("^Larkspur$")
                geometry = d.window_geometry(wid)
            except RuntimeError:  # a window that went away while being looked at
                return None
            return (wid, geometry) if geometry[2:] == (540, 960) else None
        self.wid, (self.x, self.y, self.w, self.h) = e2e.wait_until(
            sized, what="window sized from the configuration")

    def box(self):
        """The client area as (x0, y0, x1, y1)."""
        return (self.x, self.y, self.x + self.w, self.y + self.h)

    def rect(self, top=None, bottom=None):
        """Rows top..bottom of the client area (all of it by default) as (x, y, w, h)."""
        top = self.y if top is None else top
        bottom = self.y + self.h - 1 if bottom is None else bottom
        return (self.x, top, self.w, bottom - top + 1)

    def lines(self, count, timeout=10):
        """Waits until the screen shows `count` lines of text and the fade is over."""
        def ready():
            shot = self.d.screenshot()
            if shot.count((0, 0, 0), self.rect()) or not shot.count(INK, self.rect()):
                return None  # still fading (black pixels), or nothing drawn yet
            found = text_lines(shot, self.box())
            return (shot, found) if len(found) == count else None
        return e2e.wait_until(ready, timeout, interval=0.1, what="%d lines of text" % count)

    def point(self, line):
        top, bottom, left, right = line
        return left + 8, (top + bottom) // 2


class LarkspurMenus(unittest.TestCase):
    def test_main_menu_hover_and_exit(self):
        with e2e.Display(1200, 1600) as d:
            g = Game(d)
            try:
                shot, lines = g.lines(2)
                # Two entries of one height, stacked with no gap, centred across.
                (t0, b0, l0, r0), (t1, b1, l1, r1) = lines
                self.assertEqual(l0, l1)  # left-aligned with each other
                self.assertLess(abs((l0 + max(r0, r1)) / 2 - (g.x + 270)), 4)
                self.assertGreater(t1, b0)
                self.assertLess(t1 - t0, 60)  # 72-unit text at half scale: about 44 px
                self.assertGreater(shot.count(INK, g.rect()), 300)
                self.assertEqual(shot.count(RED, g.rect()), 0)

                # Hovering an entry turns it red, the other stays dark.
                x, y = g.point(lines[0])
                d.move(x, y)
                shot = e2e.wait_until(
                    lambda: (lambda s: s if s.count(RED, g.rect()) > 100 else None)(d.screenshot()),
                    what="a red entry")
                self.assertGreater(shot.count(RED, g.rect(t0, b0)), 100)
                self.assertEqual(shot.count(RED, g.rect(t1, b1)), 0)
                self.assertGreater(shot.count(INK, g.rect(t1, b1)), 100)

                # "Выход" ends the program with code 0.
                d.click(*g.point(lines[1]))
                self.assertEqual(g.p.wait(10), 0)
            finally:
                g.p.kill()

    def test_new_game_pause_menu_exit(self):
        with e2e.Display(1200, 1600) as d:
            g = Game(d)
            try:
                _, lines = g.lines(2)
                d.click(*g.point(lines[0]))  # "Новая игра"
                # The game screen (still empty for now) appears after the fade.
                def empty():
                    s = d.screenshot()
                    return s if s.count(WHITE, g.rect()) == g.w * g.h else None
                e2e.wait_until(empty, what="the game screen")
                self.assertTrue(g.p.running())
                d.focus(g.wid)
                d.key("Escape")
                _, lines = g.lines(4)  # the pause menu at once
                d.click(*g.point(lines[3]))  # "Выход"
                self.assertEqual(g.p.wait(10), 0)
            finally:
                g.p.kill()

    def test_menu_follows_a_resized_window(self):
        with e2e.Display(1800, 1600) as d:
            g = Game(d)
            try:
                _, tall = g.lines(2)
                d.run("xdotool", "windowsize", g.wid, "1200", "800")
                e2e.wait_until(lambda: d.window_geometry(g.wid)[2:] == (1200, 800),
                               what="the new size")
                g.x, g.y, g.w, g.h = d.window_geometry(g.wid)
                # Landscape: the design screen fills the height (scale 800 / 1920) and
                # is centred across, so the column's middle stays at x = 600.
                def rescaled():
                    _, lines = g.lines(2)
                    return lines if lines[1][0] - lines[0][0] < tall[1][0] - tall[0][0] - 3 else None
                lines = e2e.wait_until(rescaled, what="a smaller menu")
                (t0, b0, l0, r0), (t1, b1, l1, r1) = lines
                self.assertLess(abs((l0 + max(r0, r1)) / 2 - (g.x + 600)), 4)
                step = (t1 - t0) / (tall[1][0] - tall[0][0])
                self.assertAlmostEqual(step, (800 / 1920) / 0.5, delta=0.06)
            finally:
                g.p.kill()

    def test_broken_install_is_reported(self):
        # A broken configuration or pattern file: the "Error" box, then exit -1.
        cases = [("assets/config.json", '{"window": ', "config.json"),
                 ("assets/patterns/l1-2.json",
                  '{"track": [{"id": 0, "type": "curve", "from": [0, 0], "next": [3]}]}',
                  'Pattern "assets/patterns/l1-2.json", record #1 (id 0): "next" names 3')]
        for name, text, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp, \
                    e2e.Display(1200, 1600) as d:
                stage = e2e.copy_stage("larkspur", tmp)
                with open(os.path.join(stage, name), "w") as f:
                    f.write(text)
                p = d.start("larkspur", cwd=stage, env=ENV)
                try:
                    wid = d.find_window("^Error$")
                    self.assertEqual(d.window_name(wid), "Error")
                    e2e.wait_until(lambda: message in p.stderr(), what="the error on stderr")
                    self.assertIn("Error: ", p.stderr())
                    d.focus(wid)
                    d.key("Return")
                    self.assertEqual(p.wait(10), 255)  # -1
                finally:
                    p.kill()

if __name__ == "__main__":
    unittest.main()
