"""The train game started from a broken install: each broken asset file is
refused before the menu, with its "Error: " line and the error box, as a
missing configuration is. The box is on screen at every start, or the game
ends without waiting for it."""
import itertools
import json
import os
import select
import socket
import stat
import tempfile
import threading
import unittest

import e2e
from error_box import expect_box

DEEP = 100000  # levels of nesting: copying such a value once ended the stack
# Sanitizer runs only: the runtime's tracking of dynamic TLS guesses a block's
# bounds from its address, and a block that happens to sit 16 bytes into a page
# is misread, which ends the leak check at exit with a crash of its own (seen
# with one missing image here). The thread blocks stay reachable from the
# thread, so nothing is lost to the leak check by turning the tracking off.
ENV = {"ASAN_OPTIONS": ":".join(
    o for o in (os.environ.get("ASAN_OPTIONS"), "intercept_tls_get_addr=0") if o)}
TOO_DEEP = "nests arrays and objects more than 64 levels deep"


def nested(inner="1"):
    return "[" * DEEP + inner + "]" * DEEP


def deep_config(stage):
    # 200 KB, all under "window".
    return {"assets/config.json": '{"window": ' + nested() + "}"}


def deep_manifest(stage):
    with open(os.path.join(stage, "manifest")) as f:
        text = f.read()
    return {"manifest": text.replace('"libraryArgs": []', '"libraryArgs": ' + nested(""), 1)}


def deep_asset_list(stage):
    with open(os.path.join(stage, "manifest")) as f:
        manifest = json.load(f)
    records = manifest["assets"]
    at = records.index('"path": "assets/config.json"') + len('"path": ')
    records = records[:at] + nested() + records[at + len('"assets/config.json"'):]
    manifest["assets"] = records
    return {"manifest": json.dumps(manifest)}


def manifest_images():
    """The paths of the images the staged manifest lists."""
    with open(os.path.join(e2e.stage_dir("larkspur"), "manifest")) as f:
        records = json.loads(json.load(f)["assets"])
    return [r["path"] for r in records if r["type"] == "IMAGE"]


# What can stand in a file's place: made by a function of the path, and
# checked to be still there afterwards.
def fifo(path):
    os.mkfifo(path)


def folder(path):
    os.mkdir(path)


def link_to_dev_null(path):
    os.symlink("/dev/null", path)


def unchanged(path, kind):
    st = os.lstat(path)
    if kind is fifo:
        return stat.S_ISFIFO(st.st_mode)
    if kind is folder:
        return stat.S_ISDIR(st.st_mode) and not os.listdir(path)
    return stat.S_ISLNK(st.st_mode) and os.readlink(path) == "/dev/null"


REFUSED = {fifo: "Invalid argument", folder: "Is a directory",
           link_to_dev_null: "Invalid argument"}
NO_MANIFEST = 'Could not load asset manifest "%s/manifest": '


