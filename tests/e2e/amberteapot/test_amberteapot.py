"""The roof-runner game played for real under Xvfb, sound on a null device:
the window, the splash and the menu on screen, a run until the runner dies,
the sound switch, Exit, the start-up log, and a fresh start with sound and
music on."""
import os
import shutil
import subprocess
import tempfile
import unittest

import e2e

SCREEN = (1280, 1024)
DASHES = "-" * 50

# Colours the game draws (the generated data is flat).
SPLASH_PANEL = (60, 120, 200)
BLACK = (0, 0, 0)
TOGGLED_FILL = (26, 26, 26)       # a switched-off button's fill
MENU_OVER_SKY = (47, 32, 22)      # the panels' 36,22,13 at 240/255 over the sky
SKY = (222, 190, 160)
WHITE = (255, 255, 255)              # a button's caption at rest
PRESSED_CAPTION = (0xE2, 0xCB, 0x4E)  # its caption while the mouse button is down on it


def close(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class Game(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="amberteapot.")
        self.dir = e2e.copy_stage("amberteapot", self.tmp)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, d, *args):
        return d.start("amberteapot", *args, cwd=self.dir,
                       env={"SDL_AUDIODRIVER": "dummy"})

    def log_lines(self):
        with open(os.path.join(self.dir, "Log.txt"), "rb") as f:
            data = f.read()
        self.assertTrue(data.endswith(b"\r\n"))
        return data.decode("cp1251").split("\r\n")[:-1]

    # window-relative helpers
    def shot(self, d):
        s = d.screenshot()
        return lambda x, y: s.pixel(self.x0 + x, self.y0 + y), s

    def wait_for(self, d, what, check, timeout=20.0):
        def probe():
            px, s = self.shot(d)
            return s if check(px) else None
        return e2e.wait_until(probe, timeout, interval=0.1, what=what)

    def crop(self, shot, box):
        x, y, w, h = box
        return shot.crop_bytes((self.x0 + x, self.y0 + y, w, h))

    def button_box(self, x, y):
        """The screen box of the menu button centred at (x, y)."""
        return (self.x0 + x - 92, self.y0 + y - 14, 184, 28)

    def press_mouse(self, x, y, ends=False):
        """Clicks the menu button at (x, y). The game reads the mouse button once
        a frame, so it is held until the button shows pressed, then let go: the
        click comes with the release, which is awaited too (a press that came
        before the game saw the last release would be no press), unless the
        click ends the game."""
        d = self.d
        d.move(self.x0 + x, self.y0 + y)
        pressed = lambda: d.screenshot().count(PRESSED_CAPTION, self.button_box(x, y)) > 100
        d.run("xdotool", "mousedown", "1")
        try:
            e2e.wait_until(pressed, what="the button at %d,%d pressed" % (x, y))
        finally:
            d.run("xdotool", "mouseup", "1")
        if not ends:
            e2e.wait_until(lambda: not pressed(), what="the button at %d,%d let go" % (x, y))

    def test_splash_menu_play_death_switches_and_exit(self):
        with e2e.Display(*SCREEN) as d:
            self.d = d
            p = self.start(d, "-nofullscreen")
            try:
                wid = d.find_window("^Amber Teapot$")
                self.assertEqual(d.window_name(wid), "Amber Teapot")
                self.x0, self.y0, w, h = d.window_geometry(wid)
                self.assertEqual((w, h), (1024, 768))
                self.assertEqual((self.x0, self.y0), ((SCREEN[0] - 1024) // 2, (SCREEN[1] - 768) // 2))

                # the splash: the contest logo centred on black
                self.wait_for(d, "splash", lambda px: close(px(304, 304), SPLASH_PANEL, 8)
                              and px(10, 10) == BLACK, timeout=30)

                # after three seconds the menu fades in over the world
                self.wait_for(d, "menu", lambda px: close(px(270, 200), MENU_OVER_SKY, 6)
                              and px(418, 344) == BLACK)
                d.focus(wid)

                # a key starts the run: the menu goes, the sky shows. Keys are
                # read once a frame: held until the game has seen it.
                d.hold("a", until=lambda: self.shot(d)[0](270, 200) == SKY, what="play")

                # left alone the runner falls into a gap: the totals panel
                shot = self.wait_for(d, "totals", lambda px: close(px(372, 300), MENU_OVER_SKY, 40)
                                     and px(386, 449) == BLACK, timeout=120)
                px = lambda x, y: shot.pixel(self.x0 + x, self.y0 + y)
                self.assertEqual(px(270, 200), SKY)  # the menu stays hidden

                # Escape leads to the menu; the sound switch changes its button.
                # Escape counts when it is let go, which the game keeps for its
                # next frame: a tap will do.
                d.key("Escape")
                self.wait_for(d, "menu again", lambda px: px(418, 404) == BLACK)
                d.move(self.x0 + 900, self.y0 + 700)
                before = e2e.wait_until(
                    lambda: (lambda s: s if s.count(WHITE, self.button_box(512, 404)) > 100
                             else None)(d.screenshot()), what="the sound switch at rest")
                sounds_box = (420, 390, 184, 28)
                self.press_mouse(512, 404)
                d.move(self.x0 + 900, self.y0 + 700)
                after = self.wait_for(d, "switched", lambda px: px(418, 404) == TOGGLED_FILL)
                self.assertNotEqual(self.crop(before, sounds_box), self.crop(after, sounds_box))

                # Exit
                self.press_mouse(512, 524, ends=True)
                self.assertEqual(p.wait(20), 0)
            finally:
                p.kill()

        lines = self.log_lines()
        text = "\n".join(lines)
        self.assertNotIn("file not found", text.lower())
        self.assertNotIn("Cant find", text)
        self.assertIn("  > FullScreen: Off", lines)
        expected = [
            "- Application: Amber Teapot",
            "- Create Window: Done",
            "- Display Mode: 1024x768:32 bpp",
            "- Multitexturing: Supported",
            "- Vertex Buffer Object: Supported",
            "- Frame Buffer Object: Supported",
            "- Shaders(GLSL): Supported",
            DASHES,
            "- Sound > Initialization Done",
            '- Font > Load Successful: "data\\font\\default.nfa"',
            '- Texture > Load Successful: "data\\font\\default.png"',
            '- Font > Load Successful: "data\\font\\large.nfa"',
            '- Font > Load Successful: "data\\font\\digits.nfa"',
            '- Sound > Load Successful: "data\\sound\\step.wav"',
            '- Sound > Load Successful: "data\\sound\\die.wav"',
            '- Texture > Load Successful: "data\\na.png"',
            '- XML > Parsing Completed: "data\\sprites.xml"',
            '- Texture > Load Successful: "data\\texture\\flint.png"',
            '- Texture > Load Successful: "data\\texture\\background-00.png"',
            '- Texture > Load Successful: "data\\texture\\gamelogo.png"',
            '- Ogg Vorbis: Load Successful - "data\\music\\01.ogg"',
            '- Texture > Load Successful: "data\\texture\\contestlogo.jpg"',
        ]
        at = 0
        for line in expected:
            self.assertIn(line, lines[at:], "missing or out of order: " + line)
            at = lines.index(line, at) + 1
        self.assertTrue(lines[0].startswith("- Ravenquill Start: "))
        self.assertRegex(lines[lines.index(DASHES) - 5], r"^- Max Texture Units: \d+$")
        self.assertTrue(any(l.startswith("- Time For Initialization: ") for l in lines[at:]))
        self.assertEqual(lines[-1], "- Ravenquill Stopped.")

    def test_full_screen_by_default(self):
        with e2e.Display(*SCREEN) as d:
            self.d = d
            p = self.start(d)
            try:
                wid = d.find_window("^Amber Teapot$")
                self.x0, self.y0, w, h = d.window_geometry(wid)
                self.assertEqual((self.x0, self.y0, w, h), (0, 0, 1024, 768))
                d.focus(wid)
                self.wait_for(d, "menu", lambda px: close(px(270, 200), MENU_OVER_SKY, 6)
                              and px(418, 404) == BLACK, timeout=30)
                d.key("Escape")
                self.assertEqual(p.wait(20), 0)
            finally:
                p.kill()
        lines = self.log_lines()
        self.assertIn("  > FullScreen: On", lines)

    def test_a_fresh_start_has_sound_and_music_on(self):
        before = sorted(os.listdir(self.dir))
        sounds, music = (418, 404), (418, 464)  # left edges of the two switches
        with e2e.Display(*SCREEN) as d:
            self.d = d
            for run in ("switch both off", "fresh start"):
                with self.subTest(run):
                    p = self.start(d, "-nofullscreen")
                    try:
                        wid = d.find_window("^Amber Teapot$")
                        self.x0, self.y0, _, _ = d.window_geometry(wid)
                        d.focus(wid)
                        # the splash gives way to the menu after three seconds
                        self.wait_for(d, "menu with both on", lambda px: px(*sounds) == BLACK
                                      and px(*music) == BLACK
                                      and close(px(270, 200), MENU_OVER_SKY, 6), timeout=30)
                        if run == "switch both off":
                            self.press_mouse(512, 404)
                            self.press_mouse(512, 464)
                            d.move(self.x0 + 900, self.y0 + 700)
                            self.wait_for(d, "both off", lambda px: px(*sounds) == TOGGLED_FILL
                                          and px(*music) == TOGGLED_FILL)
                        d.key("Escape")
                        self.assertEqual(p.wait(20), 0)
                    finally:
                        p.kill()
        # the game writes its log and nothing else
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(set(before) | {"Log.txt"}))

    def test_no_display_is_an_error(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        p = e2e.Program("amberteapot", ["-nofullscreen"], cwd=self.dir,
                        env=dict(env, SDL_AUDIODRIVER="dummy"))
        try:
            self.assertEqual(p.wait(30), 1)
        finally:
            p.kill()
        self.assertIn("Error: the game window could not be opened (see Log.txt)", p.stderr())
        lines = self.log_lines()
        self.assertEqual(lines[-3:], ["-- Create Window: Fail", DASHES, "- Ravenquill Stopped."])


if __name__ == "__main__":
    unittest.main()
