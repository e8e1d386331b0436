/*
 * Tests the audio layer. Mixer buffers are checked for a lock that wraps, a play cursor, repeat
 * counts, duplicates, gains and clipping. The shared mixer is checked as AdvanceClock drives it
 * while no output runs. Music is checked as it streams WAV and Ogg files. Mix pulls interleaved
 * stereo 16-bit frames, Left keeps the left channel, and Fill16 writes little-endian samples
 * through Lock. Chunk, Fmt and Riff build WAV files byte by byte. The music tests write their
 * files into a TempDir and open them with the vorbisfile library.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "audio.h"
#include "ogg_tone.h"
#include "temp_dir.h"
#include "vorbis.h"
#include "wav.h"

namespace {

// The output is always two channels, so frames * 2 values; a mono buffer is heard on both
// channels.
std::vector<int16_t> Mix(audio::Mixer& m, size_t frames) {
    std::vector<int16_t> out(frames * 2);
    m.Mix(out.data(), frames);
    return out;
}

std::vector<int16_t> Left(const std::vector<int16_t>& frames) {
    std::vector<int16_t> l;
    for (size_t i = 0; i < frames.size(); i += 2)
        l.push_back(frames[i]);
    return l;
}

void Fill16(audio::Buffer& b, const std::vector<int16_t>& samples) {
    uint8_t *p1, *p2;
    size_t n1, n2;
    ASSERT_TRUE(b.Lock(0, b.Size(), &p1, &n1, &p2, &n2));
    // Writes only into the first region; locking from 0 over the whole size leaves nothing in the
    // second.
    for (size_t i = 0; i < samples.size() && 2 * i + 1 < n1; ++i) {
        p1[2 * i] = static_cast<uint8_t>(samples[i] & 0xFF);
        p1[2 * i + 1] = static_cast<uint8_t>((samples[i] >> 8) & 0xFF);
    }
}

TEST(Mixer, LockTakesOffsetsModuloTheSizeAndSplitsAtTheWrapAround) {
    audio::Mixer m;
    auto b = m.CreateBuffer({2, 44100, 16}, 64);
    ASSERT_NE(b, nullptr);
    struct Case {
        size_t offset, bytes, at, n1, n2;
    };
    // Offsets wrap modulo 64 and lengths cap at 64. For example, {48, 32} gives 16 bytes at 48 and
    // 16 from the start, and {60, 200} gives 4 bytes then 60. Offset 112 lands at 48.
    for (const Case& c :
         {Case{0, 64, 0, 64, 0}, Case{16, 32, 16, 32, 0}, Case{48, 32, 48, 16, 16},
          Case{60, 200, 60, 4, 60}, Case{64, 4, 0, 4, 0}, Case{64 + 48, 32, 48, 16, 16}}) {
        uint8_t *p1 = nullptr, *p2 = nullptr;
        size_t n1 = 0, n2 = 0;
        ASSERT_TRUE(b->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2)) << c.offset;
        uint8_t *base, *unused;
        size_t whole, none;
        // Locking the whole buffer gives the base address that the first region's offset is
        // measured from.
        b->Lock(0, 64, &base, &whole, &unused, &none);
        EXPECT_EQ(p1 - base, static_cast<std::ptrdiff_t>(c.at)) << c.offset;
        EXPECT_EQ(n1, c.n1) << c.offset;
        EXPECT_EQ(n2, c.n2) << c.offset;
        EXPECT_EQ(p2 == base, c.n2 > 0) << c.offset;
        b->Unlock();
    }
    // 3 bytes hold no whole 4-byte frame and give null, 24 bits and a 300000 rate are refused, and
    // 66 comes back as 64.
    EXPECT_EQ(m.CreateBuffer({2, 44100, 16}, 3), nullptr);
    EXPECT_EQ(m.CreateBuffer({1, 44100, 24}, 30), nullptr);
    EXPECT_EQ(m.CreateBuffer({1, 300000, 16}, 30), nullptr);
    EXPECT_EQ(m.CreateBuffer({2, 44100, 16}, 66)->Size(), 64u);
}

TEST(Mixer, PlayCursorAdvancesWrapsAndStops) {
    audio::Mixer m;
    auto b = m.CreateBuffer({1, 44100, 16}, 16); // 8 frames
    Fill16(*b, {1, 2, 3, 4, 5, 6, 7, 8});
    b->Play(true);
    Mix(m, 3);
    // Three mono 16-bit frames are 6 bytes.
    EXPECT_EQ(b->GetCurrentPosition(), 6u);
    // From frame 3 the buffer plays frames 3 to 7, then wraps to frames 0 and 1, leaving the
    // cursor at frame 2, which is byte 4.
    EXPECT_EQ(Left(Mix(m, 7)), (std::vector<int16_t>{4, 5, 6, 7, 8, 1, 2}));
    EXPECT_EQ(b->GetCurrentPosition(), 4u);
    b->Stop();
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_EQ(b->GetCurrentPosition(), 4u); // stop keeps the cursor
    b->Play(false);
    // From byte 4, six frames remain; they play, the buffer stops, and the cursor returns to 0.
    Mix(m, 10);
    EXPECT_FALSE(b->IsPlaying());
    // The end flag is cleared once it is read.
    EXPECT_TRUE(b->TakeEnded());
    EXPECT_FALSE(b->TakeEnded());
    EXPECT_EQ(b->GetCurrentPosition(), 0u);
}

// A looping buffer mixed right up to its end reports the start, never its
// size: a streaming writer reading the cursor there must not lose a wrap.
TEST(Mixer, CursorNeverReadsTheBuffersSize) {
    struct Case {
        int rate;                      // of the buffer; the output runs at 44100
        std::vector<size_t> pulls;     // frames mixed before each reading
        std::vector<size_t> positions; // bytes
    };
    // At 88200 the buffer moves two frames per output frame, and at 22050 half a frame, so the
    // second case reaches byte 8 after 10 pulled frames. Every exact wrap reads 0, never 16.
    for (const Case& c :
         {Case{44100, {8, 8, 5, 3, 16}, {0, 0, 10, 0, 0}}, Case{88200, {4, 4, 2, 2}, {0, 0, 8, 0}},
          Case{22050, {16, 1, 15}, {0, 0, 0}}}) {
        audio::Mixer m;
        auto b = m.CreateBuffer({1, c.rate, 16}, 16); // 8 frames
        b->Play(true);
        for (size_t i = 0; i < c.pulls.size(); ++i) {
            Mix(m, c.pulls[i]);
            EXPECT_EQ(b->GetCurrentPosition(), c.positions[i]) << c.rate << " " << i;
        }
    }
}

TEST(Mixer, PlayTimesRepeatsThenEnds) {
    audio::Mixer m;
    auto b = m.CreateBuffer({1, 44100, 16}, 6);
    Fill16(*b, {1, 2, 3});
    b->PlayTimes(3);
    // Three plays of the 3-frame buffer fill 9 frames, and the last 2 are silent.
    EXPECT_EQ(Left(Mix(m, 11)), (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0}));
    EXPECT_TRUE(b->TakeEnded());
    b->PlayTimes(0); // counts as one
    EXPECT_EQ(Left(Mix(m, 4)), (std::vector<int16_t>{1, 2, 3, 0}));
    // Played again looping after a counted play: no end.
    b->PlayTimes(2);
    b->Play(true);
    Mix(m, 30);
    EXPECT_TRUE(b->IsPlaying());
}

TEST(Mixer, DuplicatesShareDataAndKeepTheirOwnState) {
    audio::Mixer m;
    auto b = m.CreateBuffer({1, 44100, 16}, 4);
    Fill16(*b, {100, 100});
    b->SetFrequency(22050);
    auto d = b->Duplicate();
    // The duplicate copies the frequency but does not copy the playing state.
    EXPECT_EQ(d->GetFrequency(), 22050u);
    EXPECT_FALSE(d->IsPlaying());
    Fill16(*b, {50, 100}); // written after duplicating: both see it
    d->SetFrequency(0);
    d->SetVolume(audio::kSilence);
    d->Play(false);
    b->SetFrequency(0);
    b->Play(false);
    // With frequency 0, each output frame here takes one buffer frame. The first pull hears only
    // b's frame 0 (50), because d is silent.
    EXPECT_EQ(Mix(m, 1)[0], 50);
    d->SetVolume(0);
    // Both now read frame 1 (100 each), giving 200.
    EXPECT_EQ(Mix(m, 1)[0], 200);
    b.reset();                  // the duplicate keeps the data alive
    EXPECT_EQ(Mix(m, 2)[0], 0); // ran out after its two frames
    EXPECT_FALSE(d->IsPlaying());
    d->Play(false);
    // Restarting d reads frame 0 (50) from the data it still shares after b is gone.
    EXPECT_EQ(Mix(m, 1)[0], 50);
}

TEST(Mixer, GainsAndClipping) {
    EXPECT_FLOAT_EQ(audio::GainOf(0), 1.0f);
    EXPECT_FLOAT_EQ(audio::GainOf(audio::kSilence), 0.0f);
    // 10^(−600/2000) ≈ 0.501, so volumes are in hundredths of a decibel.
    EXPECT_NEAR(audio::GainOf(-600), 0.501f, 0.001f);
    audio::Mixer m;
    auto a = m.CreateBuffer({1, 44100, 16}, 2);
    auto b = m.CreateBuffer({1, 44100, 16}, 2);
    for (auto* buf : {a.get(), b.get()}) {
        Fill16(*buf, {24576});
        buf->Play(true);
    }
    // 24576 + 24576 = 49152, which clips to 32767 on both channels.
    EXPECT_EQ(Mix(m, 1), (std::vector<int16_t>{32767, 32767}));
    b->SetGains(0.5f, 0.0f);
    a->SetGains(0.25f, 1.0f);
    // Left is 24576 × 0.25 + 24576 × 0.5 = 18432, and right is 24576 × 1 + 24576 × 0 = 24576.
    EXPECT_EQ(Mix(m, 1), (std::vector<int16_t>{6144 + 12288, 24576}));
}

// Without a device the shared mixer runs on the caller's clock, so sounds end
// after their length; with one, only the device moves it.
TEST(Mixer, ClockRunsTheSharedMixerOnlyWithoutOutput) {
    ASSERT_FALSE(audio::OutputRunning());
    // 4410 mono frames at 44100 last 0.1 s; 0.0999 falls short of that, and 0.0999 + 0.0002 passes
    // it.
    auto b = audio::SharedMixer().CreateBuffer({1, 44100, 16}, 2 * 4410); // 0.1 s
    b->Play(false);
    audio::AdvanceClock(0.0999);
    EXPECT_TRUE(b->IsPlaying());
    audio::AdvanceClock(0.0002);
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_TRUE(b->TakeEnded());

    audio::SetNullOutput(true);
    ASSERT_TRUE(audio::AcquireOutput());
    EXPECT_TRUE(audio::OutputRunning());
    b->Play(false);
    // While an output runs, the clock does not move the shared mixer, so five seconds leave the
    // sound playing.
    audio::AdvanceClock(5);
    EXPECT_TRUE(b->IsPlaying());
    audio::ReleaseOutput();
    audio::SetNullOutput(false);
    EXPECT_FALSE(audio::OutputRunning());
    audio::AdvanceClock(0.2);
    EXPECT_FALSE(b->IsPlaying());
}

// --- Music decoded as it plays ---

std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> v(id, id + 4);
    // The size field counts the body only; an odd body gets one pad byte that the size leaves out.
    PutLe(v, static_cast<uint32_t>(body.size()), 4);
    v.insert(v.end(), body.begin(), body.end());
    if (body.size() % 2)
        v.push_back(0);
    return v;
}

std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                         uint16_t subTag = 0) {
    std::vector<uint8_t> f;
    // Bytes per frame: for example, 2 channels × 16 bits / 8 = 4.
    uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    PutLe(f, tag, 2);
    PutLe(f, channels, 2);
    PutLe(f, rate, 4);
    PutLe(f, rate * align, 4);
    PutLe(f, align, 2);
    PutLe(f, bits, 2);
    // The extensible extra holds size 22, valid bits, channel mask 3, and the sub-format tag in
    // the first two bytes of the GUID. The rest of the GUID is filled with 0x11 up to 40 bytes.
    if (tag == 0xFFFE) {
        PutLe(f, 22, 2);
        PutLe(f, bits, 2);
        PutLe(f, 3, 4);
        PutLe(f, subTag, 2);
        f.resize(40, 0x11);
    }
    return f;
}

std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
    for (const auto& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
    // The RIFF size counts "WAVE" plus every chunk.
    PutLe(v, static_cast<uint32_t>(body.size()), 4);
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

std::vector<uint8_t> Bytes32(const std::vector<uint32_t>& xs) {
    std::vector<uint8_t> v;
    for (uint32_t x : xs)
        PutLe(v, x, 4);
    return v;
}

std::vector<uint8_t> Floats(const std::vector<float>& xs) {
    std::vector<uint8_t> v;
    for (float x : xs) {
        uint32_t u;
        std::memcpy(&u, &x, 4);
        PutLe(v, u, 4);
    }
    return v;
}

TEST(Music, WavFilesStreamAsSixteenBitFrames) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<int16_t> frames; // interleaved stereo as mixed
    };
    std::vector<uint8_t> stereo16 = Pcm16({1000, -1000, 2000, -2000});
    // 8-bit samples are unsigned: 0, 128 and 255 become −32768, 0 and 32512. 24- and 32-bit
    // samples keep their top 16 bits, so 0xFF0000 gives −256 and 0xFFFF0000 gives −1. Floats scale
    // by 32767, so 0.5 becomes 16384, and 2.0 is clamped.
    std::vector<Case> cases = {
        {"pcm8", Riff({Chunk("fmt ", Fmt(1, 1, 44100, 8)), Chunk("data", {0, 128, 255})}),
         {-32768, -32768, 0, 0, 32512, 32512}},
        {"pcm16", Riff({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", stereo16)}),
         {1000, -1000, 2000, -2000}},
        {"pcm24", Riff({Chunk("fmt ", Fmt(1, 1, 44100, 24)), Chunk("data", {0x56, 0x34, 0x12, 0, 0, 0xFF})}),
         {0x1234, 0x1234, -256, -256}},
        {"pcm32", Riff({Chunk("fmt ", Fmt(1, 1, 44100, 32)), Chunk("data", Bytes32({0x12345678u, 0xFFFF0000u}))}),
         {0x1234, 0x1234, -1, -1}},
        {"float", Riff({Chunk("fmt ", Fmt(3, 2, 44100, 32)), Chunk("data", Floats({0.5f, -1.0f, 2.0f, 0.0f}))}),
         {16384, -32767, 32767, 0}},
        // Extensible format, an odd-sized chunk before the data, three
        // channels of which two are heard.
        {"extensible", Riff({Chunk("LIST", {1, 2, 3}), Chunk("fmt ", Fmt(0xFFFE, 3, 44100, 16, 1)),
                             Chunk("data", Pcm16({10, 20, 30, 40, 50, 60}))}),
         {10, 20, 40, 50}},
        // A data chunk that claims more than the file holds plays what is there.
        {"cut", [&] {
             auto v = Riff({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", stereo16)});
             // This is the low byte of the data chunk's size, which now claims 240 bytes when only
             // 8 follow.
             v[v.size() - stereo16.size() - 4] = 0xF0;
             return v;
         }(),
         {1000, -1000, 2000, -2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir / (std::string(c.name) + ".wav");
        WriteFile(path, c.file);
        audio::Mixer m;
        auto music = audio::Music::Open(path, audio::kVorbisFileLibrary, &m);
        ASSERT_NE(music, nullptr);
        music->Play();
        std::vector<int16_t> expected = c.frames;
        expected.insert(expected.end(), 4, 0);
        // Two frames are pulled past the end, and they must be silent.
        EXPECT_EQ(Mix(m, c.frames.size() / 2 + 2), expected);
        EXPECT_FALSE(music->IsPlaying());
        EXPECT_TRUE(music->TakeEndNotice());
        // From the start again.
        music->Play(true);
        EXPECT_EQ(Mix(m, 1), std::vector<int16_t>(c.frames.begin(), c.frames.begin() + 2));
    }
    // These files are refused: ADPCM, 12-bit samples, no fmt chunk, a file that ends inside a
    // chunk header, and a MIDI file.
    for (auto [name, file] : std::vector<std::pair<const char*, std::vector<uint8_t>>>{
             {"adpcm", Riff({Chunk("fmt ", Fmt(2, 1, 44100, 4)), Chunk("data", {1, 2})})},
             {"bits12", Riff({Chunk("fmt ", Fmt(1, 1, 44100, 12)), Chunk("data", {1, 2})})},
             {"nofmt", Riff({Chunk("data", stereo16)})},
             {"short", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm'}},
             {"midi", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96}}}) {
        std::string path = dir / (std::string(name) + ".wav");
        WriteFile(path, file);
        EXPECT_EQ(audio::Music::Open(path, audio::kVorbisFileLibrary), nullptr) << name;
    }
    EXPECT_EQ(audio::Music::Open(dir / "missing.wav", audio::kVorbisFileLibrary), nullptr);
}

// Opening reads only the header and each mix decodes what it plays:
// samples appended to the file after the music started are heard.
TEST(Music, DecodesAsItPlays) {
    TempDir dir;
    std::string path = dir / "growing.wav";
    std::vector<int16_t> first(10000, 111), second(3000, 222);
    auto file = MakeWav({1, 1, 44100, 16}, Pcm16(first));
    // Bytes 40 to 43 hold the data length of the file MakeWav builds; 0x7FFFFFFF lies far past its
    // end.
    file[40] = 0xFF; // a data length that the file has not reached yet
    file[41] = 0xFF;
    file[42] = 0xFF;
    file[43] = 0x7F;
    WriteFile(path, file);
    audio::Mixer m;
    auto music = audio::Music::Open(path, audio::kVorbisFileLibrary, &m);
    ASSERT_NE(music, nullptr);
    music->Play();
    EXPECT_EQ(Left(Mix(m, 1000)), std::vector<int16_t>(1000, 111));
    FILE* f = std::fopen(path.c_str(), "ab");
    auto more = Pcm16(second);
    std::fwrite(more.data(), 1, more.size(), f);
    std::fclose(f);
    // 9000 of the first samples remain, then the 3000 appended after opening, then one silent
    // frame once the file runs out.
    std::vector<int16_t> expected(9000, 111);
    expected.insert(expected.end(), 3000, 222);
    expected.push_back(0);
    EXPECT_EQ(Left(Mix(m, 12001)), expected);
    EXPECT_TRUE(music->TakeEndNotice());
}

TEST(Music, OggMatchesTheReferenceDecoderAndNeedsTheLibrary) {
    TempDir dir;
    std::string path = dir / "tone.ogg";
    ASSERT_TRUE(WriteOgg(path, TwoLevelTone(), 2, 44100));
    std::vector<int16_t> expected = ReadOgg(path);
    // Two channels of 44100 frames, one second of audio.
    ASSERT_EQ(expected.size(), 2u * 44100);
    audio::Mixer m;
    auto music = audio::Music::Open(path, audio::kVorbisFileLibrary, &m);
    ASSERT_NE(music, nullptr);
    music->Play();
    // In pieces of a device's size, not of the decoder's blocks.
    std::vector<int16_t> heard;
    for (int i = 0; i < 43; ++i) {
        auto part = Mix(m, 1024);
        heard.insert(heard.end(), part.begin(), part.end());
    }
    // 43 × 1024 = 44032 frames, so this pull takes 73 frames: the last 68 of the file and 5 silent
    // ones, the 10 zeros checked below.
    auto last = Mix(m, 44100 - 43 * 1024 + 5);
    heard.insert(heard.end(), last.begin(), last.end());
    ASSERT_EQ(std::vector<int16_t>(heard.begin(), heard.begin() + 2 * 44100), expected);
    EXPECT_EQ(std::vector<int16_t>(heard.begin() + 2 * 44100, heard.end()),
              std::vector<int16_t>(10, 0));
    EXPECT_TRUE(music->TakeEndNotice());

    EXPECT_EQ(audio::Music::Open(path, "/nonexistent/libvorbisfile.so.3", &m), nullptr);
    EXPECT_EQ(audio::LoadVorbis("/nonexistent/libvorbisfile.so.3"), nullptr);
    // The library loads, but LoadVorbis gives null for it.
    EXPECT_EQ(audio::LoadVorbis("libz.so.1"), nullptr); // loads, but is not vorbisfile
    auto api = audio::LoadVorbis(audio::kVorbisFileLibrary);
    ASSERT_NE(api, nullptr);
    // A second load returns the same pointer.
    EXPECT_EQ(audio::LoadVorbis(audio::kVorbisFileLibrary), api); // loaded once
}

} // namespace
