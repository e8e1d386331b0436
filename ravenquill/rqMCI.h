// MCI-style music: one media file (WAV or Ogg Vorbis, decoded as it plays
// through the library's run-time loaded vorbisfile) played on one device,
// with an end notice sent to the engine window, which restarts a looping file
// (MM_MCINOTIFY -> MciReplay). Also the full-screen display-mode switch.
//
// Internal to the library: its exports are declared in ravenquill.h.
#pragma once

#include <cstdint>

#include "ravenquill.h"

// The window procedure's answer to a successful end of play.
void MciReplay();
// Once per loop pass on the main thread: turns the end of play into an
// MM_MCINOTIFY message for the engine window.
void MciPoll();
// The open device id, 0 when none.
uint16_t MciDevice();

// Switches to the start width, height and colour depth with the given refresh
// rate, falling back to the default rate and then to the stored mode. Always
// true.
bool SetDisplayMode(uint8_t frequency);

// The display operations SetDisplayMode uses, replaceable for tests.
struct DisplayModeApi {
    virtual ~DisplayModeApi() = default;
    virtual bool Test(int width, int height, int bits, int frequency) = 0;
    virtual bool Apply(int width, int height, int bits, int frequency) = 0;
    virtual void Restore() = 0;
};
bool SetDisplayModeWith(DisplayModeApi& api, int width, int height, int bits, uint8_t frequency);
