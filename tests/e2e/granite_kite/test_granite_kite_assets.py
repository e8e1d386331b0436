"""The tank game with one of its pictures, its font, a sound or a music
replaced by a FIFO, a folder or a link to /dev/null: it never waits on it. It
writes the line SFML writes for a missing file of that kind, once, plays on
without the file and quits as usual; what stood in the file's place is left as
it was."""
import os
import stat
import tempfile
import unittest

import e2e

W, H = 800, 450
MENU_SELECTED = (40, 40, 130)
PAUSE_SELECTED = (50, 50, 255)
RULES_TEXT = (85, 85, 85)
WHITE = (255, 255, 255)
TIMER = (340, 0, 140, 50)  # the match clock, over the arena's top wall
# The main menu's first frame, told by its background where no text is: the
# paper tinted, or the tint alone when the picture did not load. It shows with
# and without the font (the menu's texts do not), so it serves every row.
PAPER = (700, 400)
MENU_BACKGROUNDS = ((213, 209, 200), (230, 230, 230))

IMAGE = 'Failed to load image "%s". Reason: Unable to open file\n'
FONT = 'Failed to load font "%s" (failed to create the font face)\n'
SOUND = 'Failed to open sound file "%s" (couldn\'t open stream)\n'


def shows(d, colour, box, what, pixels=200):
    e2e.wait_until(lambda: d.screenshot().count(colour, box) > pixels, what=what)


def menu_only(d, p):
    """Loaded before the main menu's first frame."""


def rules(d, p):
    d.key("Down", "Down", "Return")
    shows(d, RULES_TEXT, (200, 20, 550, 380), "the rules")
    d.key("Escape")
    shows(d, MENU_SELECTED, (75, 230, 200, 70), "the main menu with Rules selected")


def match(d, p):
    d.key("Return")
    shows(d, MENU_SELECTED, (75, 60, 300, 70), "the player count menu")
    d.key("Return")
    # The level's echo comes once the match's pictures are loaded; the
    # player's key choice waits for its key.
    p.wait_output("675  75\n")
    d.key("space")
    shows(d, WHITE, TIMER, "the match clock", pixels=50)
    d.key("Escape")
    shows(d, PAUSE_SELECTED, (145, 140, 300, 70), "the pause menu")
    d.key("Down", "Return")
    shows(d, MENU_SELECTED, (75, 110, 200, 70), "back in the main menu")


# Every file the game opens, the line for it, and the way to the screen that
# opens it.
FILES = (
    ("images/background.png", IMAGE, menu_only),
    ("images/tank3.png", IMAGE, rules),
    ("images/parametrs.png", IMAGE, rules),
    ("images/barrier.png", IMAGE, match),
    ("images/bullet.png", IMAGE, match),
    ("font.ttf", FONT, menu_only),
    ("Sound/Effects/pencil.wav", SOUND, menu_only),
    ("Sound/Effects/bubble.wav", SOUND, menu_only),
    ("Sound/Effects/button.wav", SOUND, menu_only),
    ("Sound/Music/CedarNotes.ogg", SOUND, menu_only),
    ("Sound/Music/WillowHum.ogg", SOUND, menu_only),
)

# What stands in the file's place: made, then checked to be still there.
PLACES = (
    ("a FIFO", os.mkfifo, lambda p: stat.S_ISFIFO(os.lstat(p).st_mode)),
    ("a folder", os.mkdir,
     lambda p: stat.S_ISDIR(os.lstat(p).st_mode) and os.listdir(p) == []),
    ("a link to /dev/null", lambda p: os.symlink("/dev/null", p),
     lambda p: os.path.islink(p) and os.readlink(p) == "/dev/null"),
)


class AFileThatIsNoRegularFile(unittest.TestCase):
    def test_is_reported_as_missing_and_never_waited_on(self):
        for name, line, visit in FILES:
            for place, make, kept in PLACES:
                with self.subTest(file=name, place=place), \
                        tempfile.TemporaryDirectory() as tmp, e2e.Display(W, H) as d:
                    stage = e2e.copy_stage("granite_kite", tmp)
                    path = os.path.join(stage, name)
                    os.remove(path)
                    make(path)
                    p = d.start("granite_kite", cwd=stage, env={"ALSOFT_DRIVERS": "null"})
                    try:
                        wid = d.find_window("^Granite kite$")
                        e2e.wait_until(lambda: d.screenshot().pixel(*PAPER) in MENU_BACKGROUNDS,
                                       timeout=5, what="the main menu")
                        d.take_focus(wid)
                        visit(d, p)
                        d.key("Escape")
                        self.assertEqual(p.wait(10), 0)
                    finally:
                        p.kill()
                    err = p.stderr()
                    self.assertEqual(err.count(line % name), 1, err)
                    self.assertEqual(err.count('"%s"' % name), 1, err)
                    self.assertTrue(kept(path))


if __name__ == "__main__":
    unittest.main()
