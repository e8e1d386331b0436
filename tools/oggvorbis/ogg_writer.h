// Writes float samples as an Ogg Vorbis file.
#pragma once

#include <string>
#include <vector>

struct OggVorbisFormat {
    int channels = 1;
    int rate = 44100;
    float quality = 0.3f; // libvorbis' VBR quality, -0.1 to 1
    int serial = 1;       // the logical stream's serial number
};

// samples: interleaved, -1..1, a whole number of frames. The file is written
// beside path and renamed over it once complete, so a failed write leaves no
// half file. False when it cannot be written or the encoder refuses the format.
bool WriteOggVorbis(const std::string& path, const std::vector<float>& samples,
                    const OggVorbisFormat& format);
