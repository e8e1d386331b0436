"""fernpath for real: the widget tree printed twice, around the kill of the
second form, byte for byte, with no display to open a window on; output that
cannot be written is an error."""
import os
import subprocess
import unittest

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))


def run(stdout=subprocess.PIPE):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env = e2e.sanitizer_env(env)
    stage = e2e.stage_dir("fernpath")
    return subprocess.run([os.path.join(stage, "fernpath")], cwd=stage, env=env,
                          stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=60)


class Fernpath(unittest.TestCase):
    def test_prints_the_tree_before_and_after_the_kill_without_a_display(self):
        with open(os.path.join(HERE, "fernpath.golden"), "rb") as f:
            golden = f.read()
        r = run()
        self.assertEqual(r.stdout, golden)
        self.assertEqual(r.stderr, b"")
        self.assertEqual(r.returncode, 0)

    def test_output_that_cannot_be_written_is_an_error(self):
        with open("/dev/full", "wb") as full:
            r = run(stdout=full)
        self.assertEqual(r.stderr,
                         b"Error: the output could not be written: No space left on device\n")
        self.assertEqual(r.returncode, 1)


if __name__ == "__main__":
    unittest.main()
