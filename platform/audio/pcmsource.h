// The decoders behind Music: WAV files read as they play, and Ogg Vorbis
// through the run-time loaded vorbisfile.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "audio.h"

namespace audio {

// A RIFF WAVE file of integer PCM (8, 16, 24 or 32 bits) or 32-bit floats,
// given out as 16-bit frames of its first two channels. Takes the file over;
// null when it is not such a file.
std::unique_ptr<PcmSource> OpenWavSource(FILE* file);
// An Ogg Vorbis file (the file is taken over); null without the library or
// when the stream does not open.
std::unique_ptr<PcmSource> OpenOggSource(FILE* file, const std::string& vorbisLibrary);
// Either, chosen by the file's first bytes.
std::unique_ptr<PcmSource> OpenMusicSource(const std::string& path,
                                           const std::string& vorbisLibrary);

} // namespace audio
