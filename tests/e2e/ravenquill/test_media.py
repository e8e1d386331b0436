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
        self.beep = wav([1000] * 2205)  # 50 ms
        open(self.path("readme.txt"), "wb").write(b"hello media")
        open(self.path("beep.wav"), "wb").write(self.beep)
        self.archive = self.path("data.mpx")
        subprocess.run([PACKER, "-l", self.archive, self.path("readme.txt") + "=readme.txt",
                        self.path("beep.wav") + "=beep.wav"], check=True)
        tone = [int(8000 * math.sin(2 * math.pi * 440 * i / 44100)) for i in range(44100)]
        open(self.path("tone.wav"), "wb").write(wav(tone))
        subprocess.run(["oggenc", "-Q", "-o", self.path("tone.ogg"), self.path("tone.wav")],
                       check=True)
        self.music = self.path("music.wav")
        open(self.music, "wb").write(wav(tone[:8820]))
        self.out = self.path("out") + "/"
        os.mkdir(self.out)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def run_media(self, env=None, wrapper=()):
        """Runs the host's media families; its exit code, the lines it
        printed after start-up, and the log file's lines."""
        with e2e.HttpServer({"/file.bin": (200, {}, BODY)}) as server, \
                e2e.Display(320, 240) as d:
            args = ["--caption", "RQ Media", "--size", "160x120", "--media", self.archive,
                    self.path("tone.ogg"), self.music, server.url + "/file.bin", self.out]
            if wrapper:
                p = e2e.Program("rqhost", [*wrapper[1:], HOST, *args], cwd=self.dir,
                                env=dict(d.env, **(env or {})), binary=wrapper[0])
            else:
                p = e2e.Program("rqhost", args, cwd=self.dir, env=dict(d.env, **(env or {})),
                                binary=HOST)
            try:
                code = p.wait(60)
            finally:
                p.kill()
        out_lines = p.stdout().splitlines()
        media = []
        if "load delta=0" in out_lines:
            first = out_lines.index("load delta=0") + 1
            media = [re.sub(r"^quit frames=\d+$", "quit", l) for l in out_lines[first:]
                     if not l.startswith("frame ")]
        log = []
        if os.path.exists(self.path("Log.txt")):
            log = open(self.path("Log.txt"), "rb").read().decode("latin-1").split("\r\n")
        return code, media, log, p.stderr()

    def assert_in_order(self, log, lines):
        at = 0
        for line in lines:
            self.assertIn(line, log[at:], "missing or out of order: " + line)
            at = log.index(line, at) + 1

    def test_families_inside_the_engine(self):
        code, media, log, err = self.run_media()
        self.assertEqual(code, 0, err)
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
            "vorbisfile mapped 1",
            "quit",
            "returned",
        ])
        self.assertEqual(open(self.out + "readme.txt", "rb").read(), b"hello media")
        self.assertEqual(open(self.out + "beep.wav", "rb").read(), self.beep)
        self.assertEqual(open(self.out + "dl.bin", "rb").read(), BODY)
        self.assert_in_order(log, [
            '- Archive > Extract File(s) Successful: "%s"' % self.archive,
            "- Sound > Initialization Done",
            "- Ogg Vorbis: Libraries Loaded Successfully",
            '- Sound > "beep.wav" Details: [',
            "- File size: %d" % (len(self.beep) - 8),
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
            '- Stream Sound > Play File: "%s"' % self.music,
            "- Inet > Session is Open",
            '- Inet > Download File Successful: "%sdl.bin" (2.93k)' % self.out,
            "- Inet > Session is Closed",
            "-" * 50,
            "- All Sounds Unloaded (1)",
            "- Ravenquill Stopped.",
        ])

    def test_library_does_not_need_vorbisfile(self):
        """The Ogg Vorbis libraries are loaded by name at run time only."""
        library = os.path.join(os.path.dirname(HOST), "..", "..", "..", "ravenquill",
                               "libravenquill.so")
        dynamic = subprocess.run(["readelf", "-d", library], check=True, capture_output=True,
                                 text=True).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
        self.assertIn("libSDL2-2.0.so.0", needed)  # the list was read
        for name in needed:
            self.assertNotRegex(name, r"vorbis|ogg", needed)

    def test_runs_without_vorbisfile(self):
        """With the library's name pointed at a file that does not exist, the
        host runs: Ogg calls do nothing, everything else works."""
        code, media, log, err = self.run_media(
            env={"RAVENQUILL_VORBISFILE": self.path("missing/libvorbisfile.so.3")})
        self.assertEqual(code, 0, err)
        self.assertEqual(media, [
            "list readme.txt;beep.wav",
            "readme hello media",
            "sound 1",
            "beep id 0 channel 0 playing 1",
            "ogg 0",
            "ogg playing 0",
            "session 1",
            "download 1 percent 100",
            "beep finished 1 ogg playing 0",
            "vorbisfile mapped 0",
            "quit",
            "returned",
        ])
        self.assertEqual(open(self.out + "dl.bin", "rb").read(), BODY)
        self.assert_in_order(log, [
            "- Sound > Initialization Done",
            "-- Ogg Vorbis: Libraries (ogg.dll, vorbis.dll, vorbisfile.dll) Not Found!",
            '- Sound > Load Successful: "beep.wav"',
            '- Stream Sound > Play File: "%s"' % self.music,
            "- All Sounds Unloaded (1)",
            "- Ravenquill Stopped.",
        ])
        self.assertFalse([l for l in log if "Ogg Vorbis: Load" in l])

    def test_loopback_alone_is_no_connection(self):
        """In a network namespace whose only interface is loopback (up), no
        session opens."""
        probe = subprocess.run(["unshare", "-rn", "true"], capture_output=True)
        if probe.returncode != 0:
            self.skipTest("no network namespaces here")
        code, media, log, err = self.run_media(
            wrapper=("unshare", "-rn", "sh", "-c", 'ip link set lo up && exec "$0" "$@"'))
        self.assertEqual(code, 0, err)
        self.assertIn("session 0", media)
        self.assertIn("download 0 percent 0", media)
        self.assertIn("-- Inet > Internet Worked?", log)
        self.assertNotIn("- Inet > Session is Open", log)


if __name__ == "__main__":
    unittest.main()
