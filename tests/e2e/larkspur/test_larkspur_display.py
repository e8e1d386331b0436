"""larkspur without a display: its own error line alone on standard error
(its lost display is tried in test_larkspur.py)."""
import unittest

import e2e


class LarkspurDisplay(unittest.TestCase):
    def test_without_a_display_only_its_own_line(self):
        e2e.check_no_display(self, "larkspur", "Error: cannot open the window: no display\n")


if __name__ == "__main__":
    unittest.main()
