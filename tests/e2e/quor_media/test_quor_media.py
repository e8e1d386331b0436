"""The media demo under Xvfb: the sprite sheet and a line of bitmap text appear
upright at the expected pixels, the door sound loads on OpenAL's null backend,
and without OpenAL the program still runs."""
import os
import struct
import unittest

import e2e

PROGRAM = "quor_media_demo"
RED, GREEN, BLUE, WHITE, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)


def read_bit(path):
    """The .bit picture as rows of packed colours, decoded independently of the engine."""
    with open(path, "rb") as f:
        d = f.read()
    w, h, flags = struct.unpack_from("<III", d, 0)
    o = 12
    fg, bg = 0xFFFFFFFF, 0
    if flags & 4:
        fg, bg = struct.unpack_from("<II", d, o)
        o += 8
    px = [bg] * (w * h)
    if flags & 2:
        i = 0
        while i < w * h:
            b = d[o]
            o += 1
            for n, c in ((b & 15, bg), (b >> 4, fg)):
                for _ in range(n):
                    if i < w * h:
                        px[i] = c
                        i += 1
    else:
        for i in range(w * h):
            px[i] = fg if d[o + i // 8] >> (i % 8) & 1 else bg
        o += w * h // 8
    if flags & 4:
        count = d[o]
        o += 1
        for _ in range(count):
            c, x, y = struct.unpack_from("<IBB", d, o)
            o += 6
            old = px[y * w + x]
            if old == c:
                continue
            work = [(x, y)]
            while work:
                a, b = work.pop()
                if 0 <= a < w and 0 <= b < h and px[b * w + a] == old:
                    px[b * w + a] = c
                    work += [(a + 1, b), (a - 1, b), (a, b + 1), (a, b - 1)]
    return w, px


def on_black(color):
    """What a packed texel looks like drawn in white with alpha blending on black."""
    r, g, b, a = color & 255, color >> 8 & 255, color >> 16 & 255, color >> 24
    return tuple(round(v * a / 255) for v in (r, g, b))


class MediaDemo(unittest.TestCase):
    def start(self, d, env):
        p = d.start(PROGRAM, env=env)
        self.addCleanup(p.kill)
        wid = d.find_window("^Quor media demo$")
        x, y, w, h = d.window_geometry(wid)
        self.assertEqual((w, h), (320, 240))
        p.wait_output("text ends at 91,150", timeout=20)
        return p, wid, x, y

    def check_sprites(self, d, ox, oy):
        # Wait for a frame, then check each quadrant of the three test cards.
        shot = d.wait_pixel(ox + 44, oy + 44, RED, timeout=20)
        expected = {
            (44, 44): RED, (76, 44): GREEN, (44, 76): BLUE, (76, 76): WHITE,      # DrawTex
            (144, 44): GREEN, (176, 44): RED, (144, 76): WHITE, (176, 76): BLUE,  # flipX
            (244, 44): BLUE, (276, 44): RED, (244, 76): WHITE, (276, 76): GREEN,  # quarter turn
            (20, 20): BLACK, (110, 60): BLACK,
        }
        for (x, y), rgb in expected.items():
            self.assertEqual(shot.pixel(ox + x, oy + y), rgb, "pixel %d,%d" % (x, y))
        return shot

    def check_text(self, shot, ox, oy):
        w, font = read_bit(os.path.join(e2e.stage_dir(PROGRAM), "data", "font", "c256.bit"))
        # Glyphs are 16 x 16 cells centred on the cursor: "A", "B", 127 from
        # (40, 150) every 17 pixels, glyph 1 at (200, 150).
        for code, cx in ((65, 40), (66, 57), (127, 74), (1, 200)):
            for y in range(16):
                for x in range(16):
                    texel = font[((code // 16) * 16 + y) * w + (code % 16) * 16 + x]
                    got = shot.pixel(ox + cx - 8 + x, oy + 150 - 8 + y)
                    self.assertEqual(got, on_black(texel),
                                     "glyph %d at cell pixel %d,%d" % (code, x, y))
        # The glyphs are not empty, and glyph 1 has its red inside.
        self.assertGreater(shot.count(WHITE, (ox + 32, oy + 142, 16, 16)), 20)
        self.assertEqual(shot.pixel(ox + 200, oy + 150), RED)
        self.assertEqual(shot.pixel(ox + 74, oy + 150), WHITE)

    def test_texture_text_and_sound(self):
        with e2e.Display(640, 480) as d:
            p, _, ox, oy = self.start(d, {"ALSOFT_DRIVERS": "null"})
            shot = self.check_sprites(d, ox, oy)
            self.check_text(shot, ox, oy)
            out = p.stdout()
            lines = [l.split(" ", 1)[1] for l in out.splitlines() if l[:10].isdigit()]
            upload = ["G UploadTex data start", "G UPLOADING TEXTURE", "G UploadTex data done"]
            # sprite, font, then the WAV that no image format reads
            self.assertEqual(lines[:8], upload + upload + upload[:1] + upload[2:])
            self.assertIn("G sprite 512x512", lines)
            self.assertIn("G font cell 16x16", lines)
            self.assertIn("G bogus id 0", lines)
            self.assertIn("\nFileName: data/sound/door.wav\n", out)
            self.assertIn("G door playing 1", lines)

    def test_sound_system_errors_stay_quiet(self):
        # ALSA on a machine without a sound card (as here) prints a screenful;
        # with a card it opens quietly. Either way nothing reaches stderr.
        with e2e.Display(640, 480) as d:
            p, _, _, _ = self.start(d, {"ALSOFT_DRIVERS": "alsa"})
            p.wait_output("door playing", timeout=20)
            p.kill()
            err = p.stderr()
            self.assertNotIn("ALSA lib", err)
            self.assertNotIn("AL lib", err)

    def test_runs_without_openal(self):
        env = {"ALSOFT_DRIVERS": "null", "QUOR_OPENAL_LIBRARY": "/nonexistent/libopenal.so.1"}
        with e2e.Display(640, 480) as d:
            p, _, ox, oy = self.start(d, env)
            self.check_sprites(d, ox, oy)
            out = p.stdout()
            self.assertNotIn("FileName:", out)
            self.assertIn("G door playing 0", out)


if __name__ == "__main__":
    unittest.main()
