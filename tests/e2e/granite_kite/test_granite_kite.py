"""The tank game played for real under Xvfb: menus, a one-player match, tiles,
driving a tank, leaving through the pause menu and a clean exit."""
import os
import unittest

import e2e

# The game stretches its 800 x 450 view over the whole screen: one unit is one
# pixel here, and view x = screen x - 25.
W, H = 800, 450
FLOOR = (230, 230, 230)
WALL = (50, 40, 60)
PLAYER1 = (10, 0, 120)
MENU_SELECTED = (40, 40, 130)
PAUSE_SELECTED = (50, 50, 255)


def screen(ux, uy):
    return int(ux) + 25, int(uy)


def cell_centre(col, row):
    return screen(25 + 50 * col, 25 + 50 * row)


def expected_echo():
    with open(os.path.join(e2e.stage_dir("granite_kite"), "level.txt")) as f:
        lines = f.read().split("\n")
    out = ""
    for start in (0, 8, 16):
        out += "1" * 15 + "\n"
        for line in lines[start:start + 7]:
            out += "1" + line[:13] + "1\n"
        out += "1" * 15 + "\n\n"
    return out


def centroid(shot, colour, box):
    x0, y0, w, h = box
    c = bytes(colour)
    xs = ys = n = 0
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            i = (y * shot.width + x) * 3
            if shot.rgb[i:i + 3] == c:
                xs += x
                ys += y
                n += 1
    return (xs / n, ys / n, n) if n else (None, None, 0)


class OnePlayerMatch(unittest.TestCase):
    def test_menus_match_tiles_driving_and_clean_exit(self):
        with e2e.Display(W, H) as d:
            p = d.start("granite_kite")
            try:
                wid = d.find_window("^Granite kite$")
                self.assertEqual(d.window_geometry(wid), (0, 0, W, H))
                # Main menu: "Start" is selected.
                e2e.wait_until(lambda: d.screenshot().count(MENU_SELECTED, (75, 110, 200, 70)) > 200,
                               timeout=20, what="main menu")
                d.focus(wid)

                menu = d.screenshot().crop_bytes((0, 0, W, H))
                d.key("Return")  # Start -> player count
                e2e.wait_until(lambda: d.screenshot().crop_bytes((0, 0, W, H)) != menu,
                               what="the player count screen")
                d.key("Return")  # 1 players -> match set-up, then key choice
                p.wait_output("675  75\n", timeout=20)
                out = p.stdout()
                done = ("player done\n375  225\nplayer done\n75  75\nplayer done\n675  375\n"
                        "player done\n75  375\nplayer done\n675  75\n")
                self.assertEqual(out, expected_echo() + done)

                d.key("space")  # the player's button
                shot = d.wait_pixel(*cell_centre(4, 3), FLOOR, timeout=20)
                self.assertEqual(shot.pixel(*cell_centre(2, 2)), WALL)
                self.assertEqual(shot.pixel(*cell_centre(0, 4)), WALL)
                self.assertEqual(shot.pixel(*cell_centre(7, 3)), FLOOR)
                x0, y0, n0 = centroid(shot, PLAYER1, (300, 150, 250, 150))
                self.assertGreater(n0, 200, "player tank not found")
                self.assertAlmostEqual(x0, 400, delta=4)

                # Tap to start a turn, then press and hold to drive: held
                # until the tank has gone a good way (the game times the hold
                # by its own frames, which a loaded machine makes slow).
                d.key_down("space")
                d.key_up("space")
                d.key_down("space")

                def driven():
                    s = d.screenshot()
                    x, y, n = centroid(s, PLAYER1, (300, 100, 250, 250))
                    return (s, x, y, n) if n > 100 and abs(x - x0) + abs(y - y0) > 20 else None
                try:
                    moved, x1, y1, n1 = e2e.wait_until(driven, interval=0.2, what="the tank driving")
                finally:
                    d.key_up("space")
                self.assertNotEqual(moved.crop_bytes((300, 150, 250, 150)),
                                    shot.crop_bytes((300, 150, 250, 150)))

                # Escape pauses; Down selects "Exit"; Return leaves the match.
                d.key("Escape")
                e2e.wait_until(lambda: d.screenshot().count(PAUSE_SELECTED, (145, 140, 300, 70)) > 200,
                               what="pause menu")
                d.key("Down")
                e2e.wait_until(lambda: d.screenshot().count(PAUSE_SELECTED, (145, 200, 300, 70)) > 100,
                               what="Exit selected")
                d.key("Return")
                e2e.wait_until(lambda: d.screenshot().count(MENU_SELECTED, (75, 110, 200, 70)) > 200,
                               what="back in the main menu")
                self.assertTrue(p.running())
                d.key("Escape")
                self.assertEqual(p.wait(20), 0)
                self.assertNotIn("abort", p.stderr().lower())
            finally:
                p.kill()


