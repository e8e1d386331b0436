// Formats added to the registry and the registry freed: a process of its own,
// so the shared registry of the other texture tests stays untouched.
#include <gtest/gtest.h>

#include "dstreammem.h"
#include "image_fixtures.h"

namespace {

Bytes Tga1x1(uint32_t color) {
    Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0x20};
    Append(b, {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), uint8_t(color >> 24)});
    return b;
}

// Records the first bytes it is shown and accepts streams that start with "ZZ".
struct TProbeFormat : TTexture2dFormat {
    std::vector<Bytes>* Seen;
    explicit TProbeFormat(std::vector<Bytes>* seen) : Seen(seen) {}
    bool CheckFormat(TStream* stream) override {
        Bytes head(4);
        head.resize(size_t(stream->Read(head.data(), 4)));
        Seen->push_back(head);
        return head.size() >= 2 && head[0] == 'Z' && head[1] == 'Z';
    }
    bool Load(TStream* stream, std::unique_ptr<TTexture2d>& image) override {
        uint8_t head[2];
        stream->ReadBuffer(head, 2); // the accepted bytes come again
        auto img = std::make_unique<TTexture2dRgba>(1, 1);
        img->SetPixel(0, 0, BLUE);
        image = std::move(img);
        return head[0] == 'Z';
    }
};

TEST(TextureRegistry, LaterFormatsSeeTheSameFirstBytes) {
    std::vector<Bytes> seen;
    RegistTexture2dFormat(std::make_unique<TProbeFormat>(&seen));
    // A memory stream over a text, as the system's callers hand them in.
    std::string text = "ZZ-not-an-image-of-any-other-kind";
    TStreamMem mem;
    mem.Init(text.data(), int64_t(text.size()), false);
    std::unique_ptr<TTexture2d> image;
    ASSERT_TRUE(LoadTexture2d(&mem, image));
    EXPECT_EQ(AsRgba(image).GetPixel(0, 0), BLUE);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (Bytes{'Z', 'Z', '-', 'n'}));
    mem.Done();

    // Not accepted by anyone: false, and the probe saw the start once more.
    TBytesStream other(Bytes(30, 'x'));
    EXPECT_FALSE(LoadTexture2d(&other, image));
    EXPECT_EQ(image, nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (Bytes{'x', 'x', 'x', 'x'}));

    FreeFormats();
    TBytesStream tga(Tga1x1(RED));
    EXPECT_FALSE(LoadTexture2d(&tga, image)); // no formats left
}

} // namespace
