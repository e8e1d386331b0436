"""Helpers for end-to-end tests of the staged programs.

- Display: a private Xvfb server of a fixed size and font path; xdotool keys
  and clicks on it; windows found by their titles, read from the server
  itself; screenshots read back pixel by pixel (xwd, parsed here).
- Program: a staged program started from its stage folder, with its output kept.
- Tmux: a console program in a private tmux server; send keys, capture the screen.
- HttpServer: a loopback HTTP server with fixed routes.

Environment (set by CTest): STAGE_ROOT, BUILD_ROOT, SOURCE_ROOT, GAMES_SANITIZE,
E2E_TIME_SCALE, E2E_SANITIZER_PRELOAD, DEJAVU_FONT_DIR.

The machine's own set-up stays out: importing this module fixes the test's
environment (and so that of everything it starts) to what the tests rely on,
see _fix_environment(), and each server gets its fonts from the test.

Deadlines: a timeout given to these helpers is what the step needs on an idle
machine. They wait up to E2E_TIME_SCALE times as long (5 unless CTest says
otherwise) before they fail, so the suite passes beside other load too: a wait
ends as soon as its condition holds, and only a failure takes the whole time.
Tests wait for what the program shows or writes, never for a fixed time.
"""

import atexit
import ctypes
import http.server
import itertools
import os
import re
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
# The fonts the programs' text is drawn with (fonts-dejavu-core).
DEJAVU_FONT_DIR = os.environ.get("DEJAVU_FONT_DIR", "/usr/share/fonts/truetype/dejavu")

# This test run's own folder, removed with it at exit: scratch files, and the
# home folder of the programs it starts.
SCRATCH = tempfile.mkdtemp(prefix="e2e.")
atexit.register(shutil.rmtree, SCRATCH, True)

# What a desktop session, a user's shell or a developer's machine may set and
# that changes what the programs (or the X, SDL, font and console libraries
# under them) do: the locale, the home and desktop folders, the time zone, a
# display, Wayland or a session bus to talk to, an input method, fonts, cursor
# themes, SDL's own settings (SDL_AUDIODRIVER comes from CTest and stays).
_MACHINE_NAMES = ("LANG", "LANGUAGE", "HOME", "TZ", "DISPLAY", "WAYLAND_DISPLAY",
                  "WAYLAND_SOCKET", "DBUS_SESSION_BUS_ADDRESS", "XMODIFIERS", "GTK_IM_MODULE",
                  "QT_IM_MODULE", "XAUTHORITY", "XENVIRONMENT", "XAPPLRESDIR", "TMUX", "TMUX_PANE",
                  "COLORTERM")
_MACHINE_PREFIXES = ("LC_", "XDG_", "FONTCONFIG_", "XCURSOR_", "SDL_")
_KEPT = ("SDL_AUDIODRIVER",)


def _fontconfig_file():
    """A fontconfig set-up of our own: DejaVu alone, whatever faces the
    machine has, with DejaVu Sans for any family it lacks ("Tahoma",
    "sans-serif") and a cache in the scratch folder."""
    path = os.path.join(SCRATCH, "fonts.conf")
    with open(path, "w") as f:
        f.write("""<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>%s</dir>
  <cachedir>%s</cachedir>
  <alias binding="same"><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <match target="pattern"><edit name="family" mode="append_last"><string>DejaVu Sans</string></edit></match>
</fontconfig>
""" % (DEJAVU_FONT_DIR, os.path.join(SCRATCH, "fontconfig")))
    return path


def _fix_environment():
    """Takes the machine's set-up (see _MACHINE_NAMES) out of this process's
    environment, which everything started from here inherits (the programs,
    the X and console tools, the commands tests run themselves), and puts
    what the tests rely on in its place: the C.UTF-8 locale, an empty home
    folder of this run, UTC, no display (Display gives its own), no session
    bus (nor one started for a display), our own fontconfig set-up."""
    for name in list(os.environ):
        if name not in _KEPT and (name in _MACHINE_NAMES or name.startswith(_MACHINE_PREFIXES)):
            del os.environ[name]
    home = os.path.join(SCRATCH, "home")
    os.mkdir(home)
    os.environ.update(LANG="C.UTF-8", HOME=home, TZ="UTC", FONTCONFIG_FILE=_fontconfig_file(),
                      DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(SCRATCH, "no-bus"))
    time.tzset()


