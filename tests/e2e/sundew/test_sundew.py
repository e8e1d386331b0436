"""The map viewer for real: its texts, the map on screen, reloads of changed
files (also broken ones), the F-keys and the command F9 launches."""
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest

import e2e

BINARY = os.path.join(e2e.stage_dir("sundew"), "sundew")
BLACK, RED, GREEN, BLUE = (0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)
YELLOW, MAGENTA, CYAN, WHITE = (255, 255, 0), (255, 0, 255), (0, 255, 255), (255, 255, 255)
# The command line of a map's command that never ends on its own.
SLEEP_FOREVER = b"sleep\x00infinity\x00"

USAGE = (b"Usage: sundew <map.json>  start viewer for specified file\r\n"
         b"       sundew --help      prints this help\r\n"
         b"       sundew --format    prints format of json\r\n"
         b"\r\n"
         b"Key bindings:\r\n"
         b"  F1  - for printing this help (like --help)\r\n"
         b"  F2  - for printing format of json file (like --format)\r\n"
         b"  F4  - show debug lines\r\n"
         b"  F5  - force reload of all files\r\n"
         b"  F6  - print full final json to console\r\n"
         b"  F9  - launch game\r\n"
         b"  ESC - exit from view\r\n"
         b"\n")

FORMAT_LINES = [
    "Mapa file represents as object in json format.",
    "",
    "Mapa fields: ",
    "  includes : [string, string, ...]",
    "    First of all mapa reads all including files and merge it to current",
    "  macros : { macro1 : {...}, macro2 : {...}, ...}",
    "    Macros maps macro name to a json object",
    "    On the second stage macros aplies to all objects.",
    "  objects : [{...}, {...}, {...}, ...]",
    "    Represents list of mapa objects",
    "  edit : { ... }",
    "    Describes edit features. Possible subfields:",
    "      launch : [\"executable\", \"argument1\", \"argument2\", ...]",
    "        which command call when on F9",
    "",
    "Mapa object fields:",
    "  macro : [ \"macro1\", \"macro2\", \"macro3\", ...]",
    "    List of all macros that needed to be applied to this object",
    "    on the second stage.",
    "  sub : [ {...}, {...}, {...}, ...]",
    "    List of subobjects of this object.",
    "  x: integer",
    "  y: integer",
    "    Object coordinates.",
    "  shape: { ... }",
    "    Shape of the object. Now supports:",
    "      shape : { type : \"circle\", radius : integer, color: \"8c0045ff\" }",
    "      shape : { type : \"triangle\", color : \"8c0045ff\",",
    "                x1 : -20, y1 : 0, x2 : 20, y2 : 0, x3 : 0, y3 : -50}",
    "  bounds : [left, right, top, bottom]",
    "    Bounds of object relative to (x,y).",
    "",
    "",
]
FORMAT = ("\r\n".join(FORMAT_LINES) + "\n").encode()


def tga(width, height, color_at):
    """A 32-bit top-down TGA; color_at(x, y) gives (r, g, b)."""
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b = color_at(x, y)
            body += bytes((b, g, r, 255))
    return head + bytes(body)


def write_atomic(path, data):
    """Written beside and renamed, so the viewer never sees it half-written."""
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)
    os.replace(tmp, path)


def children(pid):
    """Pids of the live (not zombie) child processes of pid."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[1]) == pid and fields[0] != "Z":
            found.append(int(entry))
    return found


def end_sleep(pid):
    """Kills the endless command a failed test left running (checked by its
    command line: the number may have gone to another process)."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            if f.read() == SLEEP_FOREVER and alive(pid):
                os.kill(pid, signal.SIGKILL)
    except OSError:
        pass


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


class Viewer:
    """sundew started in a folder of test maps under a private display."""

    def __init__(self, case, display, folder, *args, env=None):
        self.d = display
        self.p = e2e.Program("sundew", args, cwd=folder, env=dict(display.env, **(env or {})),
                             binary=BINARY)
        case.addCleanup(self.close)
        self.wid = display.find_window("^Sun Dew")
        self.x, self.y, self.w, self.h = display.window_geometry(self.wid)
        self.focus()

    def close(self):
        self.p.kill()
        self.p.wait(10)

    def focus(self):
        """Gives the window the focus, checked by F1's text."""
        for _ in range(20):
            seen = self.p.stdout().count("Usage: sundew")
            self.d.focus(self.wid)
            self.d.key("F1")
            try:
                e2e.wait_until(lambda: self.p.stdout().count("Usage: sundew") > seen, 1.5)
                return
            except TimeoutError:
                pass
        raise AssertionError("the viewer never took the keyboard focus")

    def pixel(self, x, y, shot=None):
        return (shot or self.d.screenshot()).pixel(self.x + x, self.y + y)

    def wait_pixel(self, x, y, rgb, timeout=10):
        return self.d.wait_pixel(self.x + x, self.y + y, rgb, timeout)

    def reloads(self):
        return self.p.stdout().count(" G Reload ok\n")

    def wait_reload(self, before, timeout=10):
        e2e.wait_until(lambda: self.reloads() > before, timeout, what="a reload")

    def dump(self):
        """F6: the merged document, one line."""
        before = self.dumps()
        self.d.key("F6")
        e2e.wait_until(lambda: len(self.dumps()) > len(before), 10, what="F6 output")
        return self.dumps()[-1]

    def dumps(self):
        return [line for line in self.p.stdout().split("\n") if line.startswith("{ ")]

    def title(self):
        return self.d.window_name(self.wid)


