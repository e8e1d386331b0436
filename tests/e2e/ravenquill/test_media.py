"""The media and data families inside the real engine library: a host binds
libravenquill.so, and from its callbacks reads an archive, plays a sample from
it, streams Ogg music, plays MCI music and downloads from a loopback server.
Checks the host's output, the files written and the log, including the
loop's sound housekeeping and the shutdown's release of the sounds."""
import math
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

import e2e

HOST = os.path.join(e2e.BUILD_ROOT, "tests", "e2e", "ravenquill", "rqhost")
PACKER = os.path.join(e2e.BUILD_ROOT, "tools", "mpxpack", "mpxpack")
BODY = bytes((i * 13) & 0xFF for i in range(3000))


def wav(frames):
    pcm = b"".join(struct.pack("<h", s) for s in frames)
    return (b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, 44100, 88200, 2, 16) + b"data" +
            struct.pack("<I", len(pcm)) + pcm)


class MediaHost(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="rqmedia.")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_families_inside_the_engine(self):
        beep = wav([1000] * 2205)  # 50 ms
        open(self.path("readme.txt"), "wb").write(b"hello media")
        open(self.path("beep.wav"), "wb").write(beep)
        archive = self.path("data.mpx")
        subprocess.run([PACKER, "-l", archive, self.path("readme.txt") + "=readme.txt",
                        self.path("beep.wav") + "=beep.wav"], check=True)
        tone = [int(8000 * math.sin(2 * math.pi * 440 * i / 44100)) for i in range(44100)]
        open(self.path("tone.wav"), "wb").write(wav(tone))
        subprocess.run(["oggenc", "-Q", "-o", self.path("tone.ogg"), self.path("tone.wav")],
                       check=True)
        music = self.path("music.wav")
        open(music, "wb").write(wav(tone[:8820]))
        out = self.path("out") + "/"
        os.mkdir(out)

        with e2e.HttpServer({"/file.bin": (200, {}, BODY)}) as server, \
                e2e.Display(320, 240) as d:
            p = e2e.Program("rqhost", ["--caption", "RQ Media", "--size", "160x120", "--media",
                                       archive, self.path("tone.ogg"), music,
                                       server.url + "/file.bin", out],
                            cwd=self.dir, env=d.env, binary=HOST)
            try:
                code = p.wait(60)
            finally:
                p.kill()
        self.assertEqual(code, 0, p.stderr())
        out_lines = p.stdout().splitlines()
        first = out_lines.index("load delta=0") + 1
        media = [re.sub(r"^quit frames=\d+$", "quit", l) for l in out_lines[first:]
                 if not l.startswith("frame ")]
        self.assertEqual(media, [
            "list readme.txt;beep.wav",
            "readme hello media",
            "sound 1",
            "beep id 0 channel 0 playing 1",
            "ogg 1",
            "ogg playing 1",
            "session 1",
            "download 1 percent 100",
            "beep finished 1 ogg playing 1",
            "quit",
            "returned",
        ])
        self.assertEqual(open(out + "readme.txt", "rb").read(), b"hello media")
        self.assertEqual(open(out + "beep.wav", "rb").read(), beep)
        self.assertEqual(open(out + "dl.bin", "rb").read(), BODY)

        log = open(self.path("Log.txt"), "rb").read().decode("latin-1").split("\r\n")
        expected_in_order = [
            '- Archive > Extract File(s) Successful: "%s"' % archive,
            "- Sound > Initialization Done",
            "- Ogg Vorbis: Libraries Loaded Successfully",
            '- Sound > "beep.wav" Details: [',
            "- File size: %d" % (len(beep) - 8),
            "- Chank1 size: 16",
            "- Format tag: 1",
            "- Channels: 1",
            "- Samples per second: 44100",
            "- Avg bytes per second: 88200",
            "- Block align: 2",
            "- Bits per sample: 16",
            "- Chunk2: data",
            "- Chunk2 length: 4410]",
            '- Sound > Load Successful: "beep.wav"',
            '- Ogg Vorbis: Load Successful - "%s"' % self.path("tone.ogg"),
            '- Stream Sound > Play File: "%s"' % music,
            "- Inet > Session is Open",
            '- Inet > Download File Successful: "%sdl.bin" (2.93k)' % out,
            "- Inet > Session is Closed",
            "-" * 50,
            "- All Sounds Unloaded (1)",
            "- Ravenquill Stopped.",
        ]
        at = 0
        for line in expected_in_order:
            self.assertIn(line, log[at:], "missing or out of order: " + line)
            at = log.index(line, at) + 1


if __name__ == "__main__":
    unittest.main()
