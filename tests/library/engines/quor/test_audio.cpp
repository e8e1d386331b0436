// The sound service against the real OpenAL library on its null backend, and
// with the library name pointing at nothing or at a library that is no OpenAL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "DAudio.h"
#include "wave_fixtures.h"

namespace {

std::string WriteTemp(const std::string& name, const Bytes& bytes) {
    std::string path = testing::TempDir() + "quor_media_" + std::to_string(::getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// 0.5 s of a 16-bit mono square wave.
Bytes Tone() {
    Bytes samples;
    for (int i = 0; i < 11025; ++i)
        Put16(samples, (i / 25) % 2 ? 0x2000 : 0xE000);
    return SimpleWave(1, 16, 22050, samples);
}

class AudioTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        unsetenv(TAudio::LIBRARY_ENV);
    }
    void TearDown() override { unsetenv(TAudio::LIBRARY_ENV); }
};

TEST_F(AudioTest, LoadsAndPlaysOnTheNullDevice) {
    std::string file = WriteTemp("tone.wav", Tone());
    TAudio audio;
    EXPECT_FALSE(audio.Ready()) << "nothing is opened before the first sound";
    testing::internal::CaptureStdout();
    TSound a = audio.LoadSound(file);
    ASSERT_TRUE(audio.Ready()) << "OpenAL with ALSOFT_DRIVERS=null should open a device";
    TSound b = audio.LoadSound(file);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nFileName: " + file + "\n" + "\nFileName: " + file + "\n");
    // Two loads of one file: two buffers and two sources.
    EXPECT_NE(a.Buffer, 0u);
    EXPECT_NE(a.Id, 0u);
    EXPECT_NE(a.Buffer, b.Buffer);
    EXPECT_NE(a.Id, b.Id);
    audio.Play(a);
    audio.Play(b);
    EXPECT_TRUE(audio.IsPlaying(a));
    EXPECT_TRUE(audio.IsPlaying(b));
    audio.Play(a); // restarts, still playing
    EXPECT_TRUE(audio.IsPlaying(a));
    audio.FreeSound(a);
    EXPECT_EQ(a.Id, 0u);
    EXPECT_FALSE(audio.IsPlaying(a));
    audio.FreeSound(b);
    std::remove(file.c_str());
}

TEST_F(AudioTest, UndecodableFileGivesASilentSound) {
    std::string file = WriteTemp("bad.wav", Bytes{'n', 'o', 'p', 'e'});
    TAudio audio;
    ASSERT_TRUE(audio.Open());
    testing::internal::CaptureStdout();
    TSound s = audio.LoadSound(file);
    TSound missing = audio.LoadSound("no/such/door.wav");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nFileName: " + file + "\n\nFileName: no/such/door.wav\n");
    EXPECT_NE(s.Id, 0u);
    audio.Play(s);
    audio.Play(missing);
    // A later load is not spoiled by anything the silent ones left behind.
    std::string good = WriteTemp("good.wav", Tone());
    testing::internal::CaptureStdout();
    TSound ok = audio.LoadSound(good);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(ok.Id, 0u);
    audio.Play(ok);
    EXPECT_TRUE(audio.IsPlaying(ok));
    for (TSound* x : {&s, &missing, &ok})
        audio.FreeSound(*x);
    std::remove(file.c_str());
    std::remove(good.c_str());
}

TEST_F(AudioTest, WithoutOpenAlEverythingIsANoOp) {
    std::string file = WriteTemp("tone2.wav", Tone());
    // Nothing there, and a library that is no OpenAL.
    for (const char* lib : {"/nonexistent/libopenal.so.1", "libm.so.6"}) {
        setenv(TAudio::LIBRARY_ENV, lib, 1);
        TAudio audio;
        EXPECT_FALSE(audio.Open()) << lib;
        testing::internal::CaptureStdout();
        TSound s = audio.LoadSound(file);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << lib;
        EXPECT_EQ(s.Buffer, 0u);
        EXPECT_EQ(s.Id, 0u);
        audio.Play(s);
        EXPECT_FALSE(audio.IsPlaying(s));
        audio.FreeSound(s);
    }
    std::remove(file.c_str());
}

} // namespace