_fix_environment()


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


class _Reply:
    """A reply of libxcb (freed with it), read by byte offset as the X protocol
    lays it out."""

    def __init__(self, libc, ptr):
        self.libc, self.ptr = libc, ptr

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.libc.free(self.ptr)

    def u8(self, offset):
        return ctypes.c_uint8.from_address(self.ptr + offset).value

    def u32(self, offset):
        return ctypes.c_uint32.from_address(self.ptr + offset).value


class _Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class _ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("rem", ctypes.c_int), ("index", ctypes.c_int)]


class _Xcb:
    """The few requests of libxcb that window look-ups need. A title is read
    as the property holds it, whatever its type (STRING, UTF8_STRING): a tool
    that only reads some types misses windows that are on screen. Errors come
    back as values (a window gone meanwhile is skipped), never as an exit."""

    ATOM = 4  # predefined atoms of the protocol
    STRING = 31
    WM_NAME = 39
    MAP_STATE_VIEWABLE = 2

    _lib = _libc = None

    @classmethod
    def _load(cls):
        if cls._lib:
            return
        lib = ctypes.CDLL("libxcb.so.1")
        vp, u32 = ctypes.c_void_p, ctypes.c_uint32
        reply = (vp, [vp, _Cookie, ctypes.POINTER(vp)])
        for name, (restype, argtypes) in {
                "xcb_connect": (vp, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]),
                "xcb_connection_has_error": (ctypes.c_int, [vp]),
                "xcb_disconnect": (None, [vp]),
                "xcb_get_setup": (vp, [vp]),
                "xcb_setup_roots_iterator": (_ScreenIterator, [vp]),
                "xcb_screen_next": (None, [ctypes.POINTER(_ScreenIterator)]),
                "xcb_query_tree": (_Cookie, [vp, u32]),
                "xcb_query_tree_reply": reply,
                "xcb_query_tree_children": (ctypes.POINTER(u32), [vp]),
                "xcb_query_tree_children_length": (ctypes.c_int, [vp]),
                "xcb_get_window_attributes": (_Cookie, [vp, u32]),
                "xcb_get_window_attributes_reply": reply,
                "xcb_intern_atom": (_Cookie, [vp, ctypes.c_uint8, ctypes.c_uint16,
                                              ctypes.c_char_p]),
                "xcb_intern_atom_reply": reply,
                "xcb_get_atom_name": (_Cookie, [vp, u32]),
                "xcb_get_atom_name_reply": reply,
                "xcb_get_atom_name_name": (vp, [vp]),
                "xcb_get_atom_name_name_length": (ctypes.c_int, [vp]),
                "xcb_get_property": (_Cookie, [vp, ctypes.c_uint8, u32, u32, u32, u32, u32]),
                "xcb_get_property_reply": reply,
                "xcb_get_property_value": (vp, [vp]),
                "xcb_get_property_value_length": (ctypes.c_int, [vp]),
        }.items():
            f = getattr(lib, name)
            f.restype, f.argtypes = restype, argtypes
        libc = ctypes.CDLL(None)
        libc.free.argtypes, libc.free.restype = [vp], None
        cls._lib, cls._libc = lib, libc

    def __init__(self, display):
        """Connects to the display; use as a context manager."""
        self._load()
        self.lib, self.libc = self._lib, self._libc
        screen = ctypes.c_int(0)
        self.conn = self.lib.xcb_connect(display.encode(), ctypes.byref(screen))
        if self.lib.xcb_connection_has_error(self.conn):
            self.lib.xcb_disconnect(self.conn)
            raise RuntimeError("cannot connect to the display " + display)
        it = self.lib.xcb_setup_roots_iterator(self.lib.xcb_get_setup(self.conn))
        for _ in range(screen.value):
            self.lib.xcb_screen_next(ctypes.byref(it))
        self.root = ctypes.c_uint32.from_address(it.data).value  # the screen's first field

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.lib.xcb_disconnect(self.conn)

    def _reply(self, kind, cookie):
        error = ctypes.c_void_p()
        ptr = getattr(self.lib, "xcb_%s_reply" % kind)(self.conn, cookie, ctypes.byref(error))
        if error.value:
            self.libc.free(error)
        return _Reply(self.libc, ptr) if ptr else None

    def _replies(self, kind, cookies, read):
        """read(reply) for the reply to each request, None where it failed
        (a window gone meanwhile)."""
        values = []
        for cookie in cookies:
            reply = self._reply(kind, cookie)
            if not reply:
                values.append(None)
                continue
            with reply:
                values.append(read(reply))
        return values

    def atoms(self, *names):
        """The atoms of these names (0 for a name the server does not know yet)."""
        atoms = self._replies(
            "intern_atom", [self.lib.xcb_intern_atom(self.conn, 1, len(n), n.encode())
                            for n in names], lambda reply: reply.u32(8))
        if None in atoms:
            raise RuntimeError("the display went away")
        return atoms

    def atom_name(self, atom):
        return self._replies("get_atom_name", [self.lib.xcb_get_atom_name(self.conn, atom)],
                             lambda reply: ctypes.string_at(
                                 self.lib.xcb_get_atom_name_name(reply.ptr),
                                 self.lib.xcb_get_atom_name_name_length(reply.ptr)).decode())[0]

    def tree(self, window=None):
        """Every window under window (the root), parents before their children."""
        found, todo = [], [self.root if window is None else window]
        while todo:
            children = self._replies(
                "query_tree", [self.lib.xcb_query_tree(self.conn, todo.pop())],
                lambda reply: self.lib.xcb_query_tree_children(reply.ptr)[
                    :self.lib.xcb_query_tree_children_length(reply.ptr)])[0] or []
            found += children
            todo += reversed(children)
        return found

    def viewable(self, windows):
        """For each window: mapped, and so are all its ancestors."""
        return [bool(v) for v in self._replies(
            "get_window_attributes", [self.lib.xcb_get_window_attributes(self.conn, w)
                                      for w in windows],
            lambda reply: reply.u8(26) == self.MAP_STATE_VIEWABLE)]

    def properties(self, windows, atom):
        """For each window: the property's (type, format, value bytes), or None."""
        def read(reply):
            if not reply.u32(8):  # no such property
                return None
            return reply.u32(8), reply.u8(1), ctypes.string_at(
                self.lib.xcb_get_property_value(reply.ptr),
                self.lib.xcb_get_property_value_length(reply.ptr))
        return self._replies("get_property", [self.lib.xcb_get_property(
            self.conn, 0, w, atom, 0, 0, 1 << 20) for w in windows], read)

    def titles(self, windows):
        """For each window: its title, _NET_WM_NAME or else WM_NAME, whatever
        their type; None for a window without one."""
        net_wm_name, = self.atoms("_NET_WM_NAME")
        net = self.properties(windows, net_wm_name) if net_wm_name else [None] * len(windows)
        wm = self.properties(windows, self.WM_NAME)
        return [_text(n or w) if (n or w) else None for n, w in zip(net, wm)]


