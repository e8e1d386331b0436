"""The end-to-end helpers, each proved once on a real check."""
import os
import subprocess
import unittest
import urllib.request

import e2e

GLCOLOR = os.path.join(e2e.BUILD_ROOT, "tests", "e2e", "selftest", "e2e_glcolor")


class X11Helpers(unittest.TestCase):
    def test_window_pixels_keys_exit(self):
        with e2e.Display(640, 480) as d:
            p = e2e.Program("e2e_glcolor", cwd=os.path.dirname(GLCOLOR), binary=GLCOLOR,
                            env=d.env)
            try:
                wid = d.find_window("^e2e-selftest$")
                self.assertEqual(d.window_name(wid), "e2e-selftest")
                self.assertEqual(d.window_geometry(wid), (40, 30, 320, 240))
                shot = d.wait_pixel(40 + 100, 30 + 100, (255, 128, 0))
                # the blue square covers exactly (60..69, 50..59) on the screen
                self.assertEqual(shot.pixel(60, 50), (0, 0, 255))
                self.assertEqual(shot.pixel(69, 59), (0, 0, 255))
                self.assertEqual(shot.pixel(70, 59), (255, 128, 0))
                self.assertEqual(shot.pixel(59, 50), (255, 128, 0))
                self.assertEqual(shot.count((0, 0, 255)), 100)
                d.focus(wid)
                d.key("a")
                p.wait_output("key A")
                d.key("q")
                self.assertEqual(p.wait(10), 3)
            finally:
                p.kill()


class TmuxHelper(unittest.TestCase):
    def test_console_program(self):
        cmd = ["sh", "-c", "printf 'name? '; read n; echo \"hello $n\"; exit 7"]
        with e2e.Tmux(cmd, width=40, height=10) as t:
            t.wait_text("name?")
            t.send("bo", literal=True)
            t.send("Enter")
            t.wait_text("hello bo")
            self.assertEqual(t.exit_status(), 7)
            self.assertEqual(t.lines()[1], "hello bo")


class HttpHelper(unittest.TestCase):
    def test_routes(self):
        with e2e.HttpServer({"/a.txt": (200, {}, b"abc")}) as s:
            self.assertEqual(urllib.request.urlopen(s.url + "/a.txt").read(), b"abc")
            with self.assertRaises(urllib.error.HTTPError) as e:
                urllib.request.urlopen(s.url + "/missing")
            self.assertEqual(e.exception.code, 404)
            out = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}",
                                  s.url + "/a.txt"], capture_output=True, text=True).stdout
            self.assertEqual(out, "200")


if __name__ == "__main__":
    unittest.main()
