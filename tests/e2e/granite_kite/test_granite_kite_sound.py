"""The tank game on a machine without a sound device: it plays silent, says so
once, and does not retry the sound every frame (which once wrote millions of
OpenAL error lines in a few seconds)."""
import os
import tempfile
import unittest

import e2e

W, H = 800, 450
FLOOR = (230, 230, 230)
MENU_SELECTED = (40, 40, 130)
PAUSE_SELECTED = (50, 50, 255)
NO_SOUND = "No sound: Failed to open the audio device; the game plays silent\n"
TIMER = (340, 0, 140, 50)  # the match clock, over the arena's top wall
MUSICS = ("Sound/Music/CedarNotes.ogg", "Sound/Music/WillowHum.ogg")


def main_menu(d, what="main menu"):
    e2e.wait_until(lambda: d.screenshot().count(MENU_SELECTED, (75, 110, 200, 70)) > 200,
                   timeout=20, what=what)


def brightness(shot, x, y):
    return sum(shot.pixel(x, y))


def play(d, p, seconds):
    """Main menu, a volume step in the settings, a one-player match with a shot
    and `seconds` of play by its clock, then back out and quit: exit code."""
    wid = d.find_window("^Granite kite$")
    main_menu(d)  # its music is restarted every frame while it reads Stopped
    d.focus(wid)

    # Settings: volume steps play the button sound.
    d.key("Down", "Return", "Left")
    e2e.wait_until(lambda: brightness(d.screenshot(), 445, 215) > 400, what="music bar at 45")
    d.key("Escape")
    e2e.wait_until(lambda: d.screenshot().count(MENU_SELECTED, (75, 170, 250, 70)) > 200,
                   what="main menu with Settings selected")

    # The match music is restarted every frame too.
    d.key("Up", "Return")
    e2e.wait_until(lambda: d.screenshot().count(MENU_SELECTED, (75, 60, 300, 70)) > 200,
                   what="player count menu")
    d.key("Return")
    d.key("space")  # the player's button (the key choice waits for it)
    d.wait_pixel(250, 175, FLOOR, timeout=20)  # a floor tile of the arena
    d.key("space", "space")  # a double tap shoots
    clocks = set()

    def played():
        clocks.add(d.screenshot().crop_bytes(TIMER))
        return len(clocks) > seconds  # 00:00 and one more per second
    e2e.wait_until(played, 20, interval=0.2, what="%d seconds of play" % seconds)

    d.key("Escape")
    e2e.wait_until(lambda: d.screenshot().count(PAUSE_SELECTED, (145, 140, 300, 70)) > 200,
                   what="pause menu")
    d.key("Down", "Return")
    main_menu(d, "back in the main menu")
    d.key("Escape")
    return p.wait(20)


class WithoutASoundDevice(unittest.TestCase):
    def test_menus_and_a_match_play_silent(self):
        with e2e.Display(W, H) as d:
            # No OpenAL backend by that name: no device opens.
            p = d.start("granite_kite", env={"ALSOFT_DRIVERS": "none"})
            try:
                self.assertEqual(play(d, p, 5), 0)
            finally:
                p.kill()
            err = p.stderr()
            self.assertEqual(err.count(NO_SOUND), 1, err[:2000])
            self.assertNotIn("OpenAL", err)
            self.assertLess(len(err.splitlines()), 24, err[:2000])

    def test_a_music_that_does_not_open_is_not_retried(self):
        # A device, but no music files: each is reported once when opened.
        with e2e.Display(W, H) as d, tempfile.TemporaryDirectory() as tmp:
            stage = e2e.copy_stage("granite_kite", tmp)
            for music in MUSICS:
                os.remove(os.path.join(stage, music))
            p = d.start("granite_kite", cwd=stage, env={"ALSOFT_DRIVERS": "null"})
            try:
                self.assertEqual(play(d, p, 2), 0)
            finally:
                p.kill()
            err = p.stderr()
            for music in MUSICS:
                self.assertEqual(err.count('"%s"' % music), 1, err[:2000])
            self.assertNotIn("No sound", err)
            self.assertLess(len(err.splitlines()), 24, err[:2000])


if __name__ == "__main__":
    unittest.main()
