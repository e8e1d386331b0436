"""The train game under Xvfb: menus and a whole game as a player sees and
plays it, with the sound recorded through SDL's disk audio driver."""
import array
import itertools
import json
import os
import tempfile
import time
import unittest

import e2e
from error_box import expect_box

WHITE = (255, 255, 255)
INK = (0x12, 0x12, 0x12)
RED = (0xFE, 0, 0)
CAR = (0x20, 0x60, 0xC0)       # a car body
INDICATOR = (0xFF, 0xC0, 0x00)  # a switch's indicator arrow
# The whole game runs on a start piece of its own: its one switch stands in
# sight ahead while the train waits for its key, and both ways end at a buffer
# stop. No other switch ever shows, so the arrow on screen is that switch's,
# and a train that reaches the switch before the key does ends its game,
# whichever way it takes.
ONE_SWITCH = {"track": [
    {"id": 0, "type": "curve", "from": [0, 0], "next": [1]},
    {"id": 1, "type": "curve", "from": [0, -400], "next": [2]},
    {"id": 2, "type": "curve", "from": [0, -800], "next": [3]},
    {"id": 3, "type": "curve", "from": [0, -1200], "next": [4]},
    {"id": 4, "type": "switch", "from": [0, -1800], "next": [5, 6], "direction": 1},
    {"id": 5, "type": "deadend", "from": [-200, -2200], "next": []},
    {"id": 6, "type": "deadend", "from": [200, -2200], "next": []},
]}


