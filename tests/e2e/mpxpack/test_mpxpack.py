"""The archive packer from the command line: archives it writes are read back
here by the layout, independent of the engine's reader."""
import os
import struct
import subprocess
import tempfile
import unittest
import zlib

BUILD = os.environ["BUILD_ROOT"]
PACKER = os.path.join(BUILD, "tools", "mpxpack", "mpxpack")
KEY = 0x5D


def unscramble(b):
    return bytes(c ^ KEY for c in b)


def read_archive(path):
    data = open(path, "rb").read()
    assert data[:3] == b"MPX"
    plen = data[3]
    password = unscramble(data[4:4 + plen])
    pos = 4 + plen
    method, count, directory = struct.unpack_from("<BHI", data, pos)
    pos = directory
    names = []
    for _ in range(count):
        n = data[pos]
        names.append(unscramble(data[pos + 1:pos + 1 + n]).decode())
        pos += 1 + n
    entries = [struct.unpack_from("<III", data, pos + 12 * i) for i in range(count)]
    return data, password, method, names, entries


class PackerTest(unittest.TestCase):
    def run_packer(self, args, password=None):
        env = dict(os.environ)
        env.pop("MPX_PASSWORD", None)
        if password is not None:
            env["MPX_PASSWORD"] = password
        return subprocess.run([PACKER] + args, env=env, capture_output=True, timeout=60)

    def test_zlib_archive_with_names_and_password(self):
        with tempfile.TemporaryDirectory() as d:
            a = os.path.join(d, "a.txt")
            b = os.path.join(d, "Big.bin")
            open(a, "wb").write(b"hello archive")
            open(b, "wb").write(bytes(range(256)) * 400)
            out = os.path.join(d, "out.mpx")
            r = self.run_packer(["-z", out, a + "=a.txt", b + "=data\\big.bin"], password="secret")
            self.assertEqual(r.returncode, 0, r.stderr)
            data, password, method, names, entries = read_archive(out)
            self.assertEqual(password, b"secret")
            self.assertEqual(method, 0)
            self.assertEqual(names, ["a.txt", "data\\big.bin"])
            for (offset, packed, unpacked), src in zip(entries, [a, b]):
                body = zlib.decompress(data[offset:offset + packed])
                self.assertEqual(body, open(src, "rb").read())
                self.assertEqual(unpacked, len(body))
            self.assertEqual([f for f in os.listdir(d) if f.startswith("out.mpx.")], [])

    def test_lzo_archive_layout(self):
        with tempfile.TemporaryDirectory() as d:
            a = os.path.join(d, "x.wav")
            open(a, "wb").write(b"\0" * 10000)
            out = os.path.join(d, "l.mpx")
            r = self.run_packer(["-l", out, a + "=x.wav"])
            self.assertEqual(r.returncode, 0, r.stderr)
            data, password, method, names, entries = read_archive(out)
            self.assertEqual((password, method, names), (b"", 1, ["x.wav"]))
            offset, packed, unpacked = entries[0]
            self.assertEqual(unpacked, 10000)
            self.assertLess(packed, 1000)
            self.assertEqual(offset + packed, struct.unpack_from("<I", data, 7)[0])

    def test_errors(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "e.mpx")
            self.assertEqual(self.run_packer([]).returncode, 2)
            self.assertEqual(self.run_packer(["-x", out]).returncode, 2)
            r = self.run_packer([out, os.path.join(d, "missing")])
            self.assertEqual(r.returncode, 1)
            self.assertIn(b"cannot read", r.stderr)
            a = os.path.join(d, "a")
            open(a, "wb").write(b"a")
            r = self.run_packer([out, a + "=" + "n" * 256])
            self.assertEqual(r.returncode, 1)
            self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
