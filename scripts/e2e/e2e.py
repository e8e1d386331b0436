"""Helpers for end-to-end tests of the staged programs.

- Display: a private Xvfb server of a fixed size; xdotool keys, clicks and
  window queries on it; screenshots read back pixel by pixel (xwd, parsed here).
- Program: a staged program started from its stage folder, with its output kept.
- Tmux: a console program in a private tmux server; send keys, capture the screen.
- HttpServer: a loopback HTTP server with fixed routes.

Environment (set by CTest): STAGE_ROOT, BUILD_ROOT, SOURCE_ROOT, GAMES_SANITIZE,
E2E_TIME_SCALE, E2E_SANITIZER_PRELOAD.

Deadlines: a timeout given to these helpers is what the step needs on an idle
machine. They wait up to E2E_TIME_SCALE times as long (5 unless CTest says
otherwise) before they fail, so the suite passes beside other load too: a wait
ends as soon as its condition holds, and only a failure takes the whole time.
Tests wait for what the program shows or writes, never for a fixed time.
"""

import atexit
import http.server
import itertools
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

STAGE_ROOT = os.environ.get("STAGE_ROOT", os.path.join(os.getcwd(), "stage"))
BUILD_ROOT = os.environ.get("BUILD_ROOT", os.getcwd())
SOURCE_ROOT = os.environ.get("SOURCE_ROOT", os.getcwd())
SANITIZED = os.environ.get("GAMES_SANITIZE", "0") in ("1", "ON", "TRUE", "true")
TIME_SCALE = float(os.environ.get("E2E_TIME_SCALE", "5"))


def deadline(timeout):
    """Seconds to wait at most for a step that takes timeout on an idle machine."""
    return timeout * TIME_SCALE


def wait_until(predicate, timeout=10.0, interval=0.05, what="condition"):
    """Polls predicate until it returns a true value, which is returned."""
    end = time.monotonic() + deadline(timeout)
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise TimeoutError("timed out waiting for " + what)
        time.sleep(interval)


def stage_dir(program):
    return os.path.join(STAGE_ROOT, program)


def copy_stage(program, into):
    """Copies a program's stage folder so a test may change its files freely."""
    dest = os.path.join(into, program)
    shutil.copytree(stage_dir(program), dest, symlinks=True)
    return dest


# ---------------------------------------------------------------------------
# X11


