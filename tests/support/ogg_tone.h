// Writes a small Ogg Vorbis file for tests.
#pragma once

#include <string>
#include <vector>

#include <cstdint>

// samples: interleaved floats in -1..1.
bool WriteOgg(const std::string& path, const std::vector<float>& samples, int channels, int rate);

// One second of stereo 44.1 kHz: 440 Hz at amplitude 0.5 for the first half,
// 0.1 for the second, so a test can tell where in the track the output is.
std::vector<float> TwoLevelTone();

// The whole file decoded by vorbisfile itself (linked here, independent of
// the code under test): 16-bit samples, interleaved. Empty when it fails.
std::vector<int16_t> ReadOgg(const std::string& path, int* channels = nullptr,
                             long* rate = nullptr);
