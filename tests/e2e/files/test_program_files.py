"""The staged programs with one of their own files replaced by a FIFO, a
folder or a link to /dev/null: each answers at once as for a file it cannot
read, and the thing in the file's place is left as it was. copperlagoon ends
at start with its fatal line naming the file (and plays on without its door
sound); drizzlebox shows an empty high-score table. A program that hangs
meets the deadline of its wait and fails."""
import os
import stat
import tempfile
import unittest

import e2e

KINDS = ("a FIFO", "a folder", "a link to /dev/null")
# The frame of copperlagoon's first map button (data/gui/style.json).
MENU_BUTTON = (192, 128, 64)


def make(path, kind):
    if os.path.lexists(path):
        os.remove(path)
    if kind == "a FIFO":
        os.mkfifo(path)
    elif kind == "a folder":
        os.mkdir(path)
    else:
        os.symlink("/dev/null", path)


def refusal(kind):
    """errno and reason of a file refused for being no regular file."""
    return (21, "Is a directory") if kind == "a folder" else (22, "Invalid argument")


class ProgramFiles(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def assert_unchanged(self, path, kind):
        """The FIFO is still a FIFO, the folder an empty folder, the link a
        link to the character device."""
        st = os.lstat(path)
        if kind == "a FIFO":
            self.assertTrue(stat.S_ISFIFO(st.st_mode))
        elif kind == "a folder":
            self.assertTrue(stat.S_ISDIR(st.st_mode))
            self.assertEqual(os.listdir(path), [])
        else:
            self.assertTrue(stat.S_ISLNK(st.st_mode))
            self.assertEqual(os.readlink(path), "/dev/null")
            self.assertTrue(stat.S_ISCHR(os.stat(path).st_mode))

    def test_copperlagoon_ends_at_start_naming_the_file(self):
        files = [
            (os.path.join("data", "user", "save.json"),
             lambda kind: "Error: File data/user/save.json has not opened with mode 0: %d\n"
             % refusal(kind)[0]),
            (os.path.join("data", "data.wiki"),
             lambda kind: "Error: data/data.wiki: %s\n" % refusal(kind)[1]),
            (os.path.join("data", "sync", "data.wiki"),
             lambda kind: "Error: data/sync/data.wiki: %s\n" % refusal(kind)[1]),
        ]
        with e2e.Display(1280, 1024) as d:
            for n, (name, error) in enumerate(files):
                for kind in KINDS:
                    with self.subTest(file=name, kind=kind):
                        stage = e2e.copy_stage("copperlagoon",
                                               os.path.join(self.tmp.name, "c%d%s" % (n, kind)))
                        target = os.path.join(stage, name)
                        make(target, kind)
                        p = d.start("copperlagoon", cwd=stage)
                        self.addCleanup(p.kill)
                        self.assertEqual(p.wait(60), 1)
                        self.assertEqual(p.stderr(), error(kind))
                        self.assert_unchanged(target, kind)

    def test_copperlagoon_plays_without_its_door_sound(self):
        stage = e2e.copy_stage("copperlagoon", self.tmp.name)
        target = os.path.join(stage, "data", "sound", "door.wav")
        make(target, "a FIFO")
        with e2e.Display(1280, 1024) as d:
            p = d.start("copperlagoon", cwd=stage)
            self.addCleanup(p.kill)
            wid = d.find_window("^Copper lagoon \\(dev\\)$")
            ox, oy, _, _ = d.window_geometry(wid)
            # The sound is tried before the menu's first button is drawn.
            d.wait_pixel(ox + 50, oy + 115, MENU_BUTTON, timeout=30)
            self.assertIn("FileName: data/sound/door.wav\n", p.stdout())
            d.focus(wid)
            d.hold("Escape", until=lambda: not p.running(), timeout=30)
            self.assertEqual(p.wait(30), 0, p.stderr())
        self.assert_unchanged(target, "a FIFO")

    def test_drizzlebox_shows_an_empty_table(self):
        timeout = 60 if e2e.SANITIZED else 30
        for kind in KINDS:
            with self.subTest(kind=kind):
                stage = e2e.copy_stage("drizzlebox", os.path.join(self.tmp.name, kind))
                target = os.path.join(stage, "highscores.txt")
                make(target, kind)
                with e2e.Tmux(["./drizzlebox"], cwd=stage) as t:
                    t.wait_text("MINT OCEAN", timeout)
                    # Keys are taken in order: down twice to HIGHSCORES, choose it.
                    t.send("z")
                    t.send("z")
                    t.send("x")
                    t.wait_text("Press any key", timeout)
                    screen = [line.strip() for line in t.lines()]
                    self.assertEqual(screen[:5], ["", "Highscores:", "", "Press any key", ""])
                    # Back to the title, down to EXIT, choose it.
                    t.send("q")
                    t.send("z")
                    t.send("x")
                    self.assertEqual(t.exit_status(timeout), 0)
                self.assert_unchanged(target, kind)


if __name__ == "__main__":
    unittest.main()
