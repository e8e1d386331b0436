"""pebblecove for real: the exact dump of small files, of every byte from
0x7F up, of a file longer than one read block, of the staged file, and the
fatal errors when the file is missing or the dump cannot be written."""
import os
import shutil
import subprocess
import tempfile
import unittest

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.path.join(e2e.stage_dir("pebblecove"), "pebblecove")


def golden(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return f.read()


def run(folder, stdout=subprocess.PIPE):
    return subprocess.run([BINARY], cwd=folder, env=e2e.sanitizer_env(dict(os.environ)),
                          stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=60)


SIXTEEN = b"30313233  34353637  38396162  63646566  | 0123456789abcdef\n"

CASES = [
    ("empty", b"", b""),
    ("tab", b"AB\tCD", b"41420943  44                            | AB?CD\n"),
    ("sixteen", b"0123456789abcdef", SIXTEEN),
    ("seventeen", b"0123456789abcdefG",
     SIXTEEN + b"47                                      | G\n"),
    ("high bytes", bytes(range(0x7F, 0x100)), golden("high_bytes.golden")),
    # 2100 bytes: three reads, and a pattern whose period does not divide the block.
    ("blocks", bytes((i * 7) % 251 for i in range(2100)), golden("blocks.golden")),
]


class Pebblecove(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pebblecove.")
        self.addCleanup(shutil.rmtree, self.tmp)

    def test_dumps_each_fixture_exactly(self):
        for name, data, expected in CASES:
            with self.subTest(name):
                with open(os.path.join(self.tmp, "pebblecove.in"), "wb") as f:
                    f.write(data)
                r = run(self.tmp)
                self.assertEqual(r.stdout, expected)
                self.assertEqual(r.stderr, b"")
                self.assertEqual(r.returncode, 0)

    def test_dumps_the_file_staged_beside_it(self):
        r = run(e2e.stage_dir("pebblecove"))
        self.assertEqual(r.stdout, golden("staged.golden"))
        self.assertEqual(r.returncode, 0)

    def test_a_missing_file_is_fatal(self):
        r = run(self.tmp)
        self.assertEqual(r.stdout, b"")
        self.assertEqual(r.stderr, b"Error: File pebblecove.in has not opened with mode 0: 2\n")
        self.assertEqual(r.returncode, 1)

    def test_a_dump_that_cannot_be_written_is_fatal(self):
        # a few bytes (one buffered write at exit) and more than a dump piece
        for name, data in [("small", b"AB\tCD"), ("large", bytes(range(256)) * 600)]:
            with self.subTest(name):
                with open(os.path.join(self.tmp, "pebblecove.in"), "wb") as f:
                    f.write(data)
                with open("/dev/full", "wb") as full:
                    r = run(self.tmp, stdout=full)
                self.assertEqual(
                    r.stderr, b"Error: the dump could not be written: No space left on device\n")
                self.assertEqual(r.returncode, 1)


if __name__ == "__main__":
    unittest.main()