SHAPES = """{
  includes: ["maps/more.json"],
  macros: { red: { color: "ff0000ff" } },
  objects: [
    { x: 10, y: 10, macro: ["red"], shape: { type: rect, coords: [0, 0, 50, 30] } },
    { x: 200, y: 100, color: "00ff00ff", shape: { type: circle, radius: 30 } },
    { x: 120, y: 150, color: "0000ffff",
      shape: { type: triangle, x1: -20, y1: 0, x2: 20, y2: 0, x3: 0, y3: -40 } },
    { x: 300, y: 50, color: "ffff00ff",
      shape: { type: polygon, coords: [0, 0, 60, 0, 60, 60, 0, 60] } },
    { x: 400, y: 200, texture: "maps/two.tga", sprite: {} },
    { x: 500, y: 300, color: "ffffffff", shape: { type: rect, coords: [0, 0, 40, 40] },
      sub: [ { x: 10, y: 10, color: "ff0000ff", shape: { type: rect, coords: [0, 0, 20, 20] } } ] },
    { x: 520, y: 300, color: "0000ffff", shape: { type: rect, coords: [0, 0, 10, 10] } },
    { x: 100, y: 250, w: 20, h: 20, anim: "still" },
    { x: 650, y: 450, bounds: [600, 400, 700, 500] },
    { x: 700, y: 100, w: 30, h: 30, texture: "maps/late.tga", sprite: {} }
  ],
  animations: { still: { tex: "maps/two.tga", sprite: { w: 2, c: 2 } } }
}"""

MORE = """{ objects: [ { x: 20, y: 500, color: "%s", shape: { type: rect, coords: [0, 0, 30, 30] } } ] }"""


def halves(left, right):
    return tga(64, 32, lambda x, y: left if x < 32 else right)


class MapFolder:
    """A scratch folder with a "maps" folder in it, for a test's map files."""
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="sundew.")
        os.mkdir(os.path.join(self.tmp, "maps"))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.tmp, name)