class Screenshot:
    """A screen grab as 24-bit RGB, read from xwd's output."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def hex(self, x, y):
        return "%02x%02x%02x" % self.pixel(x, y)

    def count(self, color, box=None):
        """Number of pixels of exactly this (r, g, b) colour, optionally in (x, y, w, h)."""
        x0, y0, w, h = box or (0, 0, self.width, self.height)
        c = bytes(color)
        n = 0
        for y in range(y0, y0 + h):
            row = self.rgb[(y * self.width + x0) * 3:(y * self.width + x0 + w) * 3]
            n += sum(1 for i in range(0, len(row), 3) if row[i:i + 3] == c)
        return n

    def crop_bytes(self, box):
        x0, y0, w, h = box
        return b"".join(self.rgb[(y * self.width + x0) * 3:(y * self.width + x0 + w) * 3]
                        for y in range(y0, y0 + h))

    def save_png(self, path):
        raw = b"".join(b"\0" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
                       for y in range(self.height))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))


def parse_xwd(data):
    fields = struct.unpack(">25I", data[:100])
    header_size = fields[0]
    width, height = fields[4], fields[5]
    byte_order = fields[7]
    bpp, bpl = fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if bpp not in (24, 32):
        raise ValueError("xwd: only 24 or 32 bits per pixel are read, got %d" % bpp)
    offset = header_size + ncolors * 12
    step = bpp // 8
    out = bytearray(width * height * 3)
    if tuple(masks) == (0xFF0000, 0xFF00, 0xFF) and byte_order == 0:
        # the usual case: B, G, R(, X) bytes per pixel
        for y in range(height):
            row = data[offset + y * bpl:offset + y * bpl + width * step]
            o = y * width * 3
            out[o:o + width * 3:3] = row[2::step]
            out[o + 1:o + width * 3:3] = row[1::step]
            out[o + 2:o + width * 3:3] = row[0::step]
        return Screenshot(width, height, bytes(out))
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    order = "little" if byte_order == 0 else "big"
    o = 0
    for y in range(height):
        base = offset + y * bpl
        for x in range(width):
            p = int.from_bytes(data[base + x * step:base + (x + 1) * step], order)
            out[o] = (p & masks[0]) >> shifts[0]
            out[o + 1] = (p & masks[1]) >> shifts[1]
            out[o + 2] = (p & masks[2]) >> shifts[2]
            o += 3
    return Screenshot(width, height, bytes(out))


def _task_states(pid):
    """Each thread's state and wait channel, as /proc shows them."""
    states = []
    try:
        for task in sorted(os.listdir("/proc/%d/task" % pid)):
            base = "/proc/%d/task/%s/" % (pid, task)
            with open(base + "stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            with open(base + "wchan") as f:
                states.append("%s %s %s" % (task, state, f.read().strip() or "-"))
    except OSError:
        pass
    return ", ".join(states) or "no threads"


class Display:
    """A private Xvfb server; use as a context manager. resets=True starts it
    as a plain server does: it resets whenever its last client leaves."""

    def __init__(self, width=1024, height=768, resets=False):
        self.width, self.height = width, height
        self.resets = resets
        self.proc = None
        self.env = None

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        # No key auto-repeat: a key held until the program has seen it must not
        # turn into a second press when the program is slow to show it.
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp", "-r"] +
            ([] if self.resets else ["-noreset"]),
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as r:
            while not number.endswith(b"\n"):
                b = r.read(1)
                if not b:
                    raise RuntimeError("Xvfb did not start")
                number += b
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self._idle_sockets = self._sockets()
        return self

    def _sockets(self):
        count = 0
        fds = "/proc/%d/fd" % self.proc.pid
        for fd in os.listdir(fds):
            try:
                count += os.readlink(os.path.join(fds, fd)).startswith("socket:")
            except OSError:
                pass
        return count

    def clients(self):
        """How many clients are connected, counted without connecting one."""
        return self._sockets() - self._idle_sockets

    def __exit__(self, *exc):
        if self.proc:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                # Seen once on a loaded machine: the server sat in its own
                # teardown. What it waited on goes to the log; the server itself
                # is not what the tests check, so it is killed and the test goes on.
                sys.stderr.write("Xvfb %s ignored SIGTERM for 10 s (%s); killed\n"
                                 % (self.name, _task_states(self.proc.pid)))
                self.proc.kill()
                self.proc.wait(10)

    def run(self, *args, check=True):
        r = subprocess.run(list(args), env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise RuntimeError("%s failed: %s" % (args, r.stderr))
        return r.stdout

    # windows
    def find_window(self, name, timeout=20.0):
        """Waits for a visible window whose title matches name (a regex); returns its id."""
        def find():
            out = self.run("xdotool", "search", "--onlyvisible", "--name", name, check=False)
            ids = out.split()
            return ids[0] if ids else None
        return wait_until(find, timeout, what="window " + name)

    def window_name(self, wid):
        return self.run("xdotool", "getwindowname", wid).rstrip("\n")

    def window_geometry(self, wid):
        """(x, y, width, height) of the window's client area on the screen."""
        out = self.run("xwininfo", "-id", wid)
        vals = {}
        for line in out.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    vals[key] = int(line.split(":")[1])
        return (vals["Absolute upper-left X"], vals["Absolute upper-left Y"],
                vals["Width"], vals["Height"])

    def focus(self, wid):
        """Gives the window the keyboard focus (no window manager runs here)."""
        x, y, w, h = self.window_geometry(wid)
        self.run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
        self.run("xdotool", "windowfocus", "--sync", wid, check=False)

    def take_focus(self, wid):
        """focus(), then waits until the server reports the window as focused,
        asking again while it does not (a window still mapping refuses it)."""
        def focused():
            if self.run("xdotool", "getwindowfocus", check=False).strip() == wid:
                return True
            self.run("xdotool", "windowfocus", wid, check=False)
            return False
        self.focus(wid)
        wait_until(focused, 10, interval=0.1, what="the keyboard focus")

    # input (XTEST: goes to the focused window, as a real keyboard would)
    def key(self, *keys, delay_ms=30):
        """Taps keys. Press and release come microseconds apart: programs that
        poll key state once per update can miss such a tap; use hold() there."""
        self.run("xdotool", "key", "--delay", str(delay_ms), *keys)

    def hold(self, key, until, timeout=10.0, what=None):
        """Presses a key and keeps it down until until() is true (the program has
        seen it: polling loops read key state only once per update), then
        releases it."""
        self.run("xdotool", "keydown", key)
        try:
            return wait_until(until, timeout, what=what or "the program to see " + key)
        finally:
            self.run("xdotool", "keyup", key)

    def key_down(self, key):
        self.run("xdotool", "keydown", key)

    def key_up(self, key):
        self.run("xdotool", "keyup", key)

    def type(self, text, delay_ms=30):
        self.run("xdotool", "type", "--delay", str(delay_ms), text)

    def move(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y))

    def click(self, x, y, button=1):
        self.run("xdotool", "mousemove", str(x), str(y), "click", str(button))

    def screenshot(self, save_as=None):
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env, check=True,
                              capture_output=True).stdout
        shot = parse_xwd(data)
        if save_as:
            shot.save_png(save_as)
        return shot

    def wait_pixel(self, x, y, rgb, timeout=10.0):
        """Waits until screen pixel (x, y) has colour rgb; returns the screenshot."""
        def check():
            s = self.screenshot()
            return s if s.pixel(x, y) == tuple(rgb) else None
        return wait_until(check, timeout, interval=0.1, what="pixel %d,%d = %s" % (x, y, rgb))

    def start(self, program, *args, cwd=None, env=None):
        return Program(program, args, cwd=cwd, env=dict(self.env, **(env or {})))


