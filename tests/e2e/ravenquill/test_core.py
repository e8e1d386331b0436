"""The engine library run for real by the test host: callback order, the log
file, the window and its pixels, input through the X server, screenshots, and
a start without a display."""
import glob
import os
import re
import shutil
import sys
import subprocess
import tempfile
import unittest

import e2e

HOST = os.path.join(e2e.BUILD_ROOT, "tests", "e2e", "ravenquill", "rqhost")
DASHES = "-" * 50
RED, BLUE = (255, 0, 0), (0, 0, 255)


def read_log(folder, name="Log.txt"):
    with open(os.path.join(folder, name), "rb") as f:
        data = f.read()
    return data


def log_lines(data):
    """Lines of a log whose every line ends with CR LF."""
    text = data.decode("latin-1")
    assert text.endswith("\r\n"), repr(text[-20:])
    assert "\n" not in text.replace("\r\n", ""), "a line end without CR"
    return text[:-2].split("\r\n")


def decode_jpeg(path):
    """(width, height, rgb bytes) of a JPEG, via ImageMagick."""
    out = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    return int(size[0]), int(size[1]), out


class HostRun(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="rqcore.")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def start_host(self, *args, env):
        return e2e.Program("rqhost", args, cwd=self.dir, env=env, binary=HOST)

    def run_host(self, *args, env=None, timeout=60):
        p = self.start_host(*args, env=env if env is not None else dict(os.environ))
        try:
            code = p.wait(timeout)
        finally:
            p.kill()
        if code != 0:
            sys.stderr.write("rqhost %s exited with %s:\n%s\n" % (" ".join(args), code, p.stderr()))
        return code, p.stdout().splitlines(), p

    # -- start-up, loop and shutdown -------------------------------------

    def test_callbacks_in_order_and_log_from_start_to_stop(self):
        with e2e.Display(640, 480) as d:
            # The C locale's date and time forms
            code, out, _ = self.run_host("--stop-frame", "3", env=dict(d.env, LC_ALL="C"))
        self.assertEqual(code, 0)
        self.assertEqual(out, [
            "version Ravenquill v1.0.1 timer 60",
            "init handle=yes cpu0=1",
            "load delta=0",
            "frame 1 delta-ok=1", "frame 2 delta-ok=1", "frame 3 delta-ok=1",
            "stop at 3",
            "quit frames=3",
            "returned",
        ])
        lines = log_lines(read_log(self.dir))
        self.assertRegex(lines[0], r"^- Ravenquill Start: \[v1\.0\.1\] \[Date: \d\d/\d\d/\d\d\] "
                                   r"\[Time: \d\d:\d\d:\d\d\]$")
        self.assertEqual(lines[1:4], ["- Application: RQ Host", "- Create Window: Done",
                                      "- Display Mode: 320x240:32 bpp"])
        self.assertEqual(lines[4:9], ["  > Frequency: default", "  > AntiAliasing: Off",
                                      "  > FullScreen: Off", "  > VSync: Off", ""])
        self.assertEqual(lines[9], "[SYSTEM]" + "-" * 41)
        self.assertEqual(lines[10], "- OS: -")
        for heading in ("[HARDWARE]" + "-" * 39, "[OPENGL]" + "-" * 41, "- Memory:"):
            self.assertIn(heading, lines)
        self.assertTrue(any(l.startswith("- Processor: ") for l in lines))
        # The adapter is named by the GL renderer's description.
        renderer = [l[len("- Renderer: "):] for l in lines if l.startswith("- Renderer: ")]
        self.assertEqual(len(renderer), 1)
        self.assertTrue(renderer[0])
        self.assertIn("- Video Adapter: " + renderer[0], lines)
        self.assertTrue(any(re.match(r"^- Max Texture Size: \d+$", l) for l in lines))
        # InitProc, the separator, the start time; then the frames, the
        # shutdown separator and the stop line
        self.assertRegex(lines[-5], r"^- Max Anisotropy: \d+$")
        self.assertEqual(lines[-4], DASHES)
        self.assertRegex(lines[-3], r"^- Time For Initialization: \d+ sec - \d+ ms$")
        self.assertEqual(lines[-2], DASHES)
        self.assertEqual(lines[-1], "- Ravenquill Stopped.")

    def test_no_display_fails_cleanly_and_still_quits(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        code, out, _ = self.run_host("--stop-frame", "3", env=env)
        self.assertEqual(code, 0)
        self.assertEqual(out, ["version Ravenquill v1.0.1 timer 60", "quit frames=0", "returned"])
        lines = log_lines(read_log(self.dir))
        self.assertEqual(lines[1:], ["- Application: RQ Host", "-- Create Window: Fail",
                                     DASHES, "- Ravenquill Stopped."])

    def test_gl_that_cannot_be_loaded_is_a_fatal_pixel_format_error(self):
        # The window itself can be made, its GL pixel format cannot.
        with e2e.Display(640, 480) as d:
            env = dict(d.env, SDL_OPENGL_LIBRARY=os.path.join(self.dir, "missing", "libGL.so.1"))
            code, out, _ = self.run_host("--stop-frame", "3", env=env)
        self.assertEqual(code, 0)
        self.assertEqual(out, ["version Ravenquill v1.0.1 timer 60", "quit frames=0", "returned"])
        lines = log_lines(read_log(self.dir))
        self.assertEqual(lines[1:], ["- Application: RQ Host", "- Create Window: Done",
                                     '-- Fatal Error: "ChoosePixelFormat"', DASHES,
                                     "- Ravenquill Stopped."])

    def test_stop_from_load_finishes_start_up_without_frames(self):
        with e2e.Display(640, 480) as d:
            code, out, _ = self.run_host("--stop-in", "load", "--caption", "", env=d.env)
        self.assertEqual(code, 0)
        self.assertEqual(out[1:], ["init handle=yes cpu0=1", "load delta=0", "quit frames=0",
                                   "returned"])
        lines = log_lines(read_log(self.dir))
        self.assertEqual(lines[1], "- Application: Ravenquill")
        self.assertRegex(lines[-3], r"^- Time For Initialization: ")

    def test_load_exception_is_logged_and_the_loop_runs(self):
        with e2e.Display(640, 480) as d:
            code, out, _ = self.run_host("--throw-load", "--stop-frame", "3", env=d.env)
        self.assertEqual(code, 0)
        self.assertIn("stop at 3", out)
        lines = log_lines(read_log(self.dir))
        i = lines.index("-- Error in the Initialization Block!")
        self.assertEqual(lines[i + 1], "-- Message: the level file is missing")
        self.assertRegex(lines[i + 2], r"^- Time For Initialization: ")

    def test_a_throwing_frame_still_shuts_down_and_returns(self):
        with e2e.Display(640, 480) as d:
            code, out, _ = self.run_host("--throw-frame", "2", env=d.env)
        self.assertEqual(code, 0)
        self.assertEqual(out[-2:], ["quit frames=2", "returned"])
        lines = log_lines(read_log(self.dir))
        self.assertEqual(lines[-4:], ["-- Error in a Host Callback!", "-- Message: frame failed",
                                      DASHES, "- Ravenquill Stopped."])

    def test_a_throwing_quit_still_releases_everything(self):
        with e2e.Display(640, 480) as d:
            code, out, _ = self.run_host("--throw-quit", "--stop-frame", "2", env=d.env)
        self.assertEqual(code, 0)
        self.assertEqual(out[-2:], ["quit frames=2", "returned"])
        lines = log_lines(read_log(self.dir))
        self.assertEqual(lines[-4:], [DASHES, "-- Error in a Host Callback!",
                                      "-- Message: quit failed", "- Ravenquill Stopped."])

    def test_multisample_probe_and_log_name(self):
        # 8 samples may not exist: the probe settles on what the driver has
        # (or 0), and the start goes on either way.
        with e2e.Display(640, 480) as d:
            code, out, _ = self.run_host("--aa", "8", "--vsync", "--stop-frame", "2",
                                         "--log", " Other Log.txt", env=d.env)
        self.assertEqual(code, 0)
        self.assertIn("stop at 2", out)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "Log.txt")))
        lines = log_lines(read_log(self.dir, " Other Log.txt"))
        aa = [l for l in lines if l.startswith("  > AntiAliasing: ")]
        self.assertEqual(len(aa), 1)
        m = re.match(r"^  > AntiAliasing: (Off|([1-8])x)$", aa[0])
        self.assertTrue(m, aa[0])
        self.assertRegex(lines[lines.index(aa[0]) + 2], r"^  > VSync: (On|Off)$")
        self.assertEqual(lines[-1], "- Ravenquill Stopped.")

    def test_logging_off_leaves_the_log_alone(self):
        with open(os.path.join(self.dir, "Log.txt"), "wb") as f:
            f.write(b"old\r\n")
        with e2e.Display(640, 480) as d:
            code, _, _ = self.run_host("--nolog", "--stop-frame", "2", "--log", "Other.txt",
                                       env=d.env)
        self.assertEqual(code, 0)
        self.assertEqual(read_log(self.dir), b"old\r\n")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "Other.txt")))

    # -- the window, input and screenshots ---------------------------------

    def test_window_input_and_screenshot(self):
        with e2e.Display(640, 480) as d:
            p = self.start_host("--caption", "Roof Test", "--capture", "abc", env=d.env)
            try:
                wid = d.find_window("^Roof Test$")
                # centred on the 640 x 480 screen, client area 320 x 240
                self.assertEqual(d.window_geometry(wid), (160, 120, 320, 240))
                shot = d.wait_pixel(160 + 160, 120 + 60, RED)
                self.assertEqual(shot.pixel(160 + 160, 120 + 180), BLUE)
                self.assertEqual(shot.count(RED, (160, 120, 320, 240)), 320 * 120)
                d.focus(wid)
                p.wait_output("text [abc] caret 3")

                # caret editing through real key presses
                d.key("Left", "Left", "X")
                p.wait_output("text [aXbc] caret 2")
                p.wait_output("keyup 37")  # VK_LEFT
                d.key("BackSpace", "Delete")
                p.wait_output("text [ac] caret 1")

                # mouse buttons, a double click and the wheel
                d.click(200, 200, 3)
                p.wait_output("buttonup 2 at 40,80")  # client coordinates
                d.key("m")
                p.wait_output("keyup 77")
                e2e.wait_until(lambda: d.run("xdotool", "getmouselocation").startswith(
                    "x:170 y:140 "), what="cursor moved into the window")
                d.run("xdotool", "mousemove", "200", "200", "click", "--repeat", "2",
                      "--delay", "50", "1")
                p.wait_output("dblclick 1")
                d.click(200, 200, 4)
                p.wait_output("wheel 1")
                d.click(200, 200, 5)
                p.wait_output("wheel -1")

                # Print Screen writes one upright JPEG named after the caption
                d.key("Print")
                p.wait_output("keyup 44")
                shots = e2e.wait_until(
                    lambda: glob.glob(os.path.join(self.dir, "Roof Test *.jpg")),
                    what="screenshot")
                self.assertEqual(len(shots), 1)
                name = os.path.basename(shots[0])
                self.assertRegex(name, r"^Roof Test \d{1,2}-\d{1,2}-\d{4}-\d{1,2}-\d{1,2}-\d{1,2}\.jpg$")
                self.assertNotRegex(name, r" 0\d|-0\d")  # no leading zeros
                w, h, rgb = decode_jpeg(shots[0])
                self.assertEqual((w, h), (320, 240))

                def px(x, y):
                    i = (y * w + x) * 3
                    return tuple(rgb[i:i + 3])
                top, bottom = px(160, 40), px(160, 200)
                self.assertTrue(top[0] > 200 and top[2] < 60, top)
                self.assertTrue(bottom[2] > 200 and bottom[0] < 60, bottom)

                d.hold("Escape", until=lambda: not p.running())  # polled once a frame
                self.assertEqual(p.wait(20), 0)
            finally:
                p.kill()
        self.assertIn("returned", p.stdout())
        lines = log_lines(read_log(self.dir))
        saved = [l for l in lines if l.startswith("- ScreenShot Saved [")]
        self.assertEqual(len(saved), 1)
        self.assertRegex(saved[0], r"^- ScreenShot Saved \[\d{1,2}:\d\d:\d\d\]$")
        self.assertEqual(lines[-1], "- Ravenquill Stopped.")
        self.assertEqual(len(glob.glob(os.path.join(self.dir, "*.jpg"))), 1)


if __name__ == "__main__":
    unittest.main()