class Sundew(MapFolder, unittest.TestCase):

    def test_without_a_display(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        for arg, want in (("--help", USAGE), ("--format", FORMAT)):
            r = subprocess.run([BINARY, arg, "ignored.json"], env=env, capture_output=True,
                               timeout=30)
            self.assertEqual(r.returncode, 0, arg)
            self.assertEqual(r.stdout, want, arg)
            self.assertEqual(r.stderr, b"", arg)
        # A map needs a window: without a display that is an error, not a crash.
        write_atomic(self.path("maps/m.json"), "{ objects: [] }")
        r = subprocess.run([BINARY, "maps/m.json"], cwd=self.tmp, env=env, capture_output=True,
                           timeout=30)
        self.assertEqual(r.returncode, 1)
        self.assertTrue(r.stderr.endswith(b"Error: cannot open the window: no display\n"),
                        r.stderr)

    def test_a_map_that_cannot_be_read_ends_the_viewer(self):
        write_atomic(self.path("maps/bad.json"), "{ objects: [ 1.5 ] }")
        with e2e.Display(1024, 768) as d:
            for name, message in (
                    ("maps/bad.json",
                     "Error: cannot load \"maps/bad.json\":\n"
                     "Error: TJsonParser: (9) 1,16: float numbers underconstruction, sorry :(\n"),
                    ("maps/none.json", "Error: cannot load \"maps/none.json\":\n"
                     "Error: File maps/none.json has not opened with mode 0: 2\n")):
                p = e2e.Program("sundew", [name], cwd=self.tmp, env=d.env, binary=BINARY)
                self.assertEqual(p.wait(30), 1)
                self.assertEqual(p.stderr(), message)

    def test_map_on_screen_reloads_and_keys(self):
        write_atomic(self.path("maps/map.json"), SHAPES)
        write_atomic(self.path("maps/more.json"), MORE % "ff00ffff")
        write_atomic(self.path("maps/two.tga"), halves(MAGENTA, CYAN))
        with e2e.Display(1024, 768) as d:
            v = Viewer(self, d, self.tmp, "maps/map.json")
            self.assertEqual(v.title(), "Sun Dew")
            self.assertEqual((v.w, v.h), (800, 600))
            shot = v.wait_pixel(30, 520, MAGENTA)
            expected = [
                # Shapes in their objects' colours at their objects' places.
                (12, 12, RED), (58, 38, RED), (62, 42, BLACK),
                (200, 100, GREEN), (226, 100, GREEN), (234, 100, BLACK),
                (120, 140, BLUE), (120, 108, BLACK),
                (305, 100, YELLOW), (355, 55, YELLOW),  # both triangles of the fan
                # The sprite: the whole texture, its top-left corner at the object.
                (405, 205, MAGENTA), (460, 225, CYAN), (470, 205, BLACK),
                # Sub-objects after their parent, later objects over earlier ones.
                (502, 302, WHITE), (515, 325, RED), (525, 305, BLUE),
                # An animation without durations rests on frame 0, drawn at twice
                # its object's offset.
                (200, 500, MAGENTA), (100, 250, BLACK),
                # The missing texture draws nothing (and is named once).
                (710, 110, BLACK),
            ]
            for x, y, rgb in expected:
                self.assertEqual(v.pixel(x, y, shot), rgb, (x, y))
            self.assertEqual(v.p.stdout().count("Missing texture file maps/late.tga\n"), 1)
            # Debug lines only while F4 is held.
            self.assertEqual(v.pixel(650, 450, shot), BLACK)
            d.key_down("F4")
            try:
                shot = e2e.wait_until(
                    lambda: (lambda s: s if v.pixel(650, 450, s) != BLACK else None)(
                        d.screenshot()), 10, what="debug marks")
                r, g, b = v.pixel(650, 450, shot)
                self.assertTrue(r == 0 and b == 0 and g > 40, (r, g, b))
                edge = [v.pixel(x, 450, shot) for x in (599, 600)]
                self.assertTrue(any(p[0] == 0 and p[2] == 0 and p[1] > 60 for p in edge), edge)
            finally:
                d.key_up("F4")
            e2e.wait_until(lambda: v.pixel(650, 450) == BLACK, 10, what="marks gone")

            # F6: the merged document (the include's object after the own ones).
            line = v.dump()
            self.assertTrue(line.startswith('{ "includes" : [ "maps/more.json" ], "macros" : '
                                            '{ "red" : { "color" : "ff0000ff" } }, "objects" : '
                                            '[ { "x" : 10, "y" : 10, "macro" : [ "red" ], '
                                            '"shape" : { "type" : "rect", "coords" : '
                                            '[ 0, 0, 50, 30 ] }, "color" : "ff0000ff" }, '), line)
            self.assertIn('{ "x" : 20, "y" : 500, "color" : "ff00ffff", "shape"', line)
            self.assertTrue(line.endswith('"animations" : { "still" : { "tex" : "maps/two.tga", '
                                          '"sprite" : { "w" : 2, "c" : 2 } } } }'), line)

            # An edited include shows in the next F6 and on screen without F5.
            before = v.reloads()
            write_atomic(self.path("maps/more.json"), MORE % "00ffffff")
            v.wait_reload(before)
            self.assertIn('"color" : "00ffffff"', v.dump())
            v.wait_pixel(30, 520, CYAN)
            # A changed texture too; a texture file that appears is shown.
            write_atomic(self.path("maps/two.tga"), halves(YELLOW, GREEN))
            v.wait_pixel(405, 205, YELLOW)
            write_atomic(self.path("maps/late.tga"), halves(RED, RED))
            v.wait_pixel(710, 110, RED)

            # A file left broken: each broken state is reported once it has
            # settled, after the line naming the file, and the last good map
            # stays; the fixed file shows.
            errors = ["Error: cannot load \"maps/more.json\":\n"
                      "Error: TJsonParser: (1) 1,1: json object must be started with {\n",
                      "Error: cannot load \"maps/more.json\":\n"
                      "Error: TJsonParser: (4) 1,23: unexpected end of object\n"]
            for text, count in (("", 2), ("{ objects: [ { x: 20, ", 4)):
                write_atomic(self.path("maps/more.json"), text)
                e2e.wait_until(lambda: v.p.stderr().count("Error: ") == count, 10,
                               what="error %d" % count)
            time.sleep(0.3)
            self.assertEqual(v.p.stderr(), "".join(errors))
            self.assertEqual(v.pixel(30, 520), CYAN)
            write_atomic(self.path("maps/more.json"), MORE % "ffffffff")
            v.wait_pixel(30, 520, WHITE)
            # F5 reloads although nothing changed.
            before = v.reloads()
            d.key("F5")
            v.wait_reload(before)
            # F2 prints the format text.
            d.key("F2")
            v.p.wait_output(FORMAT.decode())

            d.key("Escape")
            self.assertEqual(v.p.wait(30), 0)

    def test_f9_launches_the_maps_command(self):
        # A command that never ends on its own: the second F9 always finds it running.
        write_atomic(self.path("maps/sleep.json"), '{ edit: { launch: ["sleep", "infinity"] } }')
        write_atomic(self.path("maps/touch.json"),
                     '{ edit: { launch: ["touch", "$mapaname.launched"] } }')
        write_atomic(self.path("maps/plain.json"), "{ objects: [] }")
        write_atomic(self.path("maps/nosuch.json"),
                     '{ edit: { launch: ["no-such-program-here", "a b", 5] } }')
        with e2e.Display(1024, 768) as d:
            v = Viewer(self, d, self.tmp, "maps/sleep.json")
            pid = v.p.proc.pid
            d.key("F9")
            e2e.wait_until(lambda: v.title() == "Sun Dew (running)", 10, what="(running)")
            kids = e2e.wait_until(lambda: children(pid), 10, what="the command")
            self.addCleanup(end_sleep, kids[0])
            with open("/proc/%d/cmdline" % kids[0], "rb") as f:
                self.assertEqual(f.read(), SLEEP_FOREVER)
            d.key("F9")
            v.p.wait_output("! Warning: previous launch is still running!\n"
                            "! Trying to kill it, press F9 another time to run\n")
            e2e.wait_until(lambda: not alive(kids[0]), 10, what="the command ended")
            e2e.wait_until(lambda: v.title() == "Sun Dew", 10, what="title back")
            self.assertEqual(children(pid), [])
            # Again: it starts anew; Escape ends the viewer and the command.
            d.key("F9")
            kids = e2e.wait_until(lambda: children(pid), 10, what="the command again")
            self.addCleanup(end_sleep, kids[0])
            d.key("Escape")
            self.assertEqual(v.p.wait(30), 0)
            self.assertFalse(alive(kids[0]))

            v = Viewer(self, d, self.tmp, "maps/touch.json")
            d.key("F9")
            e2e.wait_until(lambda: os.path.exists(self.path("maps/touch.json.launched")), 10,
                           what="the touched file")
            d.key("Escape")
            self.assertEqual(v.p.wait(30), 0)

            v = Viewer(self, d, self.tmp, "maps/plain.json")
            d.key("F9")
            v.p.wait_output("Error: no edit.launch argument in the mapa file\n")
            v.p.wait_output("Error: no edit.launch argument in the mapa file\n")
            d.key("Escape")
            self.assertEqual(v.p.wait(30), 0)

            v = Viewer(self, d, self.tmp, "maps/nosuch.json")
            d.key("F9")
            v.p.wait_output('Failed: no-such-program-here "a b" ""\n')
            self.assertEqual(v.title(), "Sun Dew")
            d.key("Escape")
            self.assertEqual(v.p.wait(30), 0)

    def test_without_a_name_the_file_dialog_asks(self):
        write_atomic(self.path("maps/chosen.json"),
                     '{ objects: [ { x: 100, y: 100, color: "ff0000ff", '
                     'shape: { type: rect, coords: [0, 0, 20, 20] } } ] }')
        bin_dir = self.path("bin")
        os.mkdir(bin_dir)
        # A stand-in dialog that records its arguments and answers with a file.
        fake = os.path.join(bin_dir, "zenity")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > %s\necho %s\n"
                    % (self.path("dialog.args"), self.path("maps/chosen.json")))
        os.chmod(fake, 0o755)
        with e2e.Display(1024, 768) as d:
            v = Viewer(self, d, self.tmp, env={"PATH": bin_dir + ":" + os.environ["PATH"]})
            v.wait_pixel(110, 110, RED)
            with open(self.path("dialog.args")) as f:
                args = f.read().split("\n")
            self.assertIn("--file-selection", args)
            self.assertIn("--file-filter=Файлы *.json | *.json", args)
            d.key("Escape")
            self.assertEqual(v.p.wait(30), 0)

            # No dialog program: as if cancelled, an empty map.
            v = Viewer(self, d, self.tmp, env={"PATH": "/nonexistent"})
            self.assertEqual(v.dump(), "{  }")
            d.key("F9")
            v.p.wait_output("Error: no edit.launch argument in the mapa file\n")
            d.key("Escape")
            self.assertEqual(v.p.wait(30), 0)


if __name__ == "__main__":
    unittest.main()
