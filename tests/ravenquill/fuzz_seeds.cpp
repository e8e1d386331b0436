// Writes the seed corpora of the engine library's fuzz targets, made by our
// own builders (image_fixtures.h, giflib's encoder) so every reader starts
// from files it accepts and from the hostile headers it must refuse:
//
//   ravenquill_fuzz_seeds FUZZ_DIR
//
// FUZZ_DIR is tests/ravenquill/fuzz; each target's seeds go to FUZZ_DIR/<target>/.
// Run it again after changing a builder and commit what changed.
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A flat-coloured picture of w x h with a few stripes, so the filters and
// run-length coders have something to do.
Bytes Stripes(int w, int h, int channels) {
    // The value is ((x / 3 + y / 2) % 4) × 60 + c × 20, wrapped to a byte. For x = 4, y = 3, c = 1
    // that is 2 × 60 + 20 = 140. With six channels (c up to 5) the largest value, 280, wraps to
    // 24.
    Bytes px(static_cast<size_t>(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                px[(static_cast<size_t>(y) * w + x) * channels + c] =
                    static_cast<uint8_t>(((x / 3 + y / 2) % 4) * 60 + c * 20);
    return px;
}

// giflib calls this with the output vector EGifOpen stored as UserData. Returning n tells giflib
// the whole block was taken.
int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// A GIF of w x h in four colours: a global palette, a graphics control
// extension, then one frame (interlaced or not, with a local palette or not)
// and, when asked, a second frame.
Bytes Gif(int w, int h, bool interlaced, bool localMap, bool twoFrames) {
    Bytes out;
    int err = 0;
    // &out becomes UserData, so out must stay alive until EGifCloseFile has flushed, which it does
    // here.
    GifFileType* gif = EGifOpen(&out, GifWrite, &err);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* global = GifMakeMapObject(4, colours);
    ColorMapObject* local = GifMakeMapObject(4, colours);
    // This asks for the GIF89 version, which the graphics control extension belongs to.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 2, 0, global);
    const GifByteType control[4] = {1, 10, 0, 0}; // transparent index 0, 0.1 s
    const int frames = twoFrames ? 2 : 1;
    // Every frame gets its own control extension before an image descriptor covering the whole
    // screen from 0,0, then h lines.
    for (int f = 0; f < frames; ++f) {
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        EGifPutImageDesc(gif, 0, 0, w, h, interlaced, localMap ? local : nullptr);
        std::vector<GifPixelType> line(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                line[static_cast<size_t>(x)] = static_cast<GifPixelType>((x / 2 + y + f) % 4);
            EGifPutLine(gif, line.data(), w);
        }
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return out;
}

// A TGA: header, optional ID and colour map, then the data as given.
Bytes Tga(uint8_t type, uint8_t depth, uint16_t w, uint16_t h, const Bytes& map, const Bytes& data,
          uint8_t idLength = 0) {
    // Map entries are counted as 3-byte triplets, matching the 24-bit entry size written into the
    // header.
    const uint16_t mapLength = static_cast<uint16_t>(map.size() / 3);
    // These are the 18 header bytes, with little-endian 16-bit fields: ID length, map type, image
    // type, map origin 0, map length, entry size, x and y origin 0, width, height, depth,
    // descriptor 0.
    Bytes b = {idLength,
               static_cast<uint8_t>(map.empty() ? 0 : 1),
               type,
               0,
               0,
               static_cast<uint8_t>(mapLength),
               static_cast<uint8_t>(mapLength >> 8),
               static_cast<uint8_t>(map.empty() ? 0 : 24),
               0,
               0,
               0,
               0,
               static_cast<uint8_t>(w),
               static_cast<uint8_t>(w >> 8),
               static_cast<uint8_t>(h),
               static_cast<uint8_t>(h >> 8),
               depth,
               0};
    // The ID field is idLength bytes of 'i', and it comes before the colour map as the header
    // order requires.
    b.insert(b.end(), idLength, 'i');
    b.insert(b.end(), map.begin(), map.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Bottom-up rows of a bitmap with `bpp` bits per pixel, each padded to 4 bytes.
Bytes BmpRows(int w, int h, int bpp) {
    // Row bits are rounded up to a multiple of 32, then turned into bytes. For w = 7 at 4 bits: 28
    // bits give (28 + 31) / 32 × 4 = 4 bytes. For w = 5 at 24 bits: 120 bits give 16 bytes.
    const size_t stride = (static_cast<size_t>(w) * bpp + 31) / 32 * 4;
    Bytes rows(stride * h);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<uint8_t>(i * 37 / 5);
    return rows;
}

// The target folder is created on demand, so the first seed of each target makes it.
void Put(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(dir);
    WriteFile((dir / name).string(), bytes);
}

// The text is copied as bytes without a terminator; any embedded NUL survives only if the string
// already holds it.
void Put(const std::filesystem::path& dir, const std::string& name, const std::string& text) {
    Put(dir, name, Bytes(text.begin(), text.end()));
}

void Images(const std::filesystem::path& dir) {
    using namespace fixtures;
    Put(dir, "grey.png", Png(6, 5, PNG_COLOR_TYPE_GRAY, Stripes(6, 5, 1)));
    // Eight 4-bit pixels pack into 4 bytes, so two rows take 2 × 4 bytes.
    Put(dir, "grey4.png", Png(8, 2, PNG_COLOR_TYPE_GRAY, Bytes(2 * 4, 0x5A), 4));
    Put(dir, "grey-alpha.png", Png(5, 4, PNG_COLOR_TYPE_GRAY_ALPHA, Stripes(5, 4, 2)));
    // At 16 bits each of the three colours takes two bytes, hence six byte channels per pixel.
    Put(dir, "rgb16.png", Png(3, 3, PNG_COLOR_TYPE_RGB, Stripes(3, 3, 6), 16));
    Put(dir, "rgba-interlaced.png",
        Png(9, 9, PNG_COLOR_TYPE_RGB_ALPHA, Stripes(9, 9, 4), 8, PNG_INTERLACE_ADAM7));
    Put(dir, "palette.png", Png(4, 2, PNG_COLOR_TYPE_PALETTE, Bytes(8, 1)));
    Put(dir, "huge.png", HugePng());
    Put(dir, "text-padded.png", TextPaddedPng(4096));
    Put(dir, "broken-interlaced.png", BrokenInterlacedPng(256, ImageDataFault::Breaks));

    Put(dir, "grey.jpg", Jpeg(16, 8, 1, Stripes(16, 8, 1)));
    Put(dir, "colour.jpg", Jpeg(17, 9, 3, Stripes(17, 9, 3), 80));
    Put(dir, "progressive.jpg", Jpeg(24, 16, 3, Stripes(24, 16, 3), 75, true));
    Put(dir, "huge.jpg", HugeJpeg());
    Put(dir, "padded-empty-scan.jpg", PaddedJpegEmptyScan(4096));
    Put(dir, "dc-only.jpg", DcOnlyJpeg(24, 16, Stripes(24, 16, 1)));
    Bytes dcClaim = DcOnlyJpeg(16, 16, Stripes(16, 16, 1));
    SetJpegSides(dcClaim, 0xC2, 16384, 16384);
    Put(dir, "dc-only-huge.jpg", dcClaim);

    Put(dir, "plain.gif", Gif(7, 5, false, false, false));
    Put(dir, "interlaced.gif", Gif(9, 11, true, true, false));
    Put(dir, "frames.gif", Gif(4, 4, false, true, true));
    Put(dir, "huge.gif", HugeGif());
    Put(dir, "comment-padded.gif", CommentPaddedGif(2048));

    // BMP palette entries are 4 bytes, so palette16 holds sixteen entries and palette2 holds two.
    const Bytes palette16 = Stripes(16, 1, 4);
    const Bytes palette2 = {0, 0, 0, 0, 255, 255, 255, 0};
    Put(dir, "24bit.bmp", Bmp(5, 3, 24, 0, {}, BmpRows(5, 3, 24)));
    // A negative height marks a top-down bitmap; the rows are still built for 2 lines.
    Put(dir, "top-down.bmp", Bmp(4, -2, 24, 0, {}, BmpRows(4, 2, 24)));
    Put(dir, "8bit.bmp", Bmp(6, 3, 8, 0, palette16, BmpRows(6, 3, 8)));
    Put(dir, "4bit.bmp", Bmp(7, 2, 4, 0, palette16, BmpRows(7, 2, 4)));
    Put(dir, "1bit.bmp", Bmp(9, 3, 1, 0, palette2, BmpRows(9, 3, 1)));
    // With compression 3 the twelve bytes take the palette's place as three 4-byte bit-field
    // masks.
    const Bytes masks565 = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    Put(dir, "565.bmp", Bmp(3, 2, 16, 3, masks565, BmpRows(3, 2, 16)));
    Put(dir, "32bit.bmp", Bmp(3, 2, 32, 0, {}, BmpRows(3, 2, 32)));
    // Compression 1 and 2 are the 8-bit and 4-bit run-length encodings, and the byte lists are
    // their coded streams.
    Put(dir, "rle8.bmp", Bmp(6, 4, 8, 1, palette16, {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 9, 5,
                                                     0, 0, 0, 2, 2, 1, 1, 7, 0, 0, 0, 1}));
    Put(dir, "rle4.bmp",
        Bmp(7, 3, 4, 2, palette16,
            {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 4, 0xAB, 0, 2, 1, 1, 1, 0xC0, 0, 1}));
    Put(dir, "huge-rle8.bmp", HugeBmpRle());

    const Bytes map = {0, 0, 255, 0, 255, 0, 255, 0, 0};
    // Types 2, 10, 9 and 11 are raw true-colour, run-length true-colour, run-length colour-mapped
    // and run-length grey.
    Put(dir, "24bit.tga", Tga(2, 24, 3, 2, {}, Stripes(3, 2, 3)));
    Put(dir, "32bit-rle.tga",
        Tga(10, 32, 4, 2, {},
            {0x83, 1, 2, 3, 4, 0x03, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    Put(dir, "16bit-id.tga", Tga(2, 16, 2, 2, {}, {0xFF, 0x7F, 0, 0, 0x1F, 0, 0xE0, 0x03}, 5));
    Put(dir, "mapped-rle.tga", Tga(9, 8, 4, 2, map, {0x81, 0, 0x01, 1, 2, 0x83, 1}));
    Put(dir, "grey-rle.tga", Tga(11, 8, 5, 1, {}, {0x84, 100}));
    const Bytes hugeTga = HugeTga();
    // Only the first 4096 bytes of HugeTga's output are kept, so it must return at least that
    // many.
    Put(dir, "huge-rle.tga", Bytes(hugeTga.begin(), hugeTga.begin() + 4096));
    Put(dir, "empty.tga", EmptyTga());
    Put(dir, "huge-claim-rle.tga", RunLengthTga(16384, 16384, 32, 4000, false));

    Put(dir, "dxt1.dds", Dds(4, 4, 1, "DXT1", false, 8));
    Put(dir, "dxt5-mips.dds", Dds(8, 4, 4, "DXT5", false, 2 * 16 + 3 * 16));
    Put(dir, "dxt3-cube.dds", Dds(4, 4, 0, "DXT3", true, 6 * 16));
    Put(dir, "huge.dds", HugeDds());
}

// These lines reach each command kind the console fuzz target registers, with good values, bad
// values and missing arguments.
void Console(const std::filesystem::path& dir) {
    Put(dir, "commands.cfg",
        "echo Hello ^3World^0 ^9\n"
        "int 42\nint abc\nint\ndouble 2.5e3\ndouble\n"
        "text some words that the buffer keeps\ntext\n"
        "proc with an argument\n"
        "bind f1 proc\nbind nosuchkey proc\nbind f2\nunbind f1\nunbind\n"
        "cmdlist\nunknown command\n   \n"
        "clear\nquit\n");
    // sizeof − 1 drops only the literal's final terminator. Building the string from pointer and
    // length keeps the NUL before "echo four", which a plain char* constructor would stop at.
    static const char kLineEnds[] = "echo one\r\necho two\recho three\0echo four";
    Put(dir, "line-ends.cfg", std::string(kLineEnds, sizeof kLineEnds - 1));
    // The console fuzz target cuts input at "\n---\n" into a.cfg, b.cfg and c.cfg, so this seed
    // runs a chain from a to b to c and back to a.
    Put(dir, "exec-chain.cfg",
        "exec b.cfg\necho back in a\nexec\nexec missing.cfg\n"
        "---\n"
        "echo in b\nexec c.cfg\n"
        "---\n"
        "exec a.cfg\n");
    // After the cut, b.cfg is written from the empty remainder, so a executes an empty file.
    Put(dir, "empty-file.cfg", "exec b.cfg\n---\n");
}

// Each first line gives the section=key the profile fuzz target reads and writes, for example
// section Video with key Width.
void Profile(const std::filesystem::path& dir) {
    Put(dir, "sections.ini",
        "Video=Width\n"
        "[Video]\r\nWidth=800\r\nHeight = 600 \r\n; a comment\r\n\r\n"
        "[Sound]\r\nVolume=' 7 '\r\nMusic=\"on\"\r\nVolume=8\r\n");
    Put(dir, "no-section.ini", "Player=Name\nName=Ann\n[player]\nname = Bo\n");
    Put(dir, "numbers.ini", "S=n\n[S]\nn=-0x7FFFFFFF\nm=+12abc\n[S]\nn=2\n");
    // Its first line names section "[Broken" and key "x"; with a bracket in the section, the
    // target skips the read-back check.
    Put(dir, "odd.ini", "[Broken=x\n[\n]\n=value\nkey\n[]\n");
}

} // namespace

// Exactly one argument is accepted; otherwise usage is printed and 2 returned. Each target's seeds
// go to a folder named after the target.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ravenquill_fuzz_seeds FUZZ_DIR\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    Images(root / "ravenquill_images_fuzz");
    Console(root / "ravenquill_console_fuzz");
    Profile(root / "ravenquill_profile_fuzz");
    return 0;
}
