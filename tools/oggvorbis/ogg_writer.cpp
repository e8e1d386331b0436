/*
 * Encodes interleaved floats with libvorbis into one Ogg logical stream written to path plus
 * ".tmp". The three header packets are flushed first, then audio goes through analysis, bitrate
 * management and paging in chunks of up to 1024 frames. All encoder and stream state is cleared
 * before the file is closed, then the file is renamed over path or removed on failure.
 */
#include "ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>

namespace {

bool WritePage(FILE* f, const ogg_page& page) {
    return std::fwrite(page.header, 1, size_t(page.header_len), f) == size_t(page.header_len) &&
           std::fwrite(page.body, 1, size_t(page.body_len), f) == size_t(page.body_len);
}

} // namespace

bool WriteOggVorbis(const std::string& path, const std::vector<float>& samples,
                    const OggVorbisFormat& format) {
    if (format.channels < 1)
        return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, format.channels, format.rate, format.quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, format.serial);

    bool ok = true;
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page og;
    // Flushing forces the headers onto their own pages, ahead of any audio page.
    while (ogg_stream_flush(&os, &og))
        ok = ok && WritePage(f, og);

    const size_t channels = size_t(format.channels);
    // A trailing partial frame is dropped: 5 stereo samples make 2 frames.
    const size_t frames = samples.size() / channels;
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min<size_t>(1024, frames - pos);
        if (n == 0) {
            // Writing zero frames tells the encoder the input has ended, so the blocks drained
            // below finish the stream.
            vorbis_analysis_wrote(&vd, 0); // the end of the stream
        } else {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            // Deinterleaves the samples: in stereo at pos 0, frame i = 1, channel 1 reads
            // samples[3].
            for (size_t i = 0; i < n; ++i)
                for (size_t c = 0; c < channels; ++c)
                    buf[c][i] = samples[(pos + i) * channels + c];
            vorbis_analysis_wrote(&vd, int(n));
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    // Once a write fails, ok stays false; pages are still drained but no longer
                    // written.
                    ok = ok && WritePage(f, og);
                    eos = eos || ogg_page_eos(&og);
                }
            }
        }
        // The pass that signalled the end drains everything, so the loop stops after it even if no
        // end-of-stream page came out.
        eos = eos || n == 0;
    }
    while (ogg_stream_flush(&os, &og))
        ok = ok && WritePage(f, og);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // fclose runs even when ok is already false, so the handle is always released.
    ok = std::fclose(f) == 0 && ok;
    if (ok)
        ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(tmp.c_str());
    return ok;
}
