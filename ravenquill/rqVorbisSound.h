// Ogg Vorbis music: one track at a time, decoded on the fly by a streaming
// thread into a 64 KB looping buffer that it tops up every 100 ms. The decoder
// (vorbisfile) is loaded by name when the sound module starts; without it the
// rqOgg* exports do nothing.
#pragma once

#include <cstdint>

#include "rqTypes.h"

RQ_API rqBool rqOggLoad(const char* file);
RQ_API void rqOggPlay(rqBool loop);
RQ_API void rqOggStop();
RQ_API void rqOggPause();
RQ_API rqBool rqOggIsPlaying();
RQ_API void rqOggSetVolume(uint8_t volume);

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

// Tests: the decoder library's file name, and a refill on the caller's thread.
void OggSetLibraryName(const char* name);
void OggRefillNow();
