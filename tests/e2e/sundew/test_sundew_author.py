"""The map viewer as a map author meets it: saves made in place while it runs,
a file left broken, includes that are not files, the command of F9 with what it
starts, and the shipped example's command."""
import os
import re
import signal
import subprocess
import time
import unittest

import e2e
from test_sundew import BINARY, MapFolder, Viewer, alive, write_atomic

RED, GREEN, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)
COLORS = {RED: "ff0000ff", GREEN: "00ff00ff", BLUE: "0000ffff"}

MAIN = '{ includes: ["maps/inc.json"], objects: [] }'
INC = '{ objects: [ { x: 100, y: 100, color: "%s", shape: { type: rect, coords: [0, 0, 80, 60] } } ] }'

# A log line of each frame: the engine's time (advanced in 30 ms update steps)
# at which the frame was drawn.
FRAME = re.compile(r"^(\d{10}) G Reloading$", re.M)


def frame_times(text):
    return [int(t) for t in FRAME.findall(text)]


def gone(pid):
    """No such process, or only a zombie left for its new parent to reap."""
    return not alive(pid)


# The viewer reports a broken map once its files have stayed unchanged this
# long (TMapa::SETTLE_MS): a save whose file stood half-written that long may
# rightly be reported.
SETTLE = 0.2


# Save methods, each given the file and its new bytes. Each returns how long
# the file may have stood half-written, in seconds.
def save_cp(path, data):
    src = path + ".src"
    with open(src, "wb") as f:
        f.write(data)
    start = time.monotonic()
    subprocess.run(["cp", src, path], check=True)  # truncates, then writes
    took = time.monotonic() - start
    os.remove(src)
    return took


def save_in_two_parts(path, data):
    start = time.monotonic()
    with open(path, "wb") as f:  # truncated here
        half = len(data) // 2
        f.write(data[:half])
        f.flush()
        time.sleep(0.05)  # part of the save: an editor writing slowly
        f.write(data[half:])
    return time.monotonic() - start


def save_by_rename(path, data):
    write_atomic(path, data)
    return 0


