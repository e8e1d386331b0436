"""The engine library's drawing exports, fonts, textures and console run for
real by a host under Xvfb: pixels of a fixed scene, the log lines, and the
console opened with the backquote key running a typed command."""
import os
import shutil
import struct
import tempfile
import unittest
import zlib

import e2e

HOST = os.path.join(e2e.BUILD_ROOT, "tests", "e2e", "ravenquill", "rqhost")
RED, GREEN, BLUE, YELLOW = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)
CYAN, MAGENTA, WHITE = (0, 255, 255), (255, 0, 255), (255, 255, 255)


def png(width, height, rgb):
    """A flat RGB PNG."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def tga_bottom_up(bottom_bgr, top_bgr):
    """A 2x2 24-bit TGA stored bottom row first."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 24, 0)
    return header + bytes(bottom_bgr) * 2 + bytes(top_bgr) * 2


def dds_dxt1_red():
    """A 4x4 DXT1 DDS: one block, both end colours pure red (565)."""
    header = bytearray(124)
    struct.pack_into("<IIIII", header, 0, 124, 0x1007, 4, 4, 8)  # size, flags, h, w, pitch
    struct.pack_into("<I", header, 24, 1)                          # mipmap count
    struct.pack_into("<II4s", header, 72, 32, 4, b"DXT1")          # pixel format
    return b"DDS " + bytes(header) + struct.pack("<HHI", 0xF800, 0xF800, 0)


class GraphicsHost(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="rqgfx.")
        for sub in ("data", "other"):
            os.makedirs(os.path.join(self.dir, sub))
            with open(os.path.join(self.dir, sub, "pic.png"), "wb") as f:
                f.write(png(4, 4, CYAN))
        with open(os.path.join(self.dir, "data", "pic.tga"), "wb") as f:
            f.write(tga_bottom_up((0, 0, 255), (255, 0, 0)))  # red below, blue above
        with open(os.path.join(self.dir, "data", "pic.dds"), "wb") as f:
            f.write(dds_dxt1_red())

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def log_lines(self):
        with open(os.path.join(self.dir, "Log.txt"), "rb") as f:
            return f.read().decode("latin-1").split("\r\n")

    def test_scene_console_and_log(self):
        with e2e.Display(640, 480) as d:
            p = e2e.Program("rqhost", ("--scene", "--caption", "RQ Graphics"), cwd=self.dir,
                            env=d.env, binary=HOST)
            try:
                p.wait_output("ready", timeout=30)
                wid = d.find_window("RQ Graphics")
                x0, y0, _, _ = d.window_geometry(wid)
                at = lambda x, y: (x0 + x, y0 + y)
                shot = d.wait_pixel(*at(30, 30), YELLOW)
                expected = {
                    (30, 30): YELLOW,                      # sprite frame 3
                    (70, 20): YELLOW, (90, 20): BLUE,      # flipped both ways
                    (70, 40): GREEN, (90, 40): RED,
                    (130, 30): BLUE,                       # clip
                    (170, 20): RED, (200, 20): GREEN,      # tile, twice across
                    (234, 20): RED, (266, 20): GREEN,
                    (30, 80): CYAN,                        # PNG from disk
                    (80, 68): BLUE, (80, 92): RED,         # TGA, top row first
                    (130, 80): RED,                        # DXT1 through the driver
                    (4, 4): (0, 0, 0),                     # unbound clip, empty sheet
                }
                for (x, y), rgb in expected.items():
                    self.assertEqual(shot.pixel(*at(x, y)), rgb, "pixel %d,%d" % (x, y))
                text_box = (x0 + 8, y0 + 112, x0 + 70, y0 + 134)
                self.assertGreater(shot.count(WHITE, text_box), 20, "Hello in the bitmap font")
                hi_box = (x0 + 195, y0 + 110, x0 + 280, y0 + 160)
                self.assertGreater(shot.count(GREEN, hi_box), 50, "Hi in the 3D font")
                self.assertEqual(shot.pixel(*at(310, 5)), (0, 0, 0))

                d.focus(wid)
                d.key("grave")
                # Opened: the panel's blue background covers the top.
                e2e.wait_until(lambda: d.screenshot().pixel(*at(310, 5))[2] > 30,
                               what="console background")
                d.type("paint now")
                d.key("Return")
                p.wait_output("paint [now]")
                shot = d.wait_pixel(*at(25, 215), MAGENTA)
                if os.environ.get("RQGFX_SHOT"):
                    shot.save_png(os.environ["RQGFX_SHOT"])
                d.type("speed 12")
                d.key("Return")
                # "speed set to ^312^0": the value in the code-3 colour (0, 255,
                # 145), its antialiased edges blended over the dark panel.
                def code3_pixels():
                    shot = d.screenshot()
                    hits = 0
                    for y in range(y0 + 40, y0 + 60):
                        for x in range(x0, x0 + 200):
                            r, g, b = shot.pixel(x, y)
                            hits += r < 40 and g > 150 and b > 70 and abs(g * 145 - b * 255) < 40 * 255
                    return hits > 10
                e2e.wait_until(code3_pixels, what="printed line with a colour code")
                d.key("grave")
                e2e.wait_until(lambda: d.screenshot().pixel(*at(310, 5)) == (0, 0, 0),
                               what="console closed")
                d.hold("Escape")  # polled once a frame, so held
                self.assertEqual(p.wait(30), 0)
            finally:
                p.kill()
        out = p.stdout().splitlines()
        self.assertEqual(out[1:7], ["init handle=yes cpu0=1", "png pic.png shared=1 refs=1",
                                    "tga pic.tga 2x2", "dds pic.dds", "missing TEXDEFAULT",
                                    "fonts ok ok"])
        self.assertIn("speed 12", out)
        self.assertEqual(out[-1], "returned")
        lines = self.log_lines()
        for line in ('- Texture: Create - "tex1" Size(64x64)',
                     '- Texture > Load Successful: "data\\pic.png"',
                     '- Texture > Load Successful: "data/pic.tga"',
                     '-- Texture > Error of Reading or Format Not Supported: "data/missing.jpg"',
                     '- System Font > Create Successful: "Tahoma"',
                     '- Font 3D > Create Successful: "Impact"',
                     '- Texture > Load Successful: "FONTCONSOLE"',
                     '- Texture > Load Successful: "data/pic.dds"',
                     '- All Textures Unloaded (7)'):
            self.assertIn(line, lines)


if __name__ == "__main__":
    unittest.main()
