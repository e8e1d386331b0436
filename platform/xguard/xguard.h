// The X connection's end is an error, not Xlib's exit: once installed, a lost
// connection prints the one line "Error: the connection to the display was
// lost" on standard error and ends the process with exit code 1; a request the
// server refuses prints "Error: the display refused a request: " and the
// server's text, the same way.
//
// The process ends with _exit, after flushing standard output: static
// destructors would otherwise close windows on the dead connection and call
// the handler again from inside exit().
#pragma once

namespace xguard {

// Takes over Xlib's connection and request error handlers (loading Xlib when
// the process has not yet), and, unless the program chose otherwise, SIGPIPE:
// a request written as the server closes the connection is then a lost
// connection too, not a silent death (other broken pipes still end the
// program as before). Install before the video system starts: SDL keeps the
// handler it finds as the one its own safety net ends in. Safe to call again;
// false when there is no Xlib to guard.
bool Install();

// Run once each, in the order added, before the report, on the thread that
// met the error (possibly while the process is already exiting). They must only
// touch what outlives everything: plain flags, files by name, process ids.
// Each layer that owes something at the end (a log's last lines, the commands
// it started) adds its own; a few at most. False when every place is taken.
using LastWords = void (*)();
bool AddLastWords(LastWords lastWords);
void RemoveLastWords(LastWords lastWords);

// The report and the end, for connections found dead outside Xlib's handlers
// (a connection that can no longer be made).
[[noreturn]] void ConnectionLost();

// False when a Wayland client cannot find a server from this environment
// (neither WAYLAND_SOCKET, an absolute WAYLAND_DISPLAY, nor an absolute
// XDG_RUNTIME_DIR): trying one then prints a line of its own on standard error.
bool WaylandReachable();

} // namespace xguard
