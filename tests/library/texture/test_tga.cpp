#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "formats/dtga.h"
#include "image_fixtures.h"

namespace {

struct Header {
    uint8_t idLength = 0, colorMapType = 0, imageType = 2;
    uint16_t mapLength = 0;
    uint8_t mapEntrySize = 0;
    uint16_t width = 2, height = 2;
    uint8_t depth = 32, desc = 0;
};

Bytes TgaHeader(const Header& h) {
    Bytes b;
    Append(b, {h.idLength, h.colorMapType, h.imageType});
    Add16(b, 0);
    Add16(b, h.mapLength);
    b.push_back(h.mapEntrySize);
    Add16(b, 0);
    Add16(b, 0);
    Add16(b, h.width);
    Add16(b, h.height);
    Append(b, {h.depth, h.desc});
    return b;
}

// One file pixel (blue, green, red, alpha) for a packed colour.
void AddPixel(Bytes& b, uint32_t c, int bpp) {
    Append(b, {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    if (bpp == 4)
        b.push_back(uint8_t(c >> 24));
}

std::unique_ptr<TTexture2d> LoadTga(const Bytes& bytes, bool expectOk = true) {
    TBytesStream s(bytes);
    std::unique_ptr<TTexture2d> image;
    TTexture2dFormatTga format;
    EXPECT_EQ(format.Load(&s, image), expectOk);
    if (!expectOk) {
        EXPECT_EQ(image, nullptr);
    }
    return image;
}

const uint32_t HALF = PackTexel(1, 2, 3, 128);

// File order: RED, GREEN on the first file row, BLUE, HALF on the second.
TEST(TgaFormat, RowOrderFollowsImageDesc) {
    struct Case {
        uint8_t desc;
        uint32_t topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {0x00, BLUE, HALF, RED, GREEN}, // bottom-up: first file row is the bottom
        {0x08, BLUE, HALF, RED, GREEN}, // alpha bits do not matter
        {0x20, RED, GREEN, BLUE, HALF}, // top-down
        {0x28, RED, GREEN, BLUE, HALF}, {0x30, GREEN, RED, HALF, BLUE}, // top-down, right to left
        {0x10, HALF, BLUE, GREEN, RED},                                 // bottom-up, right to left
    };
    for (const Case& c : cases) {
        for (int bpp : {4, 3}) {
            Header h;
            h.desc = c.desc;
            h.depth = uint8_t(bpp * 8);
            Bytes b = TgaHeader(h);
            for (uint32_t px : {RED, GREEN, BLUE, HALF})
                AddPixel(b, px, bpp);
            auto image = LoadTga(b);
            const TTexture2dRgba& img = AsRgba(image);
            auto expect = [&](uint32_t v) { return bpp == 4 ? v : (v | 0xFF000000u); };
            SCOPED_TRACE(testing::Message() << "desc " << int(c.desc) << " bpp " << bpp);
            EXPECT_EQ(img.GetPixel(0, 0), expect(c.topLeft));
            EXPECT_EQ(img.GetPixel(1, 0), expect(c.topRight));
            EXPECT_EQ(img.GetPixel(0, 1), expect(c.bottomLeft));
            EXPECT_EQ(img.GetPixel(1, 1), expect(c.bottomRight));
        }
    }
}

TEST(TgaFormat, MemoryBytesAreRgba) {
    Header h;
    h.width = 1;
    h.height = 1;
    Bytes b = TgaHeader(h);
    Append(b, {0x30, 0x20, 0x10, 0x40}); // blue, green, red, alpha
    auto image = LoadTga(b);
    const uint8_t* p = image->Data();
    EXPECT_EQ((Bytes{p[0], p[1], p[2], p[3]}), (Bytes{0x10, 0x20, 0x30, 0x40}));
}

TEST(TgaFormat, IdFieldAndColourMapAreSkipped) {
    Header h;
    h.idLength = 5;
    h.colorMapType = 1;
    h.mapLength = 3;
    h.mapEntrySize = 15; // 2 bytes an entry
    h.width = 1;
    h.height = 1;
    h.desc = 0x20;
    Bytes b = TgaHeader(h);
    Append(b, {'h', 'e', 'l', 'l', 'o', 9, 9, 9, 9, 9, 9});
    AddPixel(b, GREEN, 4);
    auto image = LoadTga(b);
    EXPECT_EQ(AsRgba(image).GetPixel(0, 0), GREEN);
}

TEST(TgaFormat, RunLengthPacketsCrossRows) {
    // 3x2, top-down: a run of 4 red, then a raw packet of green, blue; then a
    // run of 5 that must stop at the last pixel.
    for (int bpp : {4, 3}) {
        Header h;
        h.imageType = 10;
        h.width = 3;
        h.height = 2;
        h.depth = uint8_t(bpp * 8);
        h.desc = 0x20;
        Bytes b = TgaHeader(h);
        b.push_back(0x80 | 3);
        AddPixel(b, RED, bpp);
        b.push_back(1);
        AddPixel(b, GREEN, bpp);
        AddPixel(b, BLUE, bpp);
        auto image = LoadTga(b);
        const TTexture2dRgba& img = AsRgba(image);
        EXPECT_EQ(img.GetPixel(0, 0), RED);
        EXPECT_EQ(img.GetPixel(2, 0), RED);
        EXPECT_EQ(img.GetPixel(0, 1), RED);
        EXPECT_EQ(img.GetPixel(1, 1), GREEN);
        EXPECT_EQ(img.GetPixel(2, 1), BLUE);

        // Bottom-up, the same packets put the first three pixels on the bottom row.
        h.desc = 0;
        Bytes up = TgaHeader(h);
        up.insert(up.end(), b.begin() + TGA_HEADER_SIZE, b.end());
        auto flipped = LoadTga(up);
        EXPECT_EQ(AsRgba(flipped).GetPixel(0, 1), RED);
        EXPECT_EQ(AsRgba(flipped).GetPixel(2, 0), BLUE);

        h.desc = 0x20;
        Bytes over = TgaHeader(h);
        over.push_back(0x80 | 9);
        AddPixel(over, BLUE, bpp);
        auto cut = LoadTga(over);
        EXPECT_EQ(AsRgba(cut).GetPixel(2, 1), BLUE);
    }
}

TEST(TgaFormat, HeaderCheck) {
    struct Case {
        const char* what;
        Header h;
        bool accepted;
    } cases[] = {
        {"true colour 32", {}, true},
        {"true colour 24", {.depth = 24}, true},
        {"colour map type 1", {.colorMapType = 1}, true},
        {"colour map type 2", {.colorMapType = 2}, false},
        {"16 bits", {.depth = 16}, false},
        {"8 bits", {.depth = 8}, false},
        {"type 4", {.imageType = 4}, false},
        {"type 32", {.imageType = 32}, false},
        {"type 11", {.imageType = 11}, true},
    };
    for (const Case& c : cases) {
        Bytes b = TgaHeader(c.h);
        TBytesStream s(b);
        TTexture2dFormatTga format;
        EXPECT_EQ(format.CheckFormat(&s), c.accepted) << c.what;
    }
    TBytesStream shortStream(Bytes(17, 0));
    TTgaHeader header;
    EXPECT_FALSE(TTexture2dFormatTga::ReadHeaderAndCheckSupported(&shortStream, header));
}

TEST(TgaFormat, AcceptedButUndecodableVariantsAreRefused) {
    // Colour-mapped, greyscale and empty images pass the header check but would
    // decode to noise: Load says no instead of returning a garbled picture.
    Header variants[] = {
        {.imageType = 0},
        {.colorMapType = 1, .imageType = 1},
        {.imageType = 3},
        {.colorMapType = 1, .imageType = 9},
        {.imageType = 11},
        {.width = 0},
        {.height = 0},
        {.width = 65535, .height = 65535},
        {.width = 16385, .height = 1},
    };
    for (const Header& h : variants) {
        Bytes b = TgaHeader(h);
        b.resize(b.size() + 64, 0x11);
        SCOPED_TRACE(testing::Message()
                     << "type " << int(h.imageType) << " " << h.width << "x" << h.height);
        LoadTga(b, false);
    }
}

TEST(TgaFormat, ShortPixelDataIsFatal) {
    Header h;
    Bytes b = TgaHeader(h);
    AddPixel(b, RED, 4);
    Header rle;
    rle.imageType = 10;
    Bytes r = TgaHeader(rle);
    r.push_back(0x80 | 1);
    AddPixel(r, RED, 4);
    Header id;
    id.idLength = 200;
    Bytes i = TgaHeader(id);
    for (const Bytes& bytes : {b, r, i})
        EXPECT_EQ(FatalMessage([&] { LoadTga(bytes); }), SHORT_READ);
}

// A run-length TGA of 16384 x 16384 whose data is `bytes` of packets: runs
// of 128 pixels, or raw packets of 128 pixels.
Bytes RunLengthClaim(int bpp, size_t bytes, bool raw) {
    Header h;
    h.imageType = 10;
    h.width = h.height = 16384;
    h.depth = uint8_t(bpp * 8);
    Bytes b = TgaHeader(h);
    const size_t packet = 1 + (raw ? 128 : 1) * size_t(bpp), header = b.size();
    b.resize(header + bytes / packet * packet);
    for (size_t i = 0; i + packet <= bytes; i += packet) {
        b[header + i] = raw ? 0x7F : 0xFF;
        std::memset(&b[header + i + 1], int(i / packet % 251), packet - 1);
    }
    return b;
}

// Loads in a child process; says whether the load ended in the short-read
// report and how far resident memory peaked above where it started
// (getrusage), in KB.
std::pair<bool, long> ShortReadCost(const Bytes& bytes) {
    int fds[2];
    if (pipe(fds) != 0)
        return {false, -1};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        TBytesStream s(bytes);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const std::string message = FatalMessage([&] {
            std::unique_ptr<TTexture2d> image;
            TTexture2dFormatTga().Load(&s, image);
        });
        getrusage(RUSAGE_SELF, &after);
        const long grown = after.ru_maxrss - before.ru_maxrss;
        const bool sent = write(fds[1], &grown, sizeof grown) == sizeof grown;
        _exit(sent && message == SHORT_READ ? 0 : 1);
    }
    close(fds[1]);
    long grown = -1;
    const bool got = read(fds[0], &grown, sizeof grown) == sizeof grown;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {got && WIFEXITED(status) && WEXITSTATUS(status) == 0, grown};
}

TEST(TgaFormat, DataThatCannotFillTheImageCostsNoImage) {
    // 16384 x 16384 from 10 MB: runs of 32-bit pixels give at most 128 a
    // packet, 256 million pixels in all; raw packets pass that bound and
    // end short after the pixels they hold. Cut in half, each ends sooner.
    const Bytes cases[] = {RunLengthClaim(4, 10000000, false), RunLengthClaim(3, 10000000, true)};
    for (const Bytes& whole : cases) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(whole[16]) << " bits" << (cut ? ", cut" : ""));
            const Bytes bytes =
                cut ? Bytes(whole.begin(), whole.begin() + whole.size() / 2) : whole;
            const auto [shortRead, grownKb] = ShortReadCost(bytes);
            EXPECT_TRUE(shortRead);
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer's shadow memory is counted too
            EXPECT_GE(grownKb, 0);
            EXPECT_LT(grownKb, 64 * 1024);
#endif
        }
    }
}

} // namespace
