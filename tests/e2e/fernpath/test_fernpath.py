"""fernpath for real: the widget tree printed twice, around the kill of the
second form, byte for byte, with no display to open a window on."""
import os
import subprocess
import unittest

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))


class Fernpath(unittest.TestCase):
    def test_prints_the_tree_before_and_after_the_kill_without_a_display(self):
        with open(os.path.join(HERE, "fernpath.golden"), "rb") as f:
            golden = f.read()
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env = e2e.sanitizer_env(env)
        stage = e2e.stage_dir("fernpath")
        r = subprocess.run([os.path.join(stage, "fernpath")], cwd=stage, env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(r.stdout, golden)
        self.assertEqual(r.stderr, b"")
        self.assertEqual(r.returncode, 0)


if __name__ == "__main__":
    unittest.main()
