// The window system's end is an error, not a crash: checks that a display is
// there before SFML opens its window, and ends the game cleanly when the
// connection to it is lost.
#pragma once

// False (after "Error: cannot open the window: no display" on standard
// error) when no display can be reached. The connection it makes stays open
// for the rest of the run, so the server always has a client while the game
// runs.
bool displayReachable();

// From now on a lost X connection, a connection that can no longer be made,
// or a request the X server refuses, ends the process with "Error: " and the
// reason and exit code 1 at once, without Xlib's exit() (or SFML's abort()),
// which would run static destructors under SFML's feet.
void guardDisplayConnection();