# ---------------------------------------------------------------------------
# Processes


def sanitizer_env(env, leaks=True):
    """The environment of a program started in a sanitizer run (the one place
    it is made; Program applies it). The program keeps every library loaded to
    the end: GL drivers unloaded at exit leave leak reports no suppression can
    name. Leaks are checked against scripts/lsan.supp (CTest sets
    LSAN_OPTIONS); leaks=False turns the check off for runs whose only leaks sit
    in a GL driver that unloads itself before the check can name it."""
    if not SANITIZED:
        return env
    env = dict(env)
    preload = os.environ.get("E2E_SANITIZER_PRELOAD")
    if preload and "LD_PRELOAD" not in env:
        env["LD_PRELOAD"] = preload
        opts = env.get("ASAN_OPTIONS", "")
        env["ASAN_OPTIONS"] = (opts + ":" if opts else "") + "verify_asan_link_order=0"
    if not leaks:
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS"):
            opts = env.get(name, "")
            env[name] = (opts + ":" if opts else "") + "detect_leaks=0"
    return env


_scratch = None


def scratch_file(prefix, suffix):
    """A new file in this test run's own scratch folder, removed with it at exit."""
    global _scratch
    if _scratch is None:
        _scratch = tempfile.mkdtemp(prefix="e2e.")
        atexit.register(shutil.rmtree, _scratch, True)
    fd, path = tempfile.mkstemp(prefix=prefix, suffix=suffix, dir=_scratch)
    return os.fdopen(fd, "wb"), path


class Program:
    """A staged program run from its stage folder (or cwd); output goes to files.
    leaks=False: see sanitizer_env."""

    def __init__(self, program, args=(), cwd=None, env=None, binary=None, leaks=True):
        self.cwd = cwd or stage_dir(program)
        self._out, self.out_path = scratch_file(program + ".", ".out")
        self._err, self.err_path = scratch_file(program + ".", ".err")
        exe = binary or os.path.join(self.cwd, program)
        env = sanitizer_env(env or dict(os.environ), leaks)
        self.proc = subprocess.Popen([exe, *args], cwd=self.cwd, env=env,
                                     stdin=subprocess.DEVNULL, stdout=self._out, stderr=self._err)

    def stdout(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_output(self, text, timeout=10.0):
        return wait_until(lambda: text in self.stdout(), timeout, what="output " + repr(text))

    def wait(self, timeout=10.0):
        """Waits for the exit; returns the exit code."""
        try:
            return self.proc.wait(deadline(timeout))
        finally:
            self._out.close()
            self._err.close()

    def running(self):
        return self.proc.poll() is None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)
        self._out.close()
        self._err.close()


# ---------------------------------------------------------------------------
# The end of the display

DISPLAY_LOST = "Error: the connection to the display was lost\n"
# How a running program's display ends under it: the X server dies, or the
# server closes the program's connection (xkill on its window).
DISPLAY_ENDINGS = ("server killed", "window killed")


def end_display(d, how, wid):
    if how == "server killed":
        d.proc.kill()
        d.proc.wait(10)
    else:
        d.run("xkill", "-id", wid)


def check_display_loss(case, start, ready, after=None, size=(1024, 768), alone=True):
    """For each of DISPLAY_ENDINGS, as a subtest on a display of its own:
    start(display) gives (Program, window id) once the window shows; ready(
    display, program, wid) is waited for; then the display ends, and the
    program must exit with code 1 and exactly one DISPLAY_LOST line on
    standard error, its last line (alone: its only line). after(how, program)
    checks more."""
    for how in DISPLAY_ENDINGS:
        with case.subTest(how=how), Display(*size) as d:
            p, wid = start(d)
            try:
                wait_until(lambda: ready(d, p, wid), 30, interval=0.2, what="the program running")
                end_display(d, how, wid)
                case.assertEqual(p.wait(20), 1)
            finally:
                p.kill()
            err = p.stderr()
            case.assertEqual(err.count(DISPLAY_LOST), 1, err)
            case.assertTrue(err.endswith(DISPLAY_LOST), err)
            if alone:
                case.assertEqual(err, DISPLAY_LOST)
            if after:
                after(how, p)