def _text(prop):
    """A text property's value: Latin-1 for the type STRING, else UTF-8 (the
    types UTF8_STRING, "UTF-8" as SDL's message box names it, and compound
    text, which titles in ASCII are the same bytes in)."""
    kind, _, value = prop
    value = value.rstrip(b"\0")
    return value.decode("latin-1") if kind == _Xcb.STRING else value.decode("utf-8", "replace")


# The X core fonts of a server. By default it has its built-in ones alone
# ("fixed" and "cursor"), whatever the machine has installed where Xvfb looks
# by default: SDL's own message box finds no font it can use there, and a
# program shows its own box. With core_fonts=True it also has this folder of
# bitmap fonts (xfonts-base, installed by scripts/install-deps.sh), and SDL's
# box shows.
CORE_FONTS = "/usr/share/fonts/X11/misc"


class Display:
    """A private Xvfb server; use as a context manager. resets=True starts it
    as a plain server does: it resets whenever its last client leaves.
    core_fonts: see CORE_FONTS."""

    def __init__(self, width=1024, height=768, resets=False, core_fonts=False):
        self.width, self.height = width, height
        self.resets = resets
        self.font_path = "built-ins"
        if core_fonts:
            if not os.path.exists(os.path.join(CORE_FONTS, "fonts.dir")):
                raise RuntimeError("no X core fonts in %s (Debian package xfonts-base, which "
                                   "scripts/install-deps.sh installs)" % CORE_FONTS)
            self.font_path = CORE_FONTS + ",built-ins"
        self.proc = None
        self.env = None

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        # No key auto-repeat: a key held until the program has seen it must not
        # turn into a second press when the program is slow to show it.
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp", "-r",
             "-fp", self.font_path] + ([] if self.resets else ["-noreset"]),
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
        r = subprocess.run(list(args), env=self.env, capture_output=True, encoding="utf-8",
                           errors="replace")
        if check and r.returncode != 0:
            raise RuntimeError("%s failed: %s" % (args, r.stderr))
        return r.stdout

    # windows: ids are decimal strings, as the X tools take them
    def windows(self):
        """[(id, title)] of the viewable windows that have a title."""
        with _Xcb(self.name) as x:
            ids = x.tree()
            shown = [w for w, v in zip(ids, x.viewable(ids)) if v]
            return [(str(w), t) for w, t in zip(shown, x.titles(shown)) if t is not None]

    def find_window(self, name, timeout=20.0):
        """Waits for a viewable window whose title (_NET_WM_NAME, else WM_NAME)
        matches name, a regular expression searched for ignoring case; returns
        its id. Every test looks windows up here."""
        pattern = re.compile(name, re.IGNORECASE)

        def find():
            return next((w for w, title in self.windows() if pattern.search(title)), None)
        try:
            return wait_until(find, timeout, what="window " + name)
        except TimeoutError as e:
            try:
                shown = self.windows()
            except RuntimeError as gone:
                shown = gone
            raise TimeoutError("%s (windows shown: %s)" % (e, shown)) from None

    def window_name(self, wid):
        """The window's title, _NET_WM_NAME or else WM_NAME."""
        with _Xcb(self.name) as x:
            title = x.titles([int(wid)])[0]
        if title is None:
            raise RuntimeError("window %s has no title, or is gone" % wid)
        return title

    def window_property(self, wid, name):
        """A property of the window, None when it has none: a text (any type
        of 8-bit items), a list of texts (WM_CLASS, split at its NULs), of atom
        names (ATOM) or of numbers (any other 32-bit type); else the bytes."""
        with _Xcb(self.name) as x:
            atom, = x.atoms(name)
            prop = x.properties([int(wid)], atom)[0] if atom else None
            if prop is None:
                return None
            kind, fmt, value = prop
            if fmt == 8:
                text = _text(prop)
                return text.split("\0") if name == "WM_CLASS" else text
            if fmt != 32:
                return value
            numbers = list(struct.unpack("=%dI" % (len(value) // 4), value))
            return [x.atom_name(a) for a in numbers] if kind == x.ATOM else numbers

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


def scratch_file(prefix, suffix):
    """A new file in this test run's own scratch folder, removed with it at exit."""
    fd, path = tempfile.mkstemp(prefix=prefix, suffix=suffix, dir=SCRATCH)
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
# Error boxes

# The boxes a program on platform/app shows an error in, each with the server
# it shows on (core_fonts of Display): SDL's own message box where the server
# has X core fonts it can use, else a box the program draws itself.
ERROR_BOXES = {"the program's own box": False, "SDL's box": True}


def error_box(d, wid, program):
    """Which of ERROR_BOXES the window is: the program's own box is a normal
    window of the program; SDL's box is a dialog, shown by a child process
    SDL forks for it, that names no process."""
    kind = d.window_property(wid, "_NET_WM_WINDOW_TYPE")
    pid = d.window_property(wid, "_NET_WM_PID")
    if kind == ["_NET_WM_WINDOW_TYPE_NORMAL"] and pid == [program.proc.pid]:
        return "the program's own box"
    if kind == ["_NET_WM_WINDOW_TYPE_DIALOG"] and pid is None:
        return "SDL's box"
    return "a window of type %s from process %s" % (kind, pid)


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
