// Ogg Vorbis music: one track at a time, decoded on the fly by a streaming
// thread into a 64 KB looping buffer that it tops up every 100 ms. The decoder
// (vorbisfile) is loaded by name when the sound module starts; without it the
// rqOgg* exports do nothing.
//
// Internal to the library: its exports are declared in ravenquill.h.
#pragma once

#include <cstdint>
#include <string>

#include "ravenquill.h"

constexpr uint32_t kOggBufferBytes = 65536;
constexpr uint32_t kOggRefillMs = 100;

// Run by rqSoundInit after a successful start: loads the decoder library.
void OggLoadLibraries();
// Run by SoundShutdown: ends the stream and unloads the decoder.
void OggFree();
// The decoder is loaded and a track is open.
bool OggLoaded();
// Attenuation of rqOggSetVolume in hundredths of a dB.
int32_t OggAttenuation(uint8_t volume);

// The decoder library's file name (RAVENQUILL_VORBISFILE, else
// libvorbisfile.so.3); MCI music decodes Ogg files through the same library.
const std::string& OggLibraryName();
// Tests: another library name, and a refill on the caller's thread.
void OggSetLibraryName(const char* name);
void OggRefillNow();