def check_quor_log(case, out):
    """The Quor engine's log on standard output, as a program that lost its
    display leaves it: update lines, nothing cut off (every line whole)."""
    case.assertIn(" G OEngine.Update done\n", out)
    case.assertTrue(out.endswith("\n"), out[-200:])
    for line in out.splitlines():
        case.assertRegex(line, r"^\d{10} G ")


def without_display_envs():
    """(name, environment) pairs in which no display can be reached, without a
    usable XDG_RUNTIME_DIR (where a Wayland client library would complain on
    standard error). The display number no server has is far above those the
    tests' servers take."""
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR")}
    return [("no display, no runtime folder", base),
            ("a display without a server, no runtime folder", dict(base, DISPLAY=":99999")),
            ("no display, a relative runtime folder", dict(base, XDG_RUNTIME_DIR="run"))]


def check_no_display(case, program, own_stderr, args=(), cwd=None, env=None):
    """In each of without_display_envs(), as a subtest: the program exits with
    code 1 and standard error holds its own lines, own_stderr, and nothing else
    (in a sanitizer run, a leak report would show; the list of suppressed
    system-library leaks does not)."""
    for name, base in without_display_envs():
        with case.subTest(environment=name):
            run_env = dict(base, **(env or {}))
            if SANITIZED:
                opts = run_env.get("LSAN_OPTIONS", "")
                run_env["LSAN_OPTIONS"] = (opts + ":" if opts else "") + "print_suppressions=0"
            p = Program(program, args, cwd=cwd, env=run_env)
            try:
                case.assertEqual(p.wait(20), 1)
            finally:
                p.kill()
            case.assertEqual(p.stderr(), own_stderr)


# ---------------------------------------------------------------------------
# Console programs


_tmux_count = itertools.count()


class Tmux:
    """A console program as the only pane of a private tmux server."""

    def __init__(self, command, cwd=None, width=80, height=25, env=None):
        # A counter, not id(self): a new object may reuse the address of one
        # whose server is still going away, and would meet that server.
        self.socket = "e2e-%d-%d" % (os.getpid(), next(_tmux_count))
        self.command, self.cwd, self.width, self.height = command, cwd, width, height
        self.env = env or {}
        status, self.status_path = scratch_file("tmux.", ".status")
        status.close()

    def __enter__(self):
        # The pane runs the command and records its exit status, then stays open.
        inner = " ".join(_sh_quote(a) for a in self.command)
        envs = " ".join("%s=%s" % (k, _sh_quote(v)) for k, v in self.env.items())
        script = "%s %s; echo $? > %s; sleep 3600" % (
            ("env " + envs) if envs else "", inner, _sh_quote(self.status_path))
        subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "new-session", "-d",
                        "-x", str(self.width), "-y", str(self.height),
                        "-c", self.cwd or os.getcwd(), "sh", "-c", script], check=True)
        return self

    def __exit__(self, *exc):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)

    def send(self, *keys, literal=False):
        args = ["tmux", "-L", self.socket, "send-keys", "-t", "0"]
        if literal:
            args.append("-l")
        subprocess.run(args + list(keys), check=True)

    def capture(self, escapes=False):
        args = ["tmux", "-L", self.socket, "capture-pane", "-p", "-t", "0"]
        if escapes:
            args.append("-e")
        return subprocess.run(args, check=True, capture_output=True).stdout.decode(
            "utf-8", "replace")

    def lines(self):
        return self.capture().split("\n")

    def wait_text(self, text, timeout=10.0):
        return wait_until(lambda: text in self.capture(), timeout, what="screen text " + repr(text))

    def exit_status(self, timeout=10.0):
        def read():
            try:
                with open(self.status_path) as f:
                    s = f.read().strip()
                    return s if s else None
            except FileNotFoundError:
                return None
        return int(wait_until(read, timeout, what="program exit"))


def _sh_quote(s):
    return "'" + str(s).replace("'", "'\\''") + "'"


# ---------------------------------------------------------------------------
# HTTP


class HttpServer:
    """A loopback HTTP server. routes maps a path to a function(handler) that
    writes the whole answer, or to (status, headers, body)."""

    def __init__(self, routes):
        self.routes = routes
        self.requests = []

    def __enter__(self):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *a):
                pass

            def _answer(self):
                server.requests.append((self.command, self.path))
                route = server.routes.get(self.path.split("?")[0])
                if route is None:
                    route = (404, {}, b"not found")
                if callable(route):
                    route(self)
                    return
                status, headers, body = route
                self.send_response(status)
                for k, v in headers.items():
                    self.send_header(k, v)
                if "Content-Length" not in headers:
                    self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(body)

            do_GET = _answer
            do_HEAD = _answer

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.url = "http://127.0.0.1:%d" % self.port
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()
