"""The engine library's drawing exports, fonts, textures and console run for
real by a host under Xvfb: pixels of a fixed scene, the log lines, and the
console opened with the backquote key running a typed command."""
import os
import shutil
import struct
import subprocess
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


def ink_shape(pixels):
    """Ink pixels moved so their bounding box starts at (0, 0)."""
    left = min(x for x, _ in pixels)
    top = min(y for _, y in pixels)
    return {(x - left, y - top) for x, y in pixels}


def screen_glyph(shot, box, ink):
    x0, y0, x1, y1 = box
    pixels = [(x, y) for y in range(y0, y1) for x in range(x0, x1) if ink(shot.pixel(x, y))]
    return ink_shape(pixels) if pixels else set()


def reference_glyph(font_file, pixels, char, antialias):
    """A character drawn by ImageMagick from the same font file at about the
    same size: a reference made apart from the library."""
    out = subprocess.run(["convert", "-font", font_file, "-density", "72", "-pointsize",
                          str(pixels), "+antialias" if not antialias else "-antialias",
                          "-background", "black", "-fill", "white", "label:" + char,
                          "-depth", "8", "gray:-"], check=True, capture_output=True).stdout
    size = subprocess.run(["convert", "-font", font_file, "-density", "72", "-pointsize",
                           str(pixels), "label:" + char, "-format", "%w %h", "info:"],
                          check=True, capture_output=True, text=True).stdout.split()
    w = int(size[0])
    return ink_shape([(i % w, i // w) for i, v in enumerate(out) if v > 128])


def looks_like(glyph, font_file, pixels, char, other, antialias=False):
    """Whether the glyph is nearer to char than to other, drawn from the font."""
    near = len(glyph ^ reference_glyph(font_file, pixels, char, antialias))
    far = len(glyph ^ reference_glyph(font_file, pixels, other, antialias))
    return near < far, (near, far)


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
                d.hold("Escape", until=lambda: not p.running())  # polled once a frame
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

    def test_typed_text_is_drawn_in_the_same_code_page(self):
        # The library's code page is 1251: "zhe" is typed as 0xE6 and drawn as
        # "zhe" by the system font and the console alike; "e acute" has no
        # place in 1251 and is dropped; the euro sign is 0x88.
        white = lambda rgb: rgb[0] > 128 and rgb[1] > 128

        def press(d, p, keysym, until):
            # xdotool maps a spare key to a keysym the layout lacks just for
            # the press; now and then the program reads the key after the map
            # went back. A key that left no trace is pressed again.
            for _ in range(3):
                d.key(keysym)
                try:
                    return e2e.wait_until(lambda: until(p.stdout()), timeout=3,
                                          what="text after " + keysym)
                except TimeoutError:
                    pass
            self.fail("the program never saw " + keysym)

        with e2e.Display(640, 480) as d:
            p = e2e.Program("rqhost", ("--scene", "--caption", "RQ Text", "--capture", ""),
                            cwd=self.dir, env=d.env, binary=HOST)
            try:
                p.wait_output("ready", timeout=30)
                wid = d.find_window("RQ Text")
                x0, y0, _, _ = d.window_geometry(wid)
                d.focus(wid)
                press(d, p, "Cyrillic_zhe", lambda out: "hex e6\n" in out)
                # the capture drawn with the bitmap font at (10, 175)
                box = (x0 + 8, y0 + 160, x0 + 40, y0 + 185)
                shot = e2e.wait_until(lambda: (lambda s: s if s.count((255, 255, 255), box) else
                                               None)(d.screenshot()), what="typed glyph")
                font = subprocess.run(["fc-match", "-f", "%{file}", "Tahoma"], check=True,
                                      capture_output=True, text=True).stdout
                # 12 points at 96 pixels per inch
                ok, distances = looks_like(screen_glyph(shot, box, white), font, 16, "\u0436",
                                           "\u00e6")
                self.assertTrue(ok, "zhe drawn unlike zhe: %s" % (distances,))
                d.key("eacute")
                press(d, p, "EuroSign", lambda out: "hex e688\n" in out)
                texts = [l for l in p.stdout().splitlines() if l.startswith("text [")]
                self.assertEqual([l.split(" hex ")[1] for l in texts], ["e6", "e688"])

                # the console's own line: ">" then the capture, 8 pixels a glyph
                d.key("grave")
                e2e.wait_until(lambda: d.screenshot().pixel(x0 + 310, y0 + 5)[2] > 30,
                               what="console background")
                press(d, p, "Cyrillic_zhe", lambda out: out.count("hex e6\n") == 2)
                # the panel is 70 pixels high and its input line the last 16 of
                # them; the glyph after ">" fills the left half of its cell
                box = (x0 + 8, y0 + 54, x0 + 16, y0 + 70)
                shot = e2e.wait_until(lambda: (lambda s: s if sum(
                    white(s.pixel(x, y)) for x in range(box[0], box[2])
                    for y in range(box[1], box[3])) > 8 else None)(d.screenshot()),
                    what="console glyph")
                mono = subprocess.run(["fc-match", "-f", "%{file}", "DejaVu Sans Mono"],
                                      check=True, capture_output=True, text=True).stdout
                ok, distances = looks_like(screen_glyph(shot, box, white), mono, 13, "\u0436",
                                           "\u00e6", antialias=True)
                self.assertTrue(ok, "console zhe drawn unlike zhe: %s" % (distances,))
                d.hold("Escape", until=lambda: not p.running())
                self.assertEqual(p.wait(30), 0)
            finally:
                p.kill()

if __name__ == "__main__":
    unittest.main()