class SundewAuthor(MapFolder, unittest.TestCase):
    def wait_log_time(self, v, ms):
        """Waits until the viewer has drawn frames ms past its latest one so far:
        proof that that much of its own time went by."""
        start = frame_times(v.p.stdout())[-1]
        e2e.wait_until(lambda: frame_times(v.p.stdout())[-1] >= start + ms, 20,
                       what="%d ms of frames" % ms)

    def test_saves_in_place_print_no_error_and_a_file_left_broken_prints_once(self):
        write_atomic(self.path("maps/main.json"), MAIN)
        write_atomic(self.path("maps/inc.json"), INC % COLORS[BLUE])
        with e2e.Display(1024, 768) as d:
            v = Viewer(self, d, self.tmp, "maps/main.json")
            v.wait_pixel(120, 120, BLUE)
            seen = 0  # what the viewer printed before the saves checked next

            def printed():
                return v.p.stderr()[seen:]
            for method in (save_cp, save_in_two_parts, save_by_rename):
                saves = [RED, GREEN, BLUE, RED, GREEN, BLUE]
                while saves:
                    rgb = saves.pop(0)
                    half_written = method(self.path("maps/inc.json"), (INC % COLORS[rgb]).encode())
                    v.wait_pixel(120, 120, rgb)
                    if half_written >= SETTLE:
                        # Held up mid-save (a busy machine): the viewer may
                        # rightly have reported the half-written file. That
                        # save does not count; it is made again.
                        self.wait_log_time(v, 1000)
                        seen = len(v.p.stderr())
                        saves.append(rgb)
                # Well past the settle time of the viewer's reports.
                self.wait_log_time(v, 1000)
                self.assertEqual(printed(), "", method.__name__)

            # Left broken: reported once, naming the file; the reader shows the
            # end of a file that ends early as a NUL byte, printed escaped. The
            # last good map stays.
            write_atomic(self.path("maps/inc.json"), "{ objects: [ ] ")
            report = ('Error: cannot load "maps/inc.json":\n'
                      'Error: TJsonParser: (3) 1,16: unknown char "\\x00", '
                      'expected ":", "}", ","\n')
            e2e.wait_until(lambda: printed() == report, 10, what="the report")
            self.wait_log_time(v, 1000)
            self.assertEqual(printed(), report)
            self.assertEqual(v.pixel(120, 120), BLUE)
            save_by_rename(self.path("maps/inc.json"), (INC % COLORS[GREEN]).encode())
            v.wait_pixel(120, 120, GREEN)
            self.assertEqual(printed(), report)
            d.key("Escape")
            self.assertEqual(v.p.wait(30), 0)

    def test_an_include_that_is_not_a_file_is_refused_at_start(self):
        os.mkfifo(self.path("maps/pipe"))
        with e2e.Display(1024, 768) as d:
            for name in ("/dev/zero", "maps/pipe"):
                write_atomic(self.path("maps/main.json"), '{ includes: ["%s"] }' % name)
                p = e2e.Program("sundew", ["maps/main.json"], cwd=self.tmp, env=d.env,
                                binary=BINARY)
                self.assertEqual(p.wait(30), 1)
                self.assertEqual(p.stderr(), 'Error: cannot load "%s":\n'
                                             'Error: File %s is not a regular file\n' % (name, name))

    def launch_map(self):
        # A command that ignores SIGTERM and starts a child that does too; neither
        # ends on its own, so the F9 that stops them always finds them running.
        write_atomic(self.path("maps/cmd.json"),
                     '{ edit: { launch: ["sh", "-c", "trap \'\' TERM; sleep infinity & '
                     'echo $! > maps/child.tmp; mv maps/child.tmp maps/child.pid; wait"] } }')

    def start_command(self, v):
        """F9; the pids of the command and its child."""
        pid_file = self.path("maps/child.pid")
        if os.path.exists(pid_file):
            os.remove(pid_file)
        v.d.key("F9")
        e2e.wait_until(lambda: os.path.exists(pid_file), 10, what="the command's child")
        with open(pid_file) as f:
            child = int(f.read())
        command = os.getpgid(child)
        self.addCleanup(lambda: [os.kill(p, signal.SIGKILL) for p in (command, child)
                                 if not gone(p)])
        self.assertNotEqual(command, os.getpgid(v.p.proc.pid))
        return command, child

    def test_f9_stops_the_command_and_its_child_without_a_frame_gap(self):
        self.launch_map()
        with e2e.Display(1024, 768) as d:
            v = Viewer(self, d, self.tmp, "maps/cmd.json")
            command, child = self.start_command(v)
            e2e.wait_until(lambda: v.title() == "Sun Dew (running)", 10, what="(running)")
            self.wait_log_time(v, 100)
            before = len(v.p.stdout())
            d.key("F9")
            v.p.wait_output("! Warning: previous launch is still running!\n"
                            "! Trying to kill it, press F9 another time to run\n")
            # SIGTERM is ignored: both are killed after the grace time, while
            # the frames go on.
            e2e.wait_until(lambda: gone(command) and gone(child), 10, what="both ended")
            self.wait_log_time(v, 100)
            times = frame_times(v.p.stdout()[before:])
            gaps = [b - a for a, b in zip(times, times[1:])]
            self.assertGreater(len(gaps), 10)
            # A stop that waited for the command would hold one frame for the
            # whole grace time before SIGKILL (500 ms; a second before): frames
            # going on leave far shorter gaps, even on a busy machine.
            self.assertLess(max(gaps), 500, gaps)
            e2e.wait_until(lambda: v.title() == "Sun Dew", 10, what="title back")

            # Started anew; Escape ends the viewer, the command and its child.
            command, child = self.start_command(v)
            d.key("Escape")
            self.assertEqual(v.p.wait(30), 0)
            self.assertTrue(gone(command) and gone(child), (command, child))

    def test_a_viewer_ended_by_a_signal_ends_the_command(self):
        self.launch_map()
        with e2e.Display(1024, 768) as d:
            for sig in (signal.SIGTERM, signal.SIGINT):
                v = Viewer(self, d, self.tmp, "maps/cmd.json")
                command, child = self.start_command(v)
                v.p.proc.send_signal(sig)
                self.assertEqual(v.p.wait(30), -sig)
                e2e.wait_until(lambda: gone(command) and gone(child), 10, what="both ended")

    def test_the_example_maps_command_runs_on_a_fresh_machine(self):
        stage = e2e.copy_stage("sundew", self.tmp)
        launched = os.path.join(stage, "maps/example.json.launched")
        with e2e.Display(1024, 768) as d:
            v = Viewer(self, d, stage, "maps/example.json")
            d.key("F9")
            e2e.wait_until(lambda: os.path.exists(launched), 10, what="the touched file")
            d.key("Escape")
            self.assertEqual(v.p.wait(30), 0)
            self.assertNotIn("Failed:", v.p.stdout())


if __name__ == "__main__":
    unittest.main()