def pixels(shot, colour, box):
    """(x, y) of every pixel of exactly this colour inside box (x0, y0, x1, y1)."""
    x0, y0, x1, y1 = box
    needle, found = bytes(colour), []
    for y in range(y0, y1):
        start = (y * shot.width + x0) * 3
        row = shot.rgb[start:start + (x1 - x0) * 3]
        at = row.find(needle)
        while at >= 0:
            if at % 3 == 0:
                found.append((x0 + at // 3, y))
                at = row.find(needle, at + 3)
            else:
                at = row.find(needle, at + 1)
    return found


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
    def __init__(self, d, cwd=None, env=None):
        self.d = d
        self.p = d.start("larkspur", cwd=cwd, env=env)
        # Main sizes the window from assets/config.json (540 x 960) and centres
        # it; the new size shows a moment before the new place does.
        centred = ((d.width - 540) // 2, (d.height - 960) // 2, 540, 960)
        def sized():
            try:
                wid = d.find_window("^Larkspur$")
                geometry = d.window_geometry(wid)
            except RuntimeError:  # a window that went away while being looked at
                return None
            return (wid, geometry) if geometry == centred else None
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

    def switch_ahead(self, shot):
        """The switch indicator while the train has not reached it: (way, bottom
        row), the way "left" or "right" by the side of the arrow's wide end (it
        points the other way). None when no indicator shows whole above the
        train: the lead car covers it well before its bogie locks the switch,
        so a switch seen here still turns with the key."""
        arrow = pixels(shot, INDICATOR, self.box())
        train = pixels(shot, CAR, self.box())
        if len(arrow) < 20 or not train:
            return None
        bottom = max(y for _, y in arrow)
        if bottom >= min(y for _, y in train):
            return None
        xs = [x for x, _ in arrow]
        mid = (min(xs) + max(xs)) / 2
        wide_on_right = sum(1 for x in xs if x > mid) > sum(1 for x in xs if x < mid)
        return ("left" if wide_on_right else "right"), bottom

    def view(self, shot):
        """("game", switch_ahead) on the game screen, ("menu", its text lines) on
        a menu or the crash screen; None while a fade darkens the window."""
        if pixels(shot, (0, 0, 0), self.box()):
            return None
        if len(pixels(shot, CAR, self.box())) >= 500:
            return "game", self.switch_ahead(shot)
        return "menu", text_lines(shot, self.box())

    def game_screen(self, timeout=10):
        """Waits for the game screen: cars on the track, no menu, no fade."""
        def ready():
            s = self.d.screenshot()
            if s.count((0, 0, 0), self.rect()) or s.count(CAR, self.rect()) < 500:
                return None
            return s
        return e2e.wait_until(ready, timeout, interval=0.1, what="the game screen")

    def prompt_ink(self, shot):
        """Dark text pixels in the middle band, where the key prompt stands."""
        return shot.count(INK, self.rect(self.y + self.h // 3, self.y + 2 * self.h // 3))


def bursts(raw, threshold=0.3, window_ms=100):
    """Loud stretches of the recorded output: the number of runs of 100 ms
    windows whose RMS is above threshold, runs less than 1 s apart joined.
    The recording is the process's one mixer output: 16-bit stereo at 44.1 kHz."""
    shorts = array.array("h")
    shorts.frombytes(raw[:len(raw) // 2 * 2])
    samples, rate = [v / 32768 for v in shorts], 44100
    step = rate * 2 * window_ms // 1000
    loud = []
    for i in range(0, len(samples) - step, step):
        chunk = samples[i:i + step]
        loud.append((sum(v * v for v in chunk) / len(chunk)) ** 0.5 > threshold)
    runs, last = 0, None
    for i, hot in enumerate(loud):
        if hot:
            if last is None or i - last > 1000 // window_ms:
                runs += 1
            last = i
    return runs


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
                clicked = g.point(lines[0])
                d.click(*clicked)  # "Новая игра"
                # The game screen: the train on the track and the key prompt.
                shot = g.game_screen()
                self.assertGreater(g.prompt_ink(shot), 300)
                self.assertTrue(g.p.running())
                d.move(*clicked)  # focusing moved the pointer; rest it where it clicked
                d.run("xdotool", "windowfocus", "--sync", g.wid, check=False)
                d.key("Escape")
                shot, lines = g.lines(4)  # the pause menu at once
                # An entry opens under the resting pointer: nothing is marked
                # until the pointer moves.
                self.assertTrue(any(t <= clicked[1] <= b and l <= clicked[0] <= r
                                    for t, b, l, r in lines))
                self.assertEqual(shot.count(RED, g.rect()), 0)
                time.sleep(0.3)  # frames go by; still nothing
                self.assertEqual(d.screenshot().count(RED, g.rect()), 0)
                d.move(clicked[0] + 1, clicked[1])
                e2e.wait_until(lambda: d.screenshot().count(RED, g.rect()) > 100,
                               what="the entry under the pointer marked")
                d.click(*g.point(lines[3]))  # "Выход"
                self.assertEqual(g.p.wait(10), 0)
            finally:
                g.p.kill()

    def test_a_whole_game(self):
        """Key chosen, pause and back, the switch turned and back, the crash and
        its screen, a new game, the main menu and its exit; each wreck heard once."""
        with e2e.Display(1200, 1600) as d, tempfile.TemporaryDirectory() as tmp:
            stage = e2e.copy_stage("larkspur", tmp)
            with open(os.path.join(stage, "assets", "patterns", "start.json"), "w") as f:
                json.dump(ONE_SWITCH, f)
            recording = os.path.join(tmp, "audio.raw")
            g = Game(d, cwd=stage, env={"SDL_AUDIODRIVER": "disk",
                                        "SDL_DISKAUDIOFILE": recording})
            try:
                _, lines = g.lines(2)
                d.click(*g.point(lines[0]))  # "Новая игра"
                crashes = 0
                give_up = time.monotonic() + e2e.deadline(120)
                while not self.turn_the_switch(g):
                    # The train reached the switch first: this game ends at a
                    # buffer stop, and "Повторить" brings the next switch.
                    crashes += 1
                    self.assertLess(time.monotonic(), give_up,
                                    "the key never turned the switch ahead")
                    _, lines = g.lines(3, timeout=60)
                    d.click(*g.point(lines[1]))

                # The buffer stop: "Крушение!" and its two entries, centred, the
                # title near the top and the entries around the middle.
                shot, lines = g.lines(3, timeout=60)
                crashes += 1
                (t0, b0, l0, r0), (t1, b1, l1, r1), (t2, b2, l2, r2) = lines
                self.assertLess(t0 - g.y, 80)
                self.assertLess(abs((l0 + r0) / 2 - (g.x + 270)), 6)
                # One entry ends above the middle line, the other starts an
                # entry's height below it (about 44 px at this scale).
                self.assertLess(abs(b1 - (g.y + 480)), 20)
                self.assertGreater(t2 - (g.y + 480), 30)
                self.assertLess(t2 - (g.y + 480), 70)
                self.assertEqual(shot.count(INDICATOR, g.rect()), 0)

                # "Повторить": a new game with its prompt.
                d.click(*g.point(lines[1]))
                shot = g.game_screen()
                self.assertGreater(g.prompt_ink(shot), 300)

                # Pause, the main menu (which now offers to continue), its exit.
                d.focus(g.wid)
                d.key("Escape")
                _, lines = g.lines(4)
                d.click(*g.point(lines[2]))  # "Главное меню"
                _, lines = g.lines(3)
                d.click(*g.point(lines[2]))  # "Выход"
                self.assertEqual(g.p.wait(10), 0)

                # One wreck for each crash in all that was played.
                with open(recording, "rb") as f:
                    self.assertEqual(bursts(f.read()), crashes)
            finally:
                g.p.kill()

    def turn_the_switch(self, g):
        """A new game from its prompt: the first key chosen, Escape pausing the
        running game and "Продолжить" going back to it, then the key turning the
        switch ahead and a second press turning it back. Returns False when the
        train reached the switch before the game showed all that: a key may
        then have come after the bogie that locked the switch, and the game
        runs on to a buffer stop. Every wait ends on what the game shows."""
        d = g.d
        shot = g.game_screen()
        self.assertGreater(g.prompt_ink(shot), 300)
        # Until a key is chosen the train stands, the switch in sight ahead.
        way, _ = g.switch_ahead(shot)
        other = "right" if way == "left" else "left"
        d.focus(g.wid)

        def until(accept):
            """Waits for the switch ahead in a state accept(shot, way, bottom)
            takes; "lost" once it is no longer ahead or the crash screen shows."""
            def look():
                shot = d.screenshot()
                seen = g.view(shot)
                if seen is None:
                    return None
                kind, detail = seen
                if kind == "menu":
                    return "lost" if len(detail) == 3 else None
                if detail is None:
                    return "lost"
                return accept(shot, *detail)
            return e2e.wait_until(look, 20, interval=0.05, what="the switch ahead")

        # The first key becomes the player's key, which starts the train;
        # Escape at once pauses the game.
        d.key("x", "Escape")
        kind, lines = e2e.wait_until(
            lambda: (lambda v: v if v and v[0] == "menu" and len(v[1]) in (3, 4) else None)(
                g.view(d.screenshot())), 10, interval=0.1, what="the pause menu")
        if len(lines) == 3:
            return False  # the crash screen
        d.click(*g.point(lines[0]))  # "Продолжить"
        first = until(lambda shot, seen, bottom: (seen, bottom))
        if first == "lost":
            return False
        # Running again: the switch draws nearer and the prompt fades; the
        # choosing key turned nothing.
        moved = until(lambda shot, seen, bottom:
                      (seen,) if bottom > first[1] and g.prompt_ink(shot) == 0 else None)
        if moved == "lost":
            return False
        self.assertEqual((first[0], moved[0]), (way, way))
        # The key turns the switch ahead; twice, back to where it was.
        for expected in (other, way):
            d.key("x")
            if until(lambda shot, seen, bottom: seen == expected) == "lost":
                return False
        return True

    def test_menu_follows_a_resized_window(self):
        with e2e.Display(1800, 1600) as d:
            g = Game(d)
            try:
                _, tall = g.lines(2)
                # The window opens centred; the larger size fits from the corner.
                d.run("xdotool", "windowmove", g.wid, "0", "0")
                d.run("xdotool", "windowsize", g.wid, "1200", "800")
                e2e.wait_until(lambda: d.window_geometry(g.wid) == (0, 0, 1200, 800),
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
        cases = [("assets/config.json", '{"window": ',
                  "assets/config.json is not valid JSON: [json.exception.parse_error.101] parse "
                  "error at line 1, column 12: syntax error while parsing value - unexpected end "
                  "of input; expected '[', '{', or a literal"),
                 ("assets/patterns/l1-2.json",
                  '{"track": [{"id": 0, "type": "curve", "from": [0, 0], "next": [3]}]}',
                  'Pattern "assets/patterns/l1-2.json", record #1 (id 0): "next" names 3, which '
                  "no record has")]
        for (name, text, error), (box, fonts) in itertools.product(cases,
                                                                    e2e.ERROR_BOXES.items()):
            with self.subTest(name, box=box), tempfile.TemporaryDirectory() as tmp, \
                    e2e.Display(1200, 1600, core_fonts=fonts) as d:
                stage = e2e.copy_stage("larkspur", tmp)
                with open(os.path.join(stage, name), "w") as f:
                    f.write(text)
                p = d.start("larkspur", cwd=stage)
                try:
                    expect_box(self, d, p, error, box)
                finally:
                    p.kill()

class LarkspurWindow(unittest.TestCase):
    def start_with_config(self, d, tmp, config):
        stage = e2e.copy_stage("larkspur", tmp)
        if config is not None:
            with open(os.path.join(stage, "assets", "config.json"), "w") as f:
                f.write(config)
        return d.start("larkspur", cwd=stage)

    def test_window_fits_its_display_centred(self):
        cases = [
            # screen, configuration, expected client geometry
            ((1280, 1024), None, (370, 32, 540, 960)),  # the shipped 540 x 960
            ((1920, 1080), None, (690, 60, 540, 960)),
            ((1280, 1024), '{"window":{"width":100000,"height":100000}}', (0, 0, 1280, 1024)),
            # No usable size: the opening 800 x 600 stays.
            ((1280, 1024), '{"window":{"width":0}}', (240, 212, 800, 600)),
            ((1280, 1024), '{}', (240, 212, 800, 600)),
        ]
        for screen, config, geometry in cases:
            with self.subTest(screen=screen, config=config), \
                    tempfile.TemporaryDirectory() as tmp, e2e.Display(*screen) as d:
                p = self.start_with_config(d, tmp, config)
                try:
                    wid = d.find_window("^Larkspur$")
                    e2e.wait_until(lambda: d.window_geometry(wid) == geometry,
                                   what="window geometry %r" % (geometry,))
                    # The menu is drawn: the window is in use, not just placed.
                    e2e.wait_until(lambda: d.screenshot().count(INK, geometry) > 100,
                                   what="the menu")
                    self.assertTrue(p.running())
                finally:
                    p.kill()

    def test_a_lost_display_ends_the_game_cleanly(self):
        for how in ("server killed", "window killed"):
            with self.subTest(how=how), e2e.Display(1280, 1024) as d:
                g = Game(d)
                try:
                    g.lines(2)
                    if how == "server killed":
                        d.proc.kill()
                        d.proc.wait(10)
                    else:
                        d.run("xkill", "-id", g.wid)
                    self.assertEqual(g.p.wait(20), 1)
                finally:
                    g.p.kill()
                self.assertEqual(g.p.stderr(), "Error: the connection to the display was lost\n")

    def test_no_display_is_a_clear_error(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        p = e2e.Program("larkspur", env=env)
        try:
            self.assertEqual(p.wait(20), 1)
        finally:
            p.kill()
        self.assertIn("Error: cannot open the window: no display\n", p.stderr())


if __name__ == "__main__":
    unittest.main()
