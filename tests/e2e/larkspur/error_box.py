"""The train game's error box, shared by its tests of broken installs."""
import e2e


def expect_box(case, d, p, error, box):
    """The "Error" box is on screen, the box expected on this server (one of
    e2e.ERROR_BOXES), standard error holds the error line alone (an error
    ending in "..." is the start of the line), and Return in the box ends the
    game with -1."""
    wid = d.find_window("^Error$")
    case.assertEqual(d.window_name(wid), "Error")
    case.assertEqual(e2e.error_box(d, wid, p), box)
    e2e.wait_until(lambda: p.stderr(), what="the error on stderr")
    if error.endswith("..."):
        case.assertTrue(p.stderr().startswith("Error: " + error[:-3]), p.stderr())
        case.assertEqual(p.stderr().count("\n"), 1, p.stderr())
    else:
        case.assertEqual(p.stderr(), "Error: %s\n" % error)
    d.focus(wid)
    d.key("Return")
    case.assertEqual(p.wait(10), 255)  # -1
