/*
 * Writes and reads Ogg Vorbis audio for tests. WriteOgg encodes interleaved floats through
 * WriteOggVorbis at quality 0.5 with stream serial 1, and TwoLevelTone builds a stereo signal
 * whose loudness changes halfway. ReadOgg decodes a whole file back into interleaved 16-bit
 * samples with vorbisfile.
 */
#include "ogg_tone.h"

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "ogg_writer.h"

bool WriteOgg(const std::string& path, const std::vector<float>& samples, int channels, int rate) {
    return WriteOggVorbis(path, samples,
                          {.channels = channels, .rate = rate, .quality = 0.5f, .serial = 1});
}

std::vector<float> TwoLevelTone() {
    const int rate = 44100;
    std::vector<float> s;
    s.reserve(rate * 2);
    for (int i = 0; i < rate; ++i) {
        // Samples 0..22049 get amplitude 0.5 and samples 22050 onward get 0.1. Each value is
        // pushed twice, once per channel, for 88200 floats in all.
        float a = i < rate / 2 ? 0.5f : 0.1f;
        float v = a * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / rate));
        s.push_back(v);
        s.push_back(v);
    }
    return s;
}

std::vector<int16_t> ReadOgg(const std::string& path, int* channels, long* rate) {
    std::vector<int16_t> out;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0)
        return out;
    if (vorbis_info* info = ov_info(&vf, -1)) {
        if (channels)
            *channels = info->channels;
        if (rate)
            *rate = info->rate;
    }
    char buf[8192];
    int section = 0;
    for (;;) {
        // The arguments ask for little-endian (0), 16-bit (2), signed (1) samples. OV_HOLE marks a
        // gap in the stream and is skipped. End of file (0) or any other error ends the loop,
        // keeping what was decoded so far.
        long n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section);
        if (n == OV_HOLE)
            continue;
        if (n <= 0)
            break;
        const auto* s = reinterpret_cast<const uint8_t*>(buf);
        // Bytes are joined low byte first, matching the little-endian request above.
        for (long i = 0; i + 1 < n; i += 2)
            out.push_back(static_cast<int16_t>(s[i] | (s[i + 1] << 8)));
    }
    ov_clear(&vf);
    return out;
}
