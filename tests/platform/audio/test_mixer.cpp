#include <gtest/gtest.h>

#include "audio.h"

namespace {

std::vector<int16_t> Mix(audio::Mixer& m, size_t frames) {
    std::vector<int16_t> out(frames * 2);
    m.Mix(out.data(), frames);
    return out;
}

TEST(Mixer, LockSplitsAtTheWrapAround) {
    audio::Mixer m;
    auto b = m.CreateBuffer({2, 44100, 16}, 64);
    ASSERT_NE(b, nullptr);
    struct Case {
        size_t offset, bytes, n1, n2;
    };
    for (const Case& c :
         {Case{0, 64, 64, 0}, Case{16, 32, 32, 0}, Case{48, 32, 16, 16}, Case{60, 200, 4, 60}}) {
        uint8_t *p1 = nullptr, *p2 = nullptr;
        size_t n1 = 0, n2 = 0;
        ASSERT_TRUE(b->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2));
        EXPECT_EQ(n1, c.n1);
        EXPECT_EQ(n2, c.n2);
        EXPECT_EQ(p2 != nullptr, c.n2 > 0);
        b->Unlock();
    }
    uint8_t *p1, *p2;
    size_t n1, n2;
    EXPECT_FALSE(b->Lock(64, 4, &p1, &n1, &p2, &n2));
    EXPECT_EQ(m.CreateBuffer({2, 44100, 16}, 3), nullptr);
    EXPECT_EQ(m.CreateBuffer({1, 44100, 24}, 30), nullptr);
    EXPECT_EQ(m.CreateBuffer({2, 44100, 16}, 66)->Size(), 64u);
}

TEST(Mixer, PlayCursorAdvancesWrapsAndStops) {
    audio::Mixer m;
    auto b = m.CreateBuffer({1, 44100, 16}, 16); // 8 frames
    uint8_t *p1, *p2;
    size_t n1, n2;
    b->Lock(0, 16, &p1, &n1, &p2, &n2);
    for (int i = 0; i < 8; ++i)
        p1[2 * i] = static_cast<uint8_t>(i + 1);
    b->Play(true);
    Mix(m, 3);
    EXPECT_EQ(b->GetCurrentPosition(), 6u);
    auto out = Mix(m, 7); // frames 3..7, then 0, 1 again
    std::vector<int16_t> left;
    for (size_t i = 0; i < out.size(); i += 2)
        left.push_back(out[i]);
    EXPECT_EQ(left, (std::vector<int16_t>{4, 5, 6, 7, 8, 1, 2}));
    EXPECT_EQ(b->GetCurrentPosition(), 4u);
    b->Stop();
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_EQ(b->GetCurrentPosition(), 4u); // stop keeps the cursor
    b->Play(false);
    Mix(m, 10);
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_TRUE(b->TakeEnded());
    EXPECT_FALSE(b->TakeEnded());
    EXPECT_EQ(b->GetCurrentPosition(), 0u);
}

TEST(Mixer, DuplicatesShareDataAndKeepTheirOwnState) {
    audio::Mixer m;
    auto b = m.CreateBuffer({1, 44100, 16}, 4);
    uint8_t *p1, *p2;
    size_t n1, n2;
    b->Lock(0, 4, &p1, &n1, &p2, &n2);
    p1[0] = 100;
    p1[2] = 100;
    b->SetFrequency(22050);
    auto d = b->Duplicate();
    EXPECT_EQ(d->GetFrequency(), 22050u);
    EXPECT_FALSE(d->IsPlaying());
    p1[0] = 50; // written after duplicating: both see it
    d->SetFrequency(0);
    d->SetVolume(audio::kSilence);
    d->Play(false);
    b->SetFrequency(0);
    b->Play(false);
    EXPECT_EQ(Mix(m, 1)[0], 50);
    d->SetVolume(0);
    EXPECT_EQ(Mix(m, 1)[0], 200);
    b.reset();                  // the duplicate keeps the data alive
    EXPECT_EQ(Mix(m, 2)[0], 0); // ran out after its two frames
    EXPECT_FALSE(d->IsPlaying());
    d->Play(false);
    EXPECT_EQ(Mix(m, 1)[0], 50);
}

TEST(Mixer, GainAndClipping) {
    EXPECT_FLOAT_EQ(audio::GainOf(0), 1.0f);
    EXPECT_FLOAT_EQ(audio::GainOf(audio::kSilence), 0.0f);
    EXPECT_NEAR(audio::GainOf(-600), 0.501f, 0.001f);
    audio::Mixer m;
    auto a = m.CreateBuffer({1, 44100, 16}, 2);
    auto b = m.CreateBuffer({1, 44100, 16}, 2);
    for (auto* buf : {a.get(), b.get()}) {
        uint8_t *p1, *p2;
        size_t n1, n2;
        buf->Lock(0, 2, &p1, &n1, &p2, &n2);
        p1[0] = 0x00;
        p1[1] = 0x60; // 24576
        buf->Play(true);
    }
    EXPECT_EQ(Mix(m, 1)[0], 32767);
}

} // namespace
