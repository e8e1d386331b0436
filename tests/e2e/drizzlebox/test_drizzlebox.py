"""drizzlebox played for real in a tmux pane: title, a whole game, names, scores."""
import os
import re
import signal
import stat
import subprocess
import tempfile
import termios
import unittest

import e2e

# Fixed random numbers from the start of each game and a clock twenty times faster:
# a game without keys then always ends the same way, and soon.
ENV = {"DRIZZLEBOX_SEED": "7", "DRIZZLEBOX_CLOCK_SCALE": "20"}
TIMEOUT = 60 if e2e.SANITIZED else 30


class Drizzlebox(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.stage = e2e.copy_stage("drizzlebox", self.tmp.name)
        self.scores = os.path.join(self.stage, "highscores.txt")

    def tearDown(self):
        os.chmod(self.stage, 0o755)  # a test may have taken the write bits
        self.tmp.cleanup()

    def tmux(self):
        return e2e.Tmux(["./drizzlebox"], cwd=self.stage, width=80, height=25, env=ENV)

    def wait_line(self, t, row, pattern, escapes=False):
        def match():
            lines = t.capture(escapes).split("\n")
            return row < len(lines) and re.search(pattern, lines[row])
        return e2e.wait_until(match, TIMEOUT, what="row %d =~ %r" % (row, pattern))

    def marker_row(self, t):
        def find():
            lines = t.lines()
            for row in (6, 8, 10, 12):
                if re.match(r"^.{8}\*", lines[row]):
                    return row
            return None
        return e2e.wait_until(find, TIMEOUT, what="the menu marker")

    def choose(self, t, item_row):
        """Moves the marker down with "z" to the item on item_row."""
        for _ in range(4):
            row = self.marker_row(t)
            if row == item_row:
                return
            t.send("z")
            self.wait_line(t, 6 + ((row - 6) // 2 + 1) % 4 * 2, r"^.{8}\*")
        self.fail("the marker never reached row %d" % item_row)

    def leave_and_exit(self, t):
        """From the score screen: any key to the title, then EXIT; the program ends with 0."""
        t.send("q")
        t.wait_text("MINT OCEAN", TIMEOUT)
        self.choose(t, 12)
        t.send("x")
        self.assertEqual(t.exit_status(TIMEOUT), 0)

    def test_title_game_names_and_scores(self):
        with self.tmux() as t:
            t.wait_text("MINT OCEAN", TIMEOUT)
            lines = t.lines()
            self.assertEqual(lines[3][8:18], "MINT OCEAN")
            self.assertEqual(lines[6][8:17], "*1 PLAYER")
            self.assertEqual(lines[8][9:18], "2 PLAYERS")
            self.assertEqual(lines[10][9:19], "HIGHSCORES")
            self.assertEqual(lines[12][9:13], "EXIT")
            coloured = t.capture(escapes=True).split("\n")
            self.assertRegex(coloured[3], r"\x1b\[93mMINT OCEAN")
            self.assertRegex(coloured[6], r"\x1b\[91m\*\x1b\[97m1 PLAYER")

            t.send("z")
            self.wait_line(t, 8, r"^.{8}\*2 PLAYERS")
            self.assertNotEqual(t.lines()[6][8], "*")
            self.choose(t, 6)

            t.send("x")
            # The game: players' row, floor and status block; the last picture stays
            # while the end tune plays.
            self.wait_line(t, 15, r"^Player 1:")
            coloured = t.capture(escapes=True).split("\n")
            self.assertRegex(coloured[14], r"\x1b\[32m-")
            self.assertIn("Lives: ", t.lines()[16])
            self.assertTrue(t.lines()[17].startswith("Shield:"))

            t.wait_text("Player 1 name?", TIMEOUT)
            t.send("ann", literal=True)
            t.send("Enter")
            t.wait_text("Press any key", TIMEOUT)
            screen = t.lines()
            self.assertEqual(screen[1].strip(), "Your Score:")
            self.assertEqual(screen[3].strip(), "145 ann")
            self.assertEqual(screen[5].strip(), "Highscores:")
            self.assertEqual(screen[7].strip(), "145 ann")
            self.assertEqual(screen[9].strip(), "Press any key")
            self.assertRegex(t.capture(escapes=True), r"\x1b\[93m")
            with open(self.scores, "rb") as f:
                self.assertEqual(f.read(), b"1 145 ann\n")

            self.leave_and_exit(t)
            # Echo and line input are back for whatever runs next in the terminal.
            t.send("echoed", literal=True)
            t.wait_text("echoed", TIMEOUT)

    def test_two_players_join_a_full_table(self):
        with open(self.scores, "wb") as f:
            f.write(b"5 900 a\n500 b\n371 c\n300 d\n100 e\n")
        with self.tmux() as t:
            t.wait_text("MINT OCEAN", TIMEOUT)
            self.choose(t, 8)
            t.send("x")
            self.wait_line(t, 15, r"^Player 1:   Player 2:")
            t.wait_text("Player 1 name?", TIMEOUT)
            t.send("ann", literal=True)
            t.send("Enter")
            t.wait_text("Player 2 name?", TIMEOUT)
            self.assertEqual(t.lines()[1], "ann", "the name is echoed as it is typed")
            t.send("bo", literal=True)
            t.send("Enter")
            t.wait_text("Press any key", TIMEOUT)
            screen = [line.strip() for line in t.lines()]
            self.assertEqual(screen[3], "371 ann and bo")
            self.assertEqual(screen[7:17:2], ["900 a", "500 b", "371 c", "371 ann and bo", "300 d"])
            with open(self.scores, "rb") as f:
                self.assertEqual(f.read(), b"5 900 a\n500 b\n371 c\n371 ann and bo\n300 d\n")

    def test_highscores_menu_shows_the_file(self):
        with open(self.scores, "wb") as f:
            f.write(b"2 50 e\x1b[31mvil\n40 ann and bo\n")
        with self.tmux() as t:
            t.wait_text("MINT OCEAN", TIMEOUT)
            self.choose(t, 10)
            t.send("x")
            t.wait_text("Press any key", TIMEOUT)
            screen = t.lines()
            self.assertEqual(screen[1].strip(), "Highscores:")
            self.assertEqual(screen[3].strip(), "50 e?[31mvil")
            self.assertEqual(screen[5].strip(), "40 ann and bo")
            self.assertNotIn("Your Score", t.capture())
            t.send("q")
            t.wait_text("MINT OCEAN", TIMEOUT)
            self.assertEqual(t.lines()[10][8:19], "*HIGHSCORES")
            self.choose(t, 12)
            t.send("x")
            self.assertEqual(t.exit_status(TIMEOUT), 0)
        with open(self.scores, "rb") as f:
            self.assertEqual(f.read(), b"2 50 e\x1b[31mvil\n40 ann and bo\n")

    def as_a_player(self):
        """The command prefix that runs the game as someone who may not write a
        folder of root's (root itself may write anywhere)."""
        if os.geteuid() == 0:
            return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        return []

    def test_a_read_only_folder_keeps_no_score_and_says_so(self):
        # An install owned by another user: the game may read and run it only.
        with open(self.scores, "wb") as f:
            f.write(b"2 900 a\n100 b\n")
        os.chmod(self.tmp.name, 0o755)
        os.chmod(self.stage, 0o555)
        before = sorted(os.listdir(self.stage))
        with e2e.Tmux(self.as_a_player() + ["./drizzlebox"], cwd=self.stage, width=80, height=25,
                      env=ENV) as t:
            # Two games: the score screen tells it each time, the end once.
            for name in ("ann", "bo"):
                score = self.play_a_game(t, name)
                self.assertTrue(100 < score < 900, score)
                line = "        %d %s" % (score, name)
                self.assertEqual(t.lines()[:16], [
                    "", "        Your Score:", "", line,
                    "        Could not save highscores.txt: Permission denied", "",
                    "        Highscores:", "", "        900 a", "", line, "",
                    "        100 b", "", "        Press any key", ""])
                t.send("q")
            self.choose(t, 12)
            t.send("x")
            self.assertEqual(t.exit_status(TIMEOUT), 0)
            # Back on the terminal's own screen, which was empty before the game.
            e2e.wait_until(lambda: self.tmux_query(t, "#{alternate_on}") == "0", TIMEOUT,
                           what="the alternate screen left")
            self.assertEqual(t.lines()[:2],
                             ["Error: could not save highscores.txt: Permission denied", ""])
        self.assertEqual(sorted(os.listdir(self.stage)), before)
        with open(self.scores, "rb") as f:
            self.assertEqual(f.read(), b"2 900 a\n100 b\n")

    def test_a_fifo_in_place_of_the_table_is_not_written_and_that_is_said(self):
        os.mkfifo(self.scores)
        err = os.path.join(self.tmp.name, "err")
        with e2e.Tmux(["sh", "-c", "./drizzlebox 2> " + err], cwd=self.stage, env=ENV) as t:
            self.play_a_game(t, "ann")
            self.assertEqual(t.lines()[4].strip(), "Could not save highscores.txt: not a regular file")
            # Ended by Ctrl-C's signal: the line comes all the same.
            os.kill(self.game_pid(t), signal.SIGINT)
            self.assertEqual(t.exit_status(TIMEOUT), 128 + signal.SIGINT)
        with open(err, "rb") as f:
            self.assertEqual(f.read(), b"Error: could not save highscores.txt: not a regular file\n")
        self.assertTrue(stat.S_ISFIFO(os.stat(self.scores).st_mode))

    def test_two_copies_in_one_folder_keep_both_scores(self):
        # Both start on the same table; each saves in turn.
        first = e2e.Tmux(["./drizzlebox"], cwd=self.stage, width=80, height=25, env=ENV)
        second = e2e.Tmux(["./drizzlebox"], cwd=self.stage, width=80, height=25, env=ENV)
        with first as a, second as b:
            a.wait_text("MINT OCEAN", TIMEOUT)
            b.wait_text("MINT OCEAN", TIMEOUT)
            self.play_a_game(a, "ann")
            self.play_a_game(b, "bob")
            screen = [line.strip() for line in b.lines()]
            self.assertEqual(screen[:11], ["", "Your Score:", "", "145 bob", "", "Highscores:", "",
                                           "145 ann", "", "145 bob", ""])
            with open(self.scores, "rb") as f:
                self.assertEqual(f.read(), b"2 145 ann\n145 bob\n")
            # The first copy's next game joins both.
            a.send("q")
            score = self.play_a_game(a, "cy")
            self.assertLessEqual(score, 145)
            with open(self.scores, "rb") as f:
                self.assertEqual(f.read(), b"3 145 ann\n145 bob\n%d cy\n" % score)
        self.assertEqual(sorted(os.listdir(self.stage)), ["drizzlebox", "highscores.txt"])

    def test_ctrl_d_at_the_name_prompt_is_no_name(self):
        with self.tmux() as t:
            t.wait_text("MINT OCEAN", TIMEOUT)
            t.send("x")
            t.wait_text("Player 1 name?", TIMEOUT)
            # Ctrl-D and Enter alone: the prompt keeps waiting for a word.
            t.send("C-d")
            t.send("Enter")
            t.send("C-d")
            t.send("ann", literal=True)
            t.send("Enter")
            t.wait_text("Press any key", TIMEOUT)
            screen = t.lines()
            self.assertEqual(screen[3].strip(), "145 ann")
            with open(self.scores, "rb") as f:
                self.assertEqual(f.read(), b"1 145 ann\n")
            self.leave_and_exit(t)  # keys still work

    def test_arrow_keys_at_the_name_prompt_leave_the_name_as_typed(self):
        with self.tmux() as t:
            t.wait_text("MINT OCEAN", TIMEOUT)
            t.send("x")
            t.wait_text("Player 1 name?", TIMEOUT)
            t.send("an", literal=True)
            for key in ("Up", "Left", "F1"):
                t.send(key)
            t.send("n", literal=True)
            # the keys show as text in the echo; the cursor stays on the line
            self.wait_line(t, 1, r"^an\^\[.*n$")
            t.send("Enter")
            t.wait_text("Press any key", TIMEOUT)
            screen = t.lines()
            self.assertEqual(screen[3].strip(), "145 ann")
            self.assertEqual(screen[7].strip(), "145 ann")
            with open(self.scores, "rb") as f:
                self.assertEqual(f.read(), b"1 145 ann\n")

    def play_a_game(self, t, name):
        """From the title with the marker on "1 PLAYER": a game without keys, the
        name typed, up to the score screen."""
        t.wait_text("MINT OCEAN", TIMEOUT)
        t.send("x")
        t.wait_text("Player 1 name?", TIMEOUT)
        t.send(name, literal=True)
        t.send("Enter")
        t.wait_text("Press any key", TIMEOUT)
        # Only the first game after the start is sure to score 145: the game's
        # clock keeps its remainder from one game to the next.
        return int(re.match(r"^\t?\s*(\d+) ", t.lines()[3]).group(1))

    NO_TERMINAL = "Error: drizzlebox needs a terminal, and its standard %s is not one"

    def test_without_a_terminal_nothing_is_drawn(self):
        # A launcher without a terminal: neither input nor output is one.
        p = e2e.Program("drizzlebox", cwd=self.stage, env=dict(os.environ, **ENV))
        self.assertEqual(p.wait(TIMEOUT), 1)
        self.assertEqual(p.stdout(), "")
        self.assertEqual(p.stderr(), self.NO_TERMINAL % "input" + "\n")
        # In a terminal, input or output elsewhere: the line stays on the
        # terminal, which is left as it was (the shell's echo still works).
        out = os.path.join(self.tmp.name, "out")
        for what, command in (("input", "./drizzlebox < /dev/null"),
                              ("output", "./drizzlebox > " + out)):
            with self.subTest(what):
                with e2e.Tmux(["sh", "-c", command], cwd=self.stage, env=ENV) as t:
                    self.assertEqual(t.exit_status(TIMEOUT), 1)
                    t.send("echoed", literal=True)
                    t.wait_text("echoed", TIMEOUT)
                    self.assertEqual(t.lines()[:3], [self.NO_TERMINAL % what, "echoed", ""])
                self.assertFalse(os.path.exists(self.scores))
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"", "not a byte of picture")

    def in_play(self, t):
        """Waits for the whole game picture (True) or the game's end (False):
        the game's screen with the terminal in line mode, as the name prompt
        sets it (a stop at the prompt leaves the prompt undrawn)."""
        rows = ((13, r"^ *H *$"), (14, r"^[-~]{26}$"), (15, r"^Player 1:$"),
                (16, r"^Lives: [1-9]$"), (17, r"^Shield:"))
        fd = os.open(self.tmux_query(t, "#{pane_tty}"), os.O_RDWR | os.O_NOCTTY)
        try:
            def state():
                lines = t.capture().split("\n")
                if all(row < len(lines) and re.search(p, lines[row]) for row, p in rows):
                    return "play"
                # The game sets its modes before it enters its screen.
                if self.tmux_query(t, "#{alternate_on}") == "1" and \
                        termios.tcgetattr(fd)[3] & termios.ICANON:
                    return "over"
                return None
            return e2e.wait_until(state, TIMEOUT, what="the game picture or its end") == "play"
        finally:
            os.close(fd)

    def test_picture_comes_back_after_suspend_and_resize(self):
        # A shell with job control, as a player would have; the game at its own
        # pace. A game that ends before the stop and resizes are done with it
        # (a test held up that long) is finished and played again.
        shell = ["env", "PS1=$ ", "bash", "--norc", "--noprofile", "-i"]
        with e2e.Tmux(shell, cwd=self.stage, width=80, height=25) as t:
            t.wait_text("$", TIMEOUT)
            t.send("DRIZZLEBOX_SEED=7 ./drizzlebox", literal=True)
            t.send("Enter")
            while True:
                t.wait_text("MINT OCEAN", TIMEOUT)
                self.choose(t, 6)
                t.send("x")
                if self.in_play(t):
                    t.send("C-z")
                    t.wait_text("Stopped", TIMEOUT)
                    self.assertNotIn("Player 1:", t.capture())
                    t.send("fg", literal=True)
                    t.send("Enter")
                    if self.in_play(t):
                        # Narrower than the board, then back: the cut-off cells come back.
                        for width in (20, 80):
                            subprocess.run(["tmux", "-L", t.socket, "resize-window", "-t", "0",
                                            "-x", str(width), "-y", "25"], check=True)
                        if self.in_play(t):
                            break
                # Over: a name, the scores, the title again.
                t.send("a", literal=True)
                t.send("Enter")
                t.wait_text("Press any key", TIMEOUT)
                t.send("q")

            t.send("C-c")
            t.wait_text("$", TIMEOUT)

    def tmux_query(self, t, fmt):
        return subprocess.run(["tmux", "-L", t.socket, "display-message", "-p", "-t", "0", fmt],
                              check=True, capture_output=True, text=True).stdout.strip()

    def game_pid(self, t):
        """The game's process, somewhere below the pane's first process."""
        todo = [int(self.tmux_query(t, "#{pane_pid}"))]
        while todo:
            pid = todo.pop()
            with open("/proc/%d/comm" % pid) as f:
                if f.read().strip() == "drizzlebox":
                    return pid
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                todo += [int(k) for k in f.read().split()]
        self.fail("no drizzlebox process in the pane")

    def await_stopped(self, pid):
        def stopped():
            with open("/proc/%d/stat" % pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "T"
        e2e.wait_until(stopped, TIMEOUT, what="the game stopped")

    def write_on_terminal(self, t, text):
        """Another program writes on the game's terminal, below the picture."""
        fd = os.open(self.tmux_query(t, "#{pane_tty}"), os.O_WRONLY | os.O_NOCTTY)
        try:
            os.write(fd, b"\x1b[23;1H" + text.encode())
        finally:
            os.close(fd)
        t.wait_text(text, TIMEOUT)

    # A player's shell with job control, or the game alone in its pane, where
    # nothing can stop it (its process group is orphaned: a Ctrl-Z is discarded).
    # kill -STOP cannot be caught: the terminal is taken back once continued.
    STOPS = [
        ("Ctrl-Z, then fg", True, "C-z"),
        ("kill -STOP, then fg", True, "kill"),
        ("Ctrl-Z with nothing to stop the game", False, "C-z"),
        ("kill -STOP, a message written, kill -CONT", False, "kill"),
    ]

    def test_the_terminal_comes_back_after_a_stop(self):
        for what, shell, stop in self.STOPS:
            with self.subTest(what):
                self.stop_and_resume(shell, stop)

    def wait_title_picture(self, t):
        """The whole title picture is on the screen, the marker on the first item."""
        for row, pattern in ((3, r"^.{8}MINT OCEAN"), (6, r"^.{8}\*1 PLAYER"),
                             (8, r"^.{9}2 PLAYERS"), (10, r"^.{9}HIGHSCORES"), (12, r"^.{9}EXIT")):
            self.wait_line(t, row, pattern)

    def stop_and_resume(self, shell, stop):
        # On the title screen, which goes on for as long as the test needs.
        if shell:
            command = ["env", "PS1=$ ", "bash", "--norc", "--noprofile", "-i"]
            env = {}
        else:
            command, env = ["./drizzlebox"], {"DRIZZLEBOX_SEED": "7"}
        with e2e.Tmux(command, cwd=self.stage, width=80, height=25, env=env) as t:
            if shell:
                t.wait_text("$", TIMEOUT)
                t.send("DRIZZLEBOX_SEED=7 ./drizzlebox", literal=True)
                t.send("Enter")
            self.wait_title_picture(t)

            # Something on the screen that only the game's taking the terminal
            # back removes: the shell's report, or another program's message
            # below the picture. Its going shows the game has the terminal again.
            junk = "Stopped" if shell else "notice from elsewhere"
            if not shell and stop == "C-z":
                self.write_on_terminal(t, junk)
            if stop == "C-z":
                t.send("C-z")
            else:
                pid = self.game_pid(t)
                os.kill(pid, signal.SIGSTOP)
                self.await_stopped(pid)
            if shell:
                t.wait_text("Stopped", TIMEOUT)
                if stop == "C-z":
                    self.assertNotIn("MINT OCEAN", t.capture())
                    self.assertEqual(self.tmux_query(t, "#{alternate_on}"), "0")
                t.send("fg", literal=True)
                t.send("Enter")
            elif stop == "kill":
                self.write_on_terminal(t, junk)
                os.kill(pid, signal.SIGCONT)

            # The whole picture again, on the alternate screen, and nothing else.
            e2e.wait_until(lambda: junk not in t.capture(), TIMEOUT, what=repr(junk) + " gone")
            self.wait_title_picture(t)
            self.assertEqual(self.tmux_query(t, "#{alternate_on}"), "1")
            self.assertEqual("".join(t.lines()[18:]), "", "nothing below the picture")
            # A key acts at once, without Enter and without an echo.
            t.send("z")
            self.wait_line(t, 8, r"^.{8}\*2 PLAYERS")
            self.assertNotEqual(t.lines()[6][8], "*")
            self.assertNotIn("z", t.capture())

            # EXIT; the picture goes with the game.
            self.choose(t, 12)
            t.send("x")
            if not shell:
                self.assertEqual(t.exit_status(TIMEOUT), 0)
            e2e.wait_until(lambda: self.tmux_query(t, "#{alternate_on}") == "0", TIMEOUT,
                           what="the alternate screen left")
            self.assertNotIn("MINT OCEAN", t.capture())


if __name__ == "__main__":
    unittest.main()