def brightness(shot, x, y):
    return sum(shot.pixel(x, y))


class MenuScreens(unittest.TestCase):
    def test_settings_rules_and_going_back(self):
        with e2e.Display(W, H) as d:
            p = d.start("granite_kite")
            try:
                wid = d.find_window("^Granite kite$")
                e2e.wait_until(lambda: d.screenshot().count(MENU_SELECTED, (75, 110, 200, 70)) > 200,
                               timeout=20, what="main menu")
                d.focus(wid)

                # Settings: the music bar is 3 units per volume step from x 280.
                d.key("Down", "Return")
                shot = e2e.wait_until(
                    lambda: (lambda s: s if brightness(s, *screen(420, 215)) < 200 else None)(
                        d.screenshot()), what="music bar at 50")
                self.assertGreater(brightness(shot, *screen(440, 215)), 400)
                self.assertLess(brightness(shot, *screen(465, 275)), 200)  # sound bar at 65: to 475
                self.assertGreater(brightness(shot, *screen(485, 275)), 400)
                d.key("Left")  # 45: the bar ends at 415
                e2e.wait_until(lambda: brightness(d.screenshot(), *screen(420, 215)) > 400,
                               what="music bar at 45")
                d.key("Right", "Right", "Right")  # 60: ends at 460
                e2e.wait_until(lambda: brightness(d.screenshot(), *screen(450, 215)) < 200,
                               what="music bar at 60")
                d.key("Escape")
                e2e.wait_until(lambda: d.screenshot().count(MENU_SELECTED, (75, 170, 250, 70)) > 200,
                               what="main menu with Settings selected")

                # Rules: the demonstration HP bar is drawn full and green.
                d.key("Down", "Return")
                e2e.wait_until(lambda: d.screenshot().count((0, 255, 0), (40, 140, 120, 60)) > 500,
                               what="rules screen")
                d.key("Return")
                e2e.wait_until(lambda: d.screenshot().count(MENU_SELECTED, (75, 230, 250, 70)) > 150,
                               what="main menu with Rules selected")

                # Player count menu: Escape goes back without starting a match.
                d.key("Up", "Up", "Return")
                e2e.wait_until(lambda: d.screenshot().count(MENU_SELECTED, (75, 60, 300, 70)) > 200,
                               what="player count menu")
                d.key("Escape")
                e2e.wait_until(lambda: d.screenshot().count(MENU_SELECTED, (75, 110, 200, 70)) > 200,
                               what="main menu again")
                self.assertEqual(p.stdout(), "")
                d.key("Escape")
                self.assertEqual(p.wait(20), 0)
            finally:
                p.kill()


class EndOfTheDisplay(unittest.TestCase):
    def test_no_display_is_a_clear_error(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        p = e2e.Program("granite_kite", env=env)
        try:
            self.assertEqual(p.wait(20), 1)
        finally:
            p.kill()
        self.assertEqual(p.stderr(), "Error: cannot open the window: no display\n")

    def test_a_lost_display_ends_the_game_cleanly(self):
        for how in ("server killed", "window killed"):
            with self.subTest(how=how), e2e.Display(W, H) as d:
                p = d.start("granite_kite")
                try:
                    wid = d.find_window("^Granite kite$")
                    e2e.wait_until(
                        lambda: d.screenshot().count(MENU_SELECTED, (75, 110, 200, 70)) > 200,
                        timeout=20, what="main menu")
                    if how == "server killed":
                        d.proc.kill()
                        d.proc.wait(10)
                    else:
                        d.run("xkill", "-id", wid)
                    self.assertEqual(p.wait(20), 1)
                finally:
                    p.kill()
                self.assertEqual(p.stderr().count("Error: the connection to the display was lost\n"), 1)
                self.assertNotIn("abort", p.stderr().lower())


if __name__ == "__main__":
    unittest.main()
