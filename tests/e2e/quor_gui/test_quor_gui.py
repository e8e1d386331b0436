"""The common GUI under Xvfb: a button is pressed by clicks inside it (edges
included) and by none outside it, its frame and fill follow the mouse, a
button switches scenes in the background, and a missing style file is fatal."""
import os
import tempfile
import unittest

import e2e

PROGRAM = "quor_gui_demo"
BLACK, WHITE, BLUE = (0, 0, 0), (255, 255, 255), (0, 0, 255)
YELLOW, GREY = (255, 255, 0), (192, 192, 192)        # primary active / normal
FILL_ACTIVE, FILL_NORMAL = (32, 64, 128), (48, 48, 48)  # secondary active / normal
FRAME = (50, 115)  # on the left band of the "Press me" frame (2 pixels wide)
FILL = (60, 120)   # inside the button, clear of the caption
AWAY = (200, 260)  # below every widget


def hover(d, x, y):
    """Puts the mouse at (x, y) with a plain move, as a player would."""
    d.move(x, y)


class GuiDemo(unittest.TestCase):
    def start(self, d, cwd=None):
        p = d.start(PROGRAM, cwd=cwd)
        self.addCleanup(p.kill)
        wid = d.find_window("^Quor GUI demo$")
        x, y, w, h = d.window_geometry(wid)
        self.assertEqual((w, h), (400, 300))
        d.focus(wid)
        return p, wid, x, y

    def presses(self, p):
        return [l for l in p.stdout().splitlines() if " G pressed " in l]

    def test_clicks_hover_and_background_switch(self):
        with e2e.Display(640, 480) as d:
            p, wid, ox, oy = self.start(d)
            p.wait_output("G menu ready", timeout=20)

            # Hover: frame and fill follow the mouse.
            hover(d, ox + AWAY[0], oy + AWAY[1])
            shot = d.wait_pixel(ox + FRAME[0], oy + FRAME[1], GREY)
            self.assertEqual(shot.pixel(ox + FILL[0], oy + FILL[1]), FILL_NORMAL)
            self.assertEqual(shot.pixel(ox + 349, oy + 115), GREY)  # right band
            self.assertEqual(shot.pixel(ox + 352, oy + 115), BLACK)
            # The label is drawn in the normal primary colour.
            self.assertGreater(shot.count(GREY, (ox + 40, oy + 40, 140, 20)), 20)
            hover(d, ox + 200, oy + 125)
            shot = d.wait_pixel(ox + FRAME[0], oy + FRAME[1], YELLOW)
            self.assertEqual(shot.pixel(ox + FILL[0], oy + FILL[1]), FILL_ACTIVE)
            # The other button is not under the mouse.
            self.assertEqual(shot.pixel(ox + 50, oy + 165), GREY)

            # Clicks outside press nothing; the first press counted is the
            # first click inside, and events are handled in order.
            outside = [(49, 100), (351, 130), (200, 131), (200, 99), (60, 50), (351, 100)]
            inside = [(50, 100), (350, 130), (200, 115)]
            for x, y in outside[:4]:
                d.click(ox + x, oy + y)
            d.click(ox + inside[0][0], oy + inside[0][1])
            p.wait_output("G pressed 1")
            for x, y in outside[4:]:
                d.click(ox + x, oy + y)
            for x, y in inside[1:]:
                d.click(ox + x, oy + y)
            p.wait_output("G pressed 3")
            self.assertEqual(len(self.presses(p)), 3)

            # "Other scene" switches in the background; its font is uploaded
            # by the main thread.
            d.click(ox + 200, oy + 165)
            shot = d.wait_pixel(ox + 10, oy + 10, BLUE, timeout=20)
            p.wait_output("other scene shown")
            out = p.stdout()
            self.assertIn("G other scene shown, loaded off the main thread: yes", out)
            self.assertIn("G font uploaded on the main thread: yes", out)
            shot = d.screenshot()
            self.assertGreater(shot.count(WHITE, (ox + 90, oy + 40, 90, 20)), 20)

            # A click there switches back at once; the menu works again.
            d.click(ox + 10, oy + 10)
            d.wait_pixel(ox + 10, oy + 10, BLACK)
            d.click(ox + 200, oy + 115)
            p.wait_output("G pressed 4")
            self.assertEqual(len(self.presses(p)), 4)

            # Escape is read from the key state by the update: hold it until seen.
            d.focus(wid)
            d.key_down("Escape")
            p.wait_output("G bye")
            d.key_up("Escape")
            self.assertEqual(p.wait(20), 0)

    def test_style_with_only_a_font(self):
        with tempfile.TemporaryDirectory() as tmp, e2e.Display(640, 480) as d:
            stage = e2e.copy_stage(PROGRAM, tmp)
            with open(os.path.join(stage, "data", "gui", "style.json"), "w") as f:
                f.write('{"font": "data/font/c256.bit"}\n')
            p, _, ox, oy = self.start(d, cwd=stage)
            p.wait_output("G menu ready", timeout=20)
            hover(d, ox + 200, oy + 125)
            shot = d.wait_pixel(ox + FRAME[0], oy + FRAME[1], WHITE)
            self.assertEqual(shot.pixel(ox + FILL[0], oy + FILL[1]), BLACK)
            hover(d, ox + AWAY[0], oy + AWAY[1])
            shot = d.wait_pixel(ox + FRAME[0], oy + FRAME[1], BLACK)
            # Black on black: nothing of the menu is visible.
            self.assertEqual(shot.count(BLACK, (ox, oy, 400, 300)), 400 * 300)

    def test_missing_style_file_is_fatal(self):
        with tempfile.TemporaryDirectory() as tmp, e2e.Display(640, 480) as d:
            stage = e2e.copy_stage(PROGRAM, tmp)
            os.remove(os.path.join(stage, "data", "gui", "style.json"))
            p = d.start(PROGRAM, cwd=stage)
            self.addCleanup(p.kill)
            self.assertEqual(p.wait(20), 1)
            err = p.stderr()
            self.assertTrue(err.startswith("Error: "), err)
            self.assertIn("data/gui/style.json", err)
            self.assertNotIn("menu ready", p.stdout())


if __name__ == "__main__":
    unittest.main()
