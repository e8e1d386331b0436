/*
 * Tests DecodeWave and LoadWaveFile against RIFF WAVE files built in memory by the fixture
 * helpers. Each test lays out chunk bytes, decodes them into a TWaveData, and checks the format,
 * the rate and the sample bytes. The cases cover the four PCM channel and bit combinations,
 * unknown chunks and chunk order, a data chunk cut short, inputs that must be refused with Data
 * left empty, and a chunk size that points past the end of the buffer.
 */
#include <gtest/gtest.h>

#include "DAudio.h"
#include "wave_fixtures.h"

namespace {

// Eight bytes split into whole frames for every format: 8 mono 8-bit, 4 mono 16-bit, 4 stereo
// 8-bit or 2 stereo 16-bit frames, so no case loses bytes to frame rounding.
const Bytes SAMPLES = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(WaveReader, PcmFormats) {
    struct Case {
        uint16_t channels, bits;
        int32_t format;
    } cases[] = {
        {1, 8, WAVE_FORMAT_MONO8},
        {1, 16, WAVE_FORMAT_MONO16},
        {2, 8, WAVE_FORMAT_STEREO8},
        {2, 16, WAVE_FORMAT_STEREO16},
    };
    for (const Case& c : cases) {
        Bytes file = SimpleWave(c.channels, c.bits, 22050, SAMPLES);
        TWaveData w;
        ASSERT_TRUE(DecodeWave(file.data(), file.size(), w)) << c.channels << "/" << c.bits;
        EXPECT_EQ(w.Format, c.format);
        EXPECT_EQ(w.Frequency, 22050);
        EXPECT_EQ(w.Data, SAMPLES);
    }
}

TEST(WaveReader, UnknownChunksAreSkipped) {
    Bytes chunks;
    // PutChunk writes size 3 but appends a pad byte, so the reader must step over 3 + 1 bytes to
    // find "fmt " at the next even offset.
    PutChunk(chunks, "JUNK", Bytes(3, 0xAA)); // odd size: padded to 4
    PutChunk(chunks, "fmt ", FmtBody(1, 1, 8000, 16));
    PutChunk(chunks, "LIST", Bytes{'I', 'N', 'F', 'O'});
    PutChunk(chunks, "data", SAMPLES);
    // A chunk after "data" must not change what was read from it.
    PutChunk(chunks, "cue ", Bytes(8, 0));
    Bytes file = Riff(chunks);
    TWaveData w;
    ASSERT_TRUE(DecodeWave(file.data(), file.size(), w));
    EXPECT_EQ(w.Format, WAVE_FORMAT_MONO16);
    EXPECT_EQ(w.Frequency, 8000);
    EXPECT_EQ(w.Data, SAMPLES);

    // A longer "fmt " (extension bytes) and the data chunk first still read.
    Bytes ext = FmtBody(1, 2, 44100, 16);
    // Adds a two-byte extension size, making the fmt body 18 bytes instead of 16; the reader must
    // still accept it.
    Put16(ext, 0);
    Bytes reordered;
    PutChunk(reordered, "data", SAMPLES);
    PutChunk(reordered, "fmt ", ext);
    file = Riff(reordered);
    ASSERT_TRUE(DecodeWave(file.data(), file.size(), w));
    EXPECT_EQ(w.Format, WAVE_FORMAT_STEREO16);
    EXPECT_EQ(w.Data, SAMPLES);
}

TEST(WaveReader, CutDataKeepsWholeFrames) {
    Bytes file = SimpleWave(2, 16, 11025, SAMPLES);
    // The data chunk header still says 8, but only 5 bytes follow; with a stereo 16-bit frame of 4
    // bytes, the reader keeps 4 and drops the odd one.
    file.resize(file.size() - 3); // the data chunk claims 8 bytes, 5 remain
    TWaveData w;
    ASSERT_TRUE(DecodeWave(file.data(), file.size(), w));
    EXPECT_EQ(w.Data, (Bytes{1, 2, 3, 4})); // one stereo 16-bit frame
}

TEST(WaveReader, RefusesWhatItCannotPlay) {
    // Wraps a given fmt body, plus the shared samples unless withData is false, in a RIFF header.
    auto riffWith = [](const Bytes& fmt, bool withData = true) {
        Bytes chunks;
        PutChunk(chunks, "fmt ", fmt);
        if (withData)
            PutChunk(chunks, "data", SAMPLES);
        return Riff(chunks);
    };
    Bytes notRiff = SimpleWave(1, 8, 8000, SAMPLES);
    // Offset 0 holds the first byte of the "RIFF" tag.
    notRiff[0] = 'X';
    Bytes notWave = SimpleWave(1, 8, 8000, SAMPLES);
    // Offset 8 holds the first byte of "WAVE", after the 4-byte tag and the 4-byte size.
    notWave[8] = 'X';
    Bytes shortFmt = FmtBody(1, 1, 8000, 8);
    // Cutting the 16-byte fmt body to 14 drops the bits-per-sample field.
    shortFmt.resize(14);
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"not RIFF", notRiff},
        {"not WAVE", notWave},
        {"float samples", riffWith(FmtBody(3, 1, 8000, 32))},
        {"24 bits", riffWith(FmtBody(1, 1, 8000, 24))},
        {"3 channels", riffWith(FmtBody(1, 3, 8000, 16))},
        {"no channels", riffWith(FmtBody(1, 0, 8000, 16))},
        {"rate 0", riffWith(FmtBody(1, 1, 0, 16))},
        {"short fmt", riffWith(shortFmt)},
        {"no data chunk", riffWith(FmtBody(1, 1, 8000, 16), false)},
        {"no fmt chunk",
         [] {
             Bytes c;
             PutChunk(c, "data", SAMPLES);
             return Riff(c);
         }()},
        {"header only", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
    };
    for (const Case& c : cases) {
        TWaveData w;
        // A refused file must also leave Data empty, not partly filled.
        EXPECT_FALSE(DecodeWave(c.file.data(), c.file.size(), w)) << c.what;
        EXPECT_TRUE(w.Data.empty()) << c.what;
    }
    TWaveData w;
    EXPECT_FALSE(LoadWaveFile("no/such/file.wav", w));
}

TEST(WaveReader, HugeChunkSizesStayInBounds) {
    Bytes chunks;
    PutChunk(chunks, "fmt ", FmtBody(1, 1, 8000, 8));
    // A "JUNK" header claims 0xFFFFFFFF bytes while only 2 follow; the reader must reject the file
    // rather than skip past the buffer to look for a data chunk.
    chunks.insert(chunks.end(), {'J', 'U', 'N', 'K', 0xFF, 0xFF, 0xFF, 0xFF, 1, 2});
    Bytes file = Riff(chunks);
    TWaveData w;
    EXPECT_FALSE(DecodeWave(file.data(), file.size(), w));
}

} // namespace
