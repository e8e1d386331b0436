// Sound channels and WAV samples: a fixed table of channels, samples loaded
// from disk or an archive into static buffers, duplicates that let a sample
// sound several times at once, and the housekeeping that recycles silent
// duplicates.
//
// Internal to the library: its exports are declared in ravenquill.h.
#pragma once

#include <cstdint>
#include <memory>

#include "ravenquill.h"

namespace audio {
class Buffer;
}

constexpr uint16_t kNoSound = 0xFFFF;
constexpr uint32_t kDuplicateKeepMs = 3000;

enum SndState : uint8_t { SndFree = 0, SndStopped = 1, SndPlaying = 2 };

struct TSndChannel {
    uint16_t SampleId = kNoSound;
    uint32_t StopTime = 0;
    bool IsSample = false;
    uint16_t Frequency = 44100;
    uint8_t State = SndFree;
    std::shared_ptr<audio::Buffer> Buffer;
};

// Engine loop, once per pass while initialised: recycles silent duplicates.
void SoundMaintain(uint32_t now);
// The loop's sound pass: SoundMaintain, then the extra work other sound
// families register here (the MCI end notice), all on the main thread.
void SoundLoopPass(uint32_t now);
using SoundLoopFn = void (*)();
SoundLoopFn& SoundLoopExtra();
// Engine shutdown: frees the Ogg stream and every channel, closes the device.
void SoundShutdown();
// First channel that is neither a sample nor playing; -1 when none.
int FindFreeChannel();

// Attenuation in hundredths of a dB for a channel volume and the master volume
// (both 0..100 after the signed-byte rules).
int32_t SoundAttenuation(uint8_t volume, int8_t master);

// Inspection for the engine's other families and for tests.
bool SoundInitialised();
uint8_t SoundChannelCount();
const TSndChannel* SoundChannel(uint16_t index);