def cut_manifest(stage):
    with open(os.path.join(stage, "manifest")) as f:
        text = f.read()
    return {"manifest": text[:len(text) // 2]}


def deep_pattern(stage):
    return {"assets/patterns/l1-1.json":
            '{"track": [{"id": 0, "type": "curve", "from": [0, 0], "next": [%s]}]}' % nested()}


class BrokenAssetFiles(unittest.TestCase):
    def test_each_is_refused_at_start(self):
        # name, files to write (None: remove), the error, a line traced on stdout
        cases = [
            ("no config", lambda stage: {"assets/config.json": None},
             'Cannot read asset "assets/config.json" (%s/assets/config.json)', None),
            ("config nested deep", deep_config, "assets/config.json " + TOO_DEEP, None),
            # The manifest names itself, not the configuration it could not list.
            ("manifest nested deep", deep_manifest,
             'Could not load asset manifest "%s/manifest": the manifest ' + TOO_DEEP,
             "Could not load asset manifest (the manifest %s)" % TOO_DEEP),
            ("asset list nested deep", deep_asset_list,
             'Could not load asset manifest "%s/manifest": the asset list ' + TOO_DEEP,
             "Could not load asset manifest (the asset list %s)" % TOO_DEEP),
            ("pattern nested deep", deep_pattern,
             'Pattern "assets/patterns/l1-1.json" ' + TOO_DEEP, None),
        ]
        # Every image, also those first drawn when a game starts or in a later
        # pattern: missing, each would only end the handler that needs it.
        images = manifest_images()
        self.assertIn("assets/s/car.png", images)
        cases += [(path + " missing", lambda stage, path=path: {path: None},
                   'Cannot read image "%s/' + path + '"', None) for path in images]
        # A manifest that cannot be read is named, with the reason; the
        # configuration it would have listed is not blamed.
        cases += [
            ("no manifest", lambda stage: {"manifest": None},
             NO_MANIFEST + "No such file or directory", "(bytes was null)"),
            ("empty manifest", lambda stage: {"manifest": ""},
             NO_MANIFEST + "the file is empty", "(bytes was null)"),
            ("manifest cut short", cut_manifest,
             NO_MANIFEST + "the manifest is not valid JSON: [json.exception.parse_error.101] "
             "parse error at line ...",
             "Could not load asset manifest (the manifest is not valid JSON: "),
        ]
        # The manifest and the font being no regular file: refused at once,
        # never waited on, and left as they are.
        for kind, reason in REFUSED.items():
            cases.append(("manifest " + kind.__name__, lambda stage, kind=kind: {"manifest": kind},
                          NO_MANIFEST + reason, "(bytes was null)"))
            cases.append(("font " + kind.__name__,
                          lambda stage, kind=kind: {"assets/font.ttf": kind},
                          'Cannot read font "%s/assets/font.ttf"', None))
        for (name, files, error, trace), (box, fonts) in itertools.product(
                cases, e2e.ERROR_BOXES.items()):
            with self.subTest(name, box=box), tempfile.TemporaryDirectory() as tmp, \
                    e2e.Display(1200, 1600, core_fonts=fonts) as d:
                stage = e2e.copy_stage("larkspur", tmp)
                made = {}
                for path, text in files(stage).items():
                    path = os.path.join(stage, path)
                    os.remove(path)
                    if callable(text):
                        text(path)
                        made[path] = text
                    elif text is not None:
                        with open(path, "w") as f:
                            f.write(text)
                if "%s" in error:
                    error = error % os.path.realpath(stage)
                p = d.start("larkspur", cwd=stage, env=ENV)
                try:
                    expect_box(self, d, p, error, box)
                    if trace:
                        self.assertIn(trace, p.stdout())
                finally:
                    p.kill()
                for path, kind in made.items():
                    self.assertTrue(unchanged(path, kind), path)


class ReconnectRefused:
    """Another name for a display, through which new connections are taken
    only until the first of them closes, as a server in the middle of a reset
    would refuse them: a program that lets its connection go and connects
    again for its box finds nobody there. The display's own name still works
    for the test's helpers."""

    def __init__(self, display):
        self.server = "/tmp/.X11-unix/X" + display.name[1:]

    def __enter__(self):
        number = 5000 + int(self.server.rsplit("X", 1)[1])
        while True:
            self.lock = "/tmp/.X%d-lock" % number
            self.path = "/tmp/.X11-unix/X%d" % number
            try:
                # A lock file with a live process in it keeps servers off the name.
                fd = os.open(self.lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                number += 1
                continue
            with os.fdopen(fd, "w") as f:
                f.write("%10d\n" % os.getpid())
            if not os.path.exists(self.path):
                break
            os.remove(self.lock)
            number += 1
        self.name = ":%d" % number
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(16)
        self.closed = threading.Event()
        self.lock_ = threading.Lock()
        self.sockets = []
        self.threads = [threading.Thread(target=self._accept, daemon=True)]
        self.threads[0].start()
        return self

    def _stop_listening(self):
        with self.lock_:
            if self.listener:
                self.listener.close()
                self.listener = None
                os.remove(self.path)

    def _accept(self):
        while not self.closed.is_set():
            with self.lock_:
                listener = self.listener
            if not listener:
                return
            ready, _, _ = select.select([listener], [], [], 0.1)
            if not ready or self.closed.is_set():
                continue
            try:
                client, _ = listener.accept()
            except OSError:
                return
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.server)
            self.sockets += [client, server]
            t = threading.Thread(target=self._pump, args=(client, server), daemon=True)
            self.threads.append(t)
            t.start()

    def _pump(self, client, server):
        peer = {client: server, server: client}
        try:
            while True:
                ready, _, _ = select.select([client, server], [], [])
                for s in ready:
                    data = s.recv(65536)
                    if not data:
                        return
                    peer[s].sendall(data)
        except OSError:
            pass
        finally:
            self.closed.set()
            self._stop_listening()
            for s in (client, server):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def __exit__(self, *exc):
        self.closed.set()
        self._stop_listening()
        for s in self.sockets:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        for t in self.threads:
            t.join(10)
        for s in self.sockets:
            s.close()
        os.remove(self.lock)


# Broken installs that stop the game at start, and their errors.
def no_car(stage):
    os.remove(os.path.join(stage, "assets/s/car.png"))
    return 'Cannot read image "%s/assets/s/car.png"' % os.path.realpath(stage)


def no_gauge(stage):
    os.remove(os.path.join(stage, "assets/s/gauge/bg.png"))
    return 'Cannot read image "%s/assets/s/gauge/bg.png"' % os.path.realpath(stage)


def pattern_linked_to_dev_null(stage):
    path = os.path.join(stage, "assets/patterns/l1-1.json")
    os.remove(path)
    link_to_dev_null(path)
    return 'Cannot read asset "assets/patterns/l1-1.json" (%s/assets/patterns/l1-1.json)' % (
        os.path.realpath(stage))


STARTS = 15


class ErrorBox(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.installs = []
        for i, breaks in enumerate((no_car, no_gauge, pattern_linked_to_dev_null)):
            stage = e2e.copy_stage("larkspur", os.path.join(tmp.name, str(i)))
            self.installs.append((breaks.__name__, stage, breaks(stage)))

    def test_shown_at_every_start_on_a_server_that_resets(self):
        # A server that resets when its last client leaves, as xvfb-run's and a
        # display manager's do. The game had closed its connection before the
        # box, and the box's new one met the reset about one start in four.
        for box, fonts in e2e.ERROR_BOXES.items():
            with e2e.Display(1200, 1600, resets=True, core_fonts=fonts) as d:
                for i in range(STARTS):
                    name, stage, error = self.installs[i % len(self.installs)]
                    with self.subTest(box=box, start=i + 1, install=name):
                        # Our helpers leave the server alone while the game
                        # connects: their leaving could reset it under the game.
                        e2e.wait_until(lambda: d.clients() == 0,
                                       what="the server without clients")
                        p = d.start("larkspur", cwd=stage, env=ENV)
                        try:
                            e2e.wait_until(lambda: d.clients() > 0 or not p.running(),
                                           what="the game connected")
                            expect_box(self, d, p, error, box)
                        finally:
                            p.kill()

    def test_shown_on_the_connection_the_game_holds(self):
        name, stage, error = self.installs[0]
        for box, fonts in e2e.ERROR_BOXES.items():
            with self.subTest(box=box), e2e.Display(1200, 1600, core_fonts=fonts) as d, \
                    ReconnectRefused(d) as once:
                p = d.start("larkspur", cwd=stage, env=dict(ENV, DISPLAY=once.name))
                try:
                    expect_box(self, d, p, error, box)
                finally:
                    p.kill()

    def test_never_waited_on_where_nobody_can_see_it(self):
        # SDL's off-screen driver has windows but no screen: the game ends with
        # its line and code at once, even where SDL's box could show on X.
        name, stage, error = self.installs[0]
        env = dict(ENV, SDL_VIDEODRIVER="offscreen")
        if e2e.SANITIZED:  # the list of suppressed leaks would follow the line
            env["LSAN_OPTIONS"] = os.environ.get("LSAN_OPTIONS", "") + ":print_suppressions=0"
        for box, fonts in e2e.ERROR_BOXES.items():
            with self.subTest(box=box), e2e.Display(1200, 1600, core_fonts=fonts) as d:
                p = d.start("larkspur", cwd=stage, env=env)
                try:
                    self.assertEqual(p.wait(10), 255)
                finally:
                    p.kill()
                self.assertEqual(p.stderr(), "Error: %s\n" % error)


if __name__ == "__main__":
    unittest.main()
