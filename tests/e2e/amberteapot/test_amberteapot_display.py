"""amberteapot when its display ends under it, and without one: its own error
line alone on standard error, exit code 1, and a log that ends as a shutdown
ends it."""
import os
import shutil
import tempfile
import unittest

import e2e

DASHES = "-" * 50
STOP_LINES = [DASHES, "- Ravenquill Stopped."]


class AmberteapotDisplay(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="amberteapot.")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.dir = e2e.copy_stage("amberteapot", self.tmp)

    def log_lines(self):
        try:
            with open(os.path.join(self.dir, "Log.txt"), "rb") as f:
                data = f.read()
        except FileNotFoundError:
            return []
        return data.decode("cp1251").split("\r\n")

    def test_a_lost_display_ends_it_with_one_line_and_a_closed_log(self):
        def start(d):
            p = d.start("amberteapot", "-nofullscreen", cwd=self.dir)
            return p, d.find_window("^Amber Teapot$")

        def ready(d, p, wid):
            return any(line.startswith("- Time For Initialization: ")
                       for line in self.log_lines())

        def log_closed(how, p):
            lines = self.log_lines()
            self.assertEqual(lines[-1], "", "the last line ends with CR LF")
            self.assertEqual(lines[-3:-1], STOP_LINES)
            self.assertEqual(lines.count("- Ravenquill Stopped."), 1)

        e2e.check_display_loss(self, start, ready, log_closed)

    def test_without_a_display_only_its_own_line(self):
        e2e.check_no_display(self, "amberteapot",
                             "Error: the game window could not be opened (see Log.txt)\n",
                             args=("-nofullscreen",), cwd=self.dir)


if __name__ == "__main__":
    unittest.main()
