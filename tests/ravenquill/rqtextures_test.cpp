// The texture manager through a recording backend: loaders per format, the
// sharing rule, reference counts, the default texture, compression formats
// and DDS levels, with the log lines the engine writes.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "mpxwriter.h"
#include "rqPack.h"
#include "rqGLFunc.h"
#include "rqTextures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One captured call to the upload hook: a copy of the decoded image and the two flags the tests
// check.
struct Recorded {
    rq::Image image;
    bool mipmaps = false, clamp = false;
};
// Every upload the recording backend has seen, in call order; the tests index it to reach the
// first, second, etc. texture uploaded.
std::vector<Recorded> g_uploads;
// DDS images passed to the compressed upload hook, kept apart from plain uploads so a DDS load can
// be told from a decoded one.
std::vector<rq::DdsImage> g_dds;
// Names handed to the destroy hook, in the order the manager released them.
std::vector<uint32_t> g_destroyed;
// Next name the recorder hands out; the upload hooks both take from it, so names run 1, 2, 3…
// across both kinds of upload and tests can predict them (the first texture loaded gets 1).
uint32_t g_nextName = 1;

// Stands in for the GL upload: records the image and the mipmap and clamp flags, ignores the last
// two arguments, and returns a fresh name instead of touching the GPU.
uint32_t RecordUpload(const rq::Image& img, bool mipmaps, bool clamp, uint8_t, uint8_t) {
    g_uploads.push_back({img, mipmaps, clamp});
    return g_nextName++;
}
// Same as RecordUpload for DDS data: keeps the parsed levels and returns the next shared name.
uint32_t RecordDds(const rq::DdsImage& dds, bool, uint8_t, uint8_t) {
    g_dds.push_back(dds);
    return g_nextName++;
}
// Only notes the name, so tests can assert which textures were destroyed and how many.
void RecordDestroy(uint32_t name) {
    g_destroyed.push_back(name);
}

// Fixture for tests that go through the manager: each one starts with the recording backend, empty
// records, names from 1 and all texture parameters zero, and captures log lines written meanwhile.
class Textures : public testing::Test {
protected:
    fixtures::LogCapture log;
    TempDir dir;
    // The backend is swapped before anything is loaded, so no upload of the test reaches GL;
    // clearing the records here keeps one test's uploads out of the next.
    void SetUp() override {
        rq::Backend() = rq::TextureBackend{&RecordUpload, &RecordDds, &RecordDestroy};
        g_uploads.clear();
        g_dds.clear();
        g_destroyed.clear();
        g_nextName = 1;
        // Parameters are global; resetting them keeps the compression set by one test from
        // changing the formats another one sees.
        rqTextureParams(0, 0, 0);
    }
    // ReleaseAllTextures runs while the recording backend is still installed, so the destroys it
    // makes land in g_destroyed; only then is the GL backend put back.
    void TearDown() override {
        rq::ReleaseAllTextures();
        rq::Backend() = rq::GLBackend();
    }
    // Absolute path of a file under the test's temporary folder.
    std::string Path(const std::string& name) { return dir / name; }
};

// Smallest colour PNG used as a stock good file wherever a test only needs some load to succeed.
Bytes RgbPng() {
    // 2x1: red, green.
    return fixtures::Png(2, 1, PNG_COLOR_TYPE_RGB, {255, 0, 0, 0, 255, 0});
}

// Each PNG colour type decodes to one of two layouts: three bytes per pixel in B, G, R order or
// four in B, G, R, A. Grey is copied into all three colour bytes (grey 10 gives 10, 10, 10) and
// RGB is swapped (1, 2, 3 gives 3, 2, 1), with alpha kept last.
TEST_F(Textures, PngColourTypesGiveBgrOrBgra) {
    struct Case {
        const char* name;
        int colorType;
        Bytes rows;
        uint32_t internal, format;
        Bytes pixels;
    };
    // The internal format follows alpha alone: RGB8 for the two opaque types, RGBA8 for the two
    // with alpha.
    const Case cases[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, {10, 200}, GL_RGB8, GL_BGR, {10, 10, 10, 200, 200, 200}},
        {"rgb", PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6}, GL_RGB8, GL_BGR, {3, 2, 1, 6, 5, 4}},
        {"grey_alpha",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         {10, 20, 30, 40},
         GL_RGBA8,
         GL_BGRA,
         {10, 10, 10, 20, 30, 30, 30, 40}},
        {"rgba",
         PNG_COLOR_TYPE_RGB_ALPHA,
         {1, 2, 3, 4, 5, 6, 7, 8},
         GL_RGBA8,
         GL_BGRA,
         {3, 2, 1, 4, 7, 6, 5, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes png = fixtures::Png(2, 1, c.colorType, c.rows);
        rq::Image img;
        ASSERT_TRUE(rq::DecodePng(png.data(), png.size(), "x.png", img));
        EXPECT_EQ(img.width, 2u);
        EXPECT_EQ(img.height, 1u);
        EXPECT_EQ(img.internalFormat, c.internal);
        EXPECT_EQ(img.format, c.format);
        EXPECT_EQ(img.pixels, c.pixels);
    }
}

// The stored samples come out as they are: a gAMA chunk changes nothing, a
// tRNS colour keeps its pixels' colour, and low depths and interlacing are
// read as well.
TEST_F(Textures, PngSamplesAreTakenAsStored) {
    // extra adds chunks to the file before it is written; null adds none.
    struct Case {
        const char* name;
        int colorType, bitDepth, interlace;
        void (*extra)(png_structp, png_infop);
        int w, h;
        Bytes rows, pixels;
    };
    // In grey_2bit the one stored byte holds four 2-bit samples 0 to 3, each scaled by 255 / 3 =
    // 85 into a full byte and copied to three channels.
    const Case cases[] = {
        {"gamma_chunk", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE,
         [](png_structp p, png_infop i) { png_set_gAMA(p, i, 1.0); }, 2, 1,
         Bytes{200, 100, 50, 10, 20, 30}, Bytes{50, 100, 200, 30, 20, 10}},
        {"trns_colour", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE,
         [](png_structp p, png_infop i) {
             png_color_16 c{};
             c.red = 200;
             c.green = 100;
             c.blue = 50;
             png_set_tRNS(p, i, nullptr, 0, &c);
         },
         2, 1, Bytes{200, 100, 50, 10, 20, 30}, Bytes{50, 100, 200, 30, 20, 10}},
        {"grey_2bit", PNG_COLOR_TYPE_GRAY, 2, PNG_INTERLACE_NONE, nullptr, 4, 1, Bytes{0x1B},
         Bytes{0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}},
        {"interlaced", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, nullptr, 2, 2,
         Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
    };
    // Every case decodes to BGR whatever its depth or chunks, and then each of its truncations is
    // tried.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes png = fixtures::Png(c.w, c.h, c.colorType, c.rows, c.bitDepth, c.interlace, c.extra);
        rq::Image img;
        ASSERT_TRUE(rq::DecodePng(png.data(), png.size(), "x.png", img));
        EXPECT_EQ(img.format, static_cast<uint32_t>(GL_BGR));
        EXPECT_EQ(img.pixels, c.pixels);
        // A cut before the closing IEND chunk (12 bytes) is refused without
        // pixels.
        for (size_t n = 33; n + 12 < png.size(); ++n) {
            rq::Image cut;
            EXPECT_FALSE(rq::DecodePng(png.data(), n, "x.png", cut)) << n;
            // A refused decode must also leave the image without pixels, so a caller cannot pick
            // up a half-filled buffer.
            EXPECT_TRUE(cut.pixels.empty());
        }
    }
}

// Pseudo-random bytes: every sample differs from its neighbours, so a pixel
// taken from the wrong pass or place shows.
Bytes Noise(size_t n, uint32_t seed) {
    // Linear congruential step; byte n depends only on the seed and n, so a failing case can be
    // run again unchanged.
    Bytes b(n);
    for (uint8_t& v : b) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 of the state are taken because the low bits of this generator repeat with
        // a short period.
        v = static_cast<uint8_t>(seed >> 16);
    }
    return b;
}

// Each pass of an interlaced image lands where it belongs: the same picture
// stored plain and interlaced decodes to the same pixels, at every depth and
// colour type the reader takes, at sizes that leave passes empty and sizes
// that fill all seven.
TEST(InterlacedPng, DecodesToThePixelsOfThePlainPicture) {
    // channels is the number of samples per pixel, used only to size the stored rows.
    const struct {
        const char* name;
        int colorType, bitDepth, channels;
    } types[] = {
        {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, 1},
        {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, 1},
        {"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4, 1},
        {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, 1},
        {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, 1},
        {"grey and alpha 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2},
        {"grey and alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2},
        {"rgb 8-bit", PNG_COLOR_TYPE_RGB, 8, 3},
        {"rgb 16-bit", PNG_COLOR_TYPE_RGB, 16, 3},
        {"rgba 8-bit", PNG_COLOR_TYPE_RGB_ALPHA, 8, 4},
        {"rgba 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, 4},
    };
    // Sizes of one row or column and of odd widths exercise passes with no pixels; 13x17 and 33x10
    // leave no pass empty.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 9}, {9, 1},   {2, 3},  {3, 2},
                                         {5, 5}, {9, 7}, {13, 17}, {33, 10}};
    // Advanced after every case, so no two cases store the same noise.
    uint32_t seed = 1;
    for (const auto& t : types)
        for (const auto& [w, h] : sizes) {
            SCOPED_TRACE(testing::Message() << t.name << ", " << w << "x" << h);
            // Bytes per stored row, rounded up to whole bytes: grey 1-bit at width 9 needs (9 + 7)
            // / 8 = 2, RGB 16-bit at width 13 needs 13 × 3 × 16 / 8 = 78.
            const size_t stride =
                (size_t{static_cast<size_t>(w)} * t.channels * t.bitDepth + 7) / 8;
            const Bytes rows = Noise(stride * static_cast<size_t>(h), seed++);
            // Both files carry the same rows; only the interlace flag differs, so the plain decode
            // serves as the expected result.
            const Bytes plain = fixtures::Png(w, h, t.colorType, rows, t.bitDepth);
            const Bytes interlaced =
                fixtures::Png(w, h, t.colorType, rows, t.bitDepth, PNG_INTERLACE_ADAM7);
            rq::Image want, got;
            ASSERT_TRUE(rq::DecodePng(plain.data(), plain.size(), "plain.png", want));
            ASSERT_TRUE(rq::DecodePng(interlaced.data(), interlaced.size(), "adam7.png", got));
            EXPECT_EQ(got.width, want.width);
            EXPECT_EQ(got.height, want.height);
            EXPECT_EQ(got.format, want.format);
            EXPECT_EQ(got.pixels, want.pixels);
        }
}

// Deflates raw into a zlib stream at level 9; compressBound sizes the buffer for the worst case
// and compress2 writes the used length back into n, which trims it.
Bytes Zlib(const Bytes& raw) {
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(n);
    compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(n);
    return out;
}

// Interlaced image data in any layout libpng reads still decodes: chunks of
// one byte (long runs then inflate past a chunk's end), more rows than the
// image has, and bytes after the end of the stream (both of which libpng
// takes with a warning).
TEST(InterlacedPng, ImageDataThatLibpngTakesStillDecodes) {
    // Mostly black, so deflate codes long runs; a few coloured pixels.
    const uint32_t w = 300, h = 200;
    // RGB of 300 x 200 pixels, zero but for a byte every 997 positions, which is set to the low 8
    // bits of its index.
    Bytes rgb(size_t{w} * h * 3, 0);
    for (size_t i = 0; i < rgb.size(); i += 997)
        rgb[i] = static_cast<uint8_t>(i);
    const Bytes rows = fixtures::FilteredRows(w, h, true, rgb);
    // Same stream with 5000 extra zero bytes of row data, more than the image's rows take.
    Bytes moreRows = rows;
    moreRows.resize(rows.size() + 5000, 0);
    // A valid zlib stream followed by five bytes that belong to no stream.
    Bytes trailing = Zlib(rows);
    trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
    const struct {
        const char* name;
        Bytes data;
        size_t chunk;
    } cases[] = {
        {"one chunk", Zlib(rows), 1 << 20},
        {"chunks of one byte", Zlib(rows), 1},
        {"5000 bytes of rows more than the image has", Zlib(moreRows), 8192},
        {"bytes after the end of the stream", trailing, 8192},
    };
    rq::Image want;
    // The plain, non-interlaced file of the same pixels gives the expected result for all four
    // layouts.
    const Bytes plain = fixtures::Png(w, h, PNG_COLOR_TYPE_RGB, rgb);
    ASSERT_TRUE(rq::DecodePng(plain.data(), plain.size(), "plain.png", want));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = fixtures::PngWithImageData(w, h, true, c.data, c.chunk);
        rq::Image got;
        ASSERT_TRUE(rq::DecodePng(png.data(), png.size(), "adam7.png", got));
        EXPECT_EQ(got.pixels, want.pixels);
    }
}

// A palette PNG writes two lines, its colour type then the generic failure, and the caller gets
// the default texture rather than null.
TEST_F(Textures, PalettePngIsRefusedWithItsLogLine) {
    WriteFile(Path("pal.png"), fixtures::Png(2, 1, PNG_COLOR_TYPE_PALETTE, {0, 1}));
    const std::string file = Path("pal.png");
    rqTexture* t = rqTextureLoad(nullptr, file.c_str(), 0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "TEXDEFAULT");
    EXPECT_EQ(log.Text(),
              "-- Texture > Color Type \"Palette\" Not Supported: \"" + file + "\"\r\n" +
                  "-- Texture > Error of Reading or Format Not Supported: \"" + file + "\"\r\n");
}

// Two files in different folders with the same bare name are one texture: the second load uploads
// nothing, returns the first texture and counts an extra reference on it.
TEST_F(Textures, SharingByBareNameCountsExtraReferences) {
    WriteFile(Path("data/a.png"), RgbPng());
    WriteFile(Path("other/a.png"), RgbPng());
    const std::string first = Path("data/a.png");
    // Backslashes as the games wrote them still separate folders.
    std::string second = Path("other/a.png");
    // Turns the last separator of the second path into a backslash.
    second[second.rfind('/')] = '\\';
    rqTexture* a = rqTextureLoad(nullptr, first.c_str(), 0, 0);
    rqTexture* b = rqTextureLoad(nullptr, second.c_str(), 1, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a->name, "a.png");
    EXPECT_EQ(a->extraRefs, 1);
    EXPECT_EQ(g_uploads.size(), 1u);
    EXPECT_EQ(rq::TextureCount(), 1u);

    // The first unload only takes back the extra reference: nothing is destroyed and the name
    // still finds the texture.
    rqTextureUnload(a);
    EXPECT_EQ(a->extraRefs, 0);
    EXPECT_TRUE(g_destroyed.empty());
    EXPECT_EQ(rqTextureByName("a.png"), a);
    log.Clear();
    // The last unload destroys GL name 1, removes the entry from the table and writes one line
    // with the bare name.
    rqTextureUnload(a);
    EXPECT_EQ(g_destroyed, std::vector<uint32_t>{1});
    EXPECT_EQ(rqTextureByName("a.png"), nullptr);
    EXPECT_EQ(rq::TextureCount(), 0u);
    EXPECT_EQ(log.Text(), "- Texture > Unload Successful: \"a.png\"\r\n");
}

// An upper-case extension still picks the PNG loader; the texture keeps the file's bare name as
// written, in capitals.
TEST_F(Textures, LoadLogsAndSelectsLoaderByLowerCasedExtension) {
    WriteFile(Path("UPPER.PNG"), RgbPng());
    const std::string file = Path("UPPER.PNG");
    rqTexture* t = rqTextureLoad(nullptr, file.c_str(), 1, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "UPPER.PNG");
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->height, 1);
    ASSERT_EQ(g_uploads.size(), 1u);
    // These two flags are the ones the load passed for this call; the decoded 2x1 size is kept on
    // the texture.
    EXPECT_TRUE(g_uploads[0].mipmaps);
    EXPECT_FALSE(g_uploads[0].clamp);
    EXPECT_EQ(log.Text(), "- Texture > Load Successful: \"" + file + "\"\r\n");
}

// A missing file, a broken JPEG, an unknown extension, a folder and a bare two-letter name each
// write the generic failure line and return the same default texture, which is built once, on the
// first failure.
TEST_F(Textures, FailuresGiveOneDefaultTextureThatUnloadCannotDelete) {
    struct Case {
        const char* file;
    };
    // Bytes of a JPEG start with nothing behind them, which the JPEG reader must refuse.
    WriteFile(Path("broken.jpg"), Bytes{0xFF, 0xD8, 0xFF, 0x00});
    WriteFile(Path("pic.xyz"), RgbPng());
    // A folder named like a PNG, so opening succeeds as a path but reading does not.
    std::filesystem::create_directories(Path("folder.png"));
    const std::string names[] = {Path("missing.png"), Path("broken.jpg"), Path("pic.xyz"),
                                 Path("folder.png"), "ab"};
    rqTexture* def = nullptr;
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        log.Clear();
        rqTexture* t = rqTextureLoad(nullptr, n.c_str(), 0, 0);
        ASSERT_NE(t, nullptr);
        if (!def)
            def = t;
        EXPECT_EQ(t, def);
        // Handing out the default texture adds no references to it.
        EXPECT_EQ(t->extraRefs, 0);
        // Making the default texture writes no line of its own.
        EXPECT_EQ(log.Text(),
                  "-- Texture > Error of Reading or Format Not Supported: \"" + n + "\"\r\n");
    }
    EXPECT_STREQ(def->name, "TEXDEFAULT");
    EXPECT_EQ(def->width, 64);
    EXPECT_EQ(def->height, 64);
    // Five failures, one upload: the default is made only once and kept.
    ASSERT_EQ(g_uploads.size(), 1u);
    EXPECT_EQ(g_uploads[0].image.format, static_cast<uint32_t>(GL_LUMINANCE));
    EXPECT_TRUE(g_uploads[0].mipmaps);
    EXPECT_FALSE(g_uploads[0].clamp);
    // Other holders still point at it.
    rqTextureUnload(def);
    rqTextureUnload(def);
    EXPECT_TRUE(g_destroyed.empty());
    EXPECT_EQ(rq::DefaultTexture(), def);
    EXPECT_EQ(rqTextureByName("TEXDEFAULT"), def);
}

// A missing archive gives the default texture and ends the log with a Not Loaded line naming both
// archive and entry; the generic reading error line is not written for it.
TEST_F(Textures, ArchiveThatCannotBeOpenedIsNotLoaded) {
    const std::string archive = Path("none.mpx");
    log.Clear();
    rqTexture* t = rqTextureLoad(archive.c_str(), "a.png", 0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "TEXDEFAULT");
    // The archive reader reports its own failure first.
    const std::string text = log.Text();
    const std::string line = "-- Texture > Not Loaded: \"" + archive + "\" - \"a.png\"\r\n";
    // Only the end of the log is compared, since the lines the archive reader writes before it are
    // not fixed here.
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(text.substr(text.size() - line.size()), line);
    EXPECT_EQ(text.find("Error of Reading"), std::string::npos);
}

TEST_F(Textures, LoadsFromArchiveEntries) {
    const std::string archive = Path("pics.mpx");
    // An 18-byte uncompressed true-colour TGA header for one 24-bit pixel, followed by its three
    // bytes, which are uploaded as stored.
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 10, 20, 30};
    // Writes an archive holding two entries.
    ASSERT_TRUE(mpx::Write(archive, {{"pic.png", RgbPng()}, {"tiny.tga", tga}}, 0, ""));
    rqTexture* t = rqTextureLoad(archive.c_str(), "pic.png", 0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "pic.png");
    EXPECT_EQ(t->width, 2);
    rqTexture* small = rqTextureLoad(archive.c_str(), "tiny.tga", 0, 0);
    EXPECT_STREQ(small->name, "tiny.tga");
    ASSERT_EQ(g_uploads.size(), 2u);
    // The TGA bytes 10, 20, 30 come through unchanged, as the decoders keep B, G, R order.
    EXPECT_EQ(g_uploads[1].image.pixels, (Bytes{10, 20, 30}));
    // A name the archive does not hold is an empty entry: a reading error.
    rqTexture* none = rqTextureLoad(archive.c_str(), "none.png", 0, 0);
    EXPECT_STREQ(none->name, "TEXDEFAULT");
    EXPECT_EQ(log.Text(),
              "- Texture > Load Successful From Package: \"" + archive + "\" - \"pic.png\"\r\n" +
                  "- Texture > Load Successful From Package: \"" + archive +
                  "\" - \"tiny.tga\"\r\n" +
                  "-- Texture > Error of Reading or Format Not Supported: \"none.png\"\r\n");
    // Closes the archives opened by the loads above so the next test does not find this one still
    // open.
    PackShutdown();
}

TEST_F(Textures, CreateNamesRawTexturesAfterTheirGlName) {
    // Makes the next GL name 5 so the generated texture name is predictable.
    g_nextName = 5;
    const uint8_t px[4 * 4] = {};
    rqTexture* t = rqTextureCreate(2, 2, GL_RGBA8, GL_RGBA, px, 0, 1);
    ASSERT_NE(t, nullptr);
    // A created texture is named "tex" followed by the GL name its upload returned.
    EXPECT_STREQ(t->name, "tex5");
    EXPECT_EQ(rqTextureByName("tex5"), t);
    // Name lookup is case-sensitive: the capitalised name finds nothing.
    EXPECT_EQ(rqTextureByName("TEX5"), nullptr);
    EXPECT_EQ(log.Text(), "- Texture: Create - \"tex5\" Size(2x2)\r\n");
    ASSERT_EQ(g_uploads.size(), 1u);
    EXPECT_TRUE(g_uploads[0].clamp);
    // 2 x 2 pixels of four bytes, 16 bytes, are copied into the upload.
    EXPECT_EQ(g_uploads[0].image.pixels.size(), 16u);
}

// With compression on, internal formats map to S3TC ones: formats with alpha to DXT5, except plain
// GL_RGBA which goes to DXT1 with alpha; RGB8 and LUMINANCE8 go to DXT1 without alpha; GL_RGB has
// no entry and is left as it is.
TEST_F(Textures, CompressionReplacesInternalFormats) {
    const struct {
        uint32_t in, out;
    } table[] = {
        {GL_RGBA, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
        {GL_RGB8, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
        {GL_LUMINANCE8, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
        {GL_RGBA8, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
        {GL_RGB, GL_RGB},
    };
    for (const auto& row : table)
        EXPECT_EQ(rq::CompressedInternalFormat(row.in), row.out);

    // From here on loads use these parameters, which SetUp reset for the next test.
    rqTextureParams(1, 0, 1);
    WriteFile(Path("alpha.png"), fixtures::Png(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, {1, 2, 3, 4}));
    WriteFile(Path("photo.jpg"), fixtures::Jpeg(8, 8, 3, Bytes(8 * 8 * 3, 90)));
    rqTextureLoad(nullptr, Path("alpha.png").c_str(), 0, 0);
    rqTextureLoad(nullptr, Path("photo.jpg").c_str(), 0, 0);
    ASSERT_EQ(g_uploads.size(), 2u);
    EXPECT_EQ(g_uploads[0].image.internalFormat,
              static_cast<uint32_t>(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT));
    EXPECT_EQ(g_uploads[1].image.internalFormat,
              static_cast<uint32_t>(GL_COMPRESSED_RGB_S3TC_DXT1_EXT));
    // Only the internal format changes; the pixel layout stays BGR.
    EXPECT_EQ(g_uploads[1].image.format, static_cast<uint32_t>(GL_BGR));
}

TEST_F(Textures, JpegDecodesBgrAndGrey) {
    // 16 x 16 pixels, all red 250, green 10, blue 10.
    Bytes colour = fixtures::Jpeg(16, 16, 3, [] {
        Bytes px;
        for (int i = 0; i < 256; ++i)
            px.insert(px.end(), {250, 10, 10});
        return px;
    }());
    rq::Image img;
    ASSERT_TRUE(rq::DecodeJpeg(colour.data(), colour.size(), img));
    EXPECT_EQ(img.format, static_cast<uint32_t>(GL_BGR));
    ASSERT_EQ(img.pixels.size(), 16u * 16 * 3);
    // Lossy decoding moves samples a few steps, so colour is checked within 8 and the grey sample
    // within 2; the first byte is blue and the third red, so a decoder giving RGB order would fail
    // both checks.
    EXPECT_NEAR(img.pixels[0], 10, 8);  // B
    EXPECT_NEAR(img.pixels[2], 250, 8); // R

    Bytes grey = fixtures::Jpeg(8, 8, 1, Bytes(64, 77));
    ASSERT_TRUE(rq::DecodeJpeg(grey.data(), grey.size(), img));
    EXPECT_EQ(img.internalFormat, static_cast<uint32_t>(GL_LUMINANCE8));
    EXPECT_EQ(img.pixels.size(), 64u);
    EXPECT_NEAR(img.pixels[10], 77, 2);

    // The first 40 bytes of the colour file, cut inside its headers.
    Bytes truncated(colour.begin(), colour.begin() + 40);
    EXPECT_FALSE(rq::DecodeJpeg(truncated.data(), truncated.size(), img));
}

// Builds an uncompressed 24-bit BMP by hand: a 54-byte header (14-byte file header plus a 40-byte
// info header) then rows bottom-up, each padded to four bytes. At width 3 a row is 9 bytes padded
// to 12; at width 2, 6 padded to 8.
Bytes Bmp24(int w, int h, const Bytes& bottomUpRows) {
    const int stride = (w * 3 + 3) & ~3;
    const uint32_t size = 54 + static_cast<uint32_t>(stride * h);
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    // Total file size, header plus padded rows, little-endian as in the format; the pixel data
    // offset and header size follow.
    std::memcpy(&b[2], &size, 4);
    b[10] = 54;
    b[14] = 40;
    std::memcpy(&b[18], &w, 4);
    std::memcpy(&b[22], &h, 4);
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y) {
        // Copies row y's w × 3 bytes, then the zero padding to the stride.
        b.insert(b.end(), bottomUpRows.begin() + y * w * 3, bottomUpRows.begin() + (y + 1) * w * 3);
        b.insert(b.end(), static_cast<size_t>(stride - w * 3), 0);
    }
    return b;
}

// --- Declared sizes from outside ------------------------------------------------

enum class Outcome { Refused, Accepted, OutOfMemory, Crashed };

// Names indexed by the enumerator's value, so the array must keep the enum's order.
std::ostream& operator<<(std::ostream& o, Outcome v) {
    static const char* names[] = {"refused", "accepted", "out of memory", "crashed"};
    return o << names[static_cast<int>(v)];
}

// Runs a reader in a child process whose address space may grow by only
// 64 MB more: a reader that allocates for a header's word before checking
// it against the file runs out of memory there (or crashes) instead of
// returning false.
Outcome UnderMemoryLimit(bool (*read)(const Bytes&), const Bytes& file) {
    // The child process takes the memory limit and any crash, so neither can affect the test
    // runner.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Current address-space size in kB from the status file; if it cannot be read it stays 0
        // and the limit becomes 64 MB in total.
        size_t vmKb = 0;
        if (FILE* f = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                if (std::sscanf(line, "VmSize: %zu kB", &vmKb) == 1)
                    break;
            std::fclose(f);
        }
        // Current size plus 64 MB, in bytes: growth beyond that fails with bad_alloc in the
        // reader.
        const rlim_t limit = (vmKb + 64 * 1024) * 1024;
        rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_AS, &rl);
        // Exit code 1 means accepted, 0 refused, 2 out of memory, matching the first three
        // enumerators so the parent can cast the code.
        try {
            ::_exit(read(file) ? 1 : 0);
        } catch (const std::bad_alloc&) {
            ::_exit(2);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal, or an exit code above 2, counts as a crash.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 2)
        return Outcome::Crashed;
    return static_cast<Outcome>(WEXITSTATUS(status));
}

// One header-size case: the reader to run, the file bytes and what should come of it under the
// limit.
struct SizeCase {
    const char* name;
    bool (*read)(const Bytes&);
    Bytes file;
    Outcome expected;
};

// The Read functions bring each decoder to one signature so the child-process runners can take any
// of them; each builds its own output image, thrown away when it returns.
bool ReadPng(const Bytes& b) {
    rq::Image img;
    return rq::DecodePng(b.data(), b.size(), "x.png", img);
}
bool ReadJpeg(const Bytes& b) {
    rq::Image img;
    return rq::DecodeJpeg(b.data(), b.size(), img);
}
bool ReadGif(const Bytes& b) {
    rq::Image img;
    return rq::DecodeGif(b.data(), b.size(), img);
}
bool ReadBmp(const Bytes& b) {
    rq::Image img;
    return rq::DecodeBmp(b.data(), b.size(), img);
}
bool ReadTga(const Bytes& b) {
    rq::Image img;
    return rq::DecodeTga(b.data(), b.size(), img);
}
bool ReadDds(const Bytes& b) {
    rq::DdsImage dds;
    return rq::ParseDds(b.data(), b.size(), dds);
}

// Each file states huge sides in a few bytes; every reader must refuse it under the 64 MB limit
// instead of allocating for the stated size first. The last case shows the limit itself still lets
// a real 1024 x 1024 image decode.
TEST(DeclaredSizes, RefusedBeforeAllocatingUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    // Address-space limits and the sanitizer's reserved memory do not mix, so the whole test is
    // skipped in such builds.
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#endif
    // 1024 x 1024 of real pixels (4 MB decoded) still fit under the limit.
    Bytes bigRows(1024 * 1024 * 4);
    // Sample value i × 7 / 4096, truncated to a byte: slow-changing data that still compresses
    // into a PNG of size enough to be a real file.
    for (size_t i = 0; i < bigRows.size(); ++i)
        bigRows[i] = static_cast<uint8_t>(i * 7 / 4096);
    const SizeCase cases[] = {
        {"png 16384x16384 in 69 bytes", ReadPng, fixtures::HugePng(), Outcome::Refused},
        {"jpeg 16384x16384", ReadJpeg, fixtures::HugeJpeg(), Outcome::Refused},
        {"gif frame 16384x16384", ReadGif, fixtures::HugeGif(), Outcome::Refused},
        {"tga 65535x2000 in 2 MB of runs", ReadTga, fixtures::HugeTga(), Outcome::Refused},
        {"tga of width 0", ReadTga, fixtures::EmptyTga(), Outcome::Refused},
        {"rle8 bmp 16384x16384", ReadBmp, fixtures::HugeBmpRle(), Outcome::Refused},
        {"dds 16384x16384 with one block", ReadDds, fixtures::HugeDds(), Outcome::Refused},
        {"png 1024x1024", ReadPng, fixtures::Png(1024, 1024, PNG_COLOR_TYPE_RGB_ALPHA, bigRows),
         Outcome::Accepted},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(UnderMemoryLimit(c.read, c.file), c.expected) << c.name;
}

// --- Hostile images: what refusing or decoding them costs -----------------------

struct Cost {
    Outcome outcome;
    // ru_maxrss is in kilobytes on Linux; the difference is the peak reached while reading.
    long grownKb; // how far resident memory peaked above where it started
};

// Runs a reader in a child process and measures its peak memory with getrusage.
Cost Measure(bool (*read)(const Bytes&), const Bytes& file) {
    // The child sends its measured growth back through this pipe before exiting.
    int fds[2];
    if (::pipe(fds) != 0)
        return {Outcome::Crashed, -1};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The peak is read before the decode so that what the child already held when forked is
        // left out.
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        int result = 0;
        try {
            // 1 accepted, 0 refused, 2 bad_alloc, as in UnderMemoryLimit.
            result = read(file) ? 1 : 0;
        } catch (const std::bad_alloc&) {
            result = 2;
        }
        ::getrusage(RUSAGE_SELF, &after);
        const long grown = after.ru_maxrss - before.ru_maxrss;
        // If the measurement cannot be sent the child exits with 3, which the parent treats as a
        // crash.
        const bool sent = ::write(fds[1], &grown, sizeof grown) == sizeof grown;
        ::_exit(sent ? result : 3);
    }
    ::close(fds[1]);
    long grown = -1;
    // A short or failed read leaves grown at -1 and marks the case as a crash below.
    const bool got = ::read(fds[0], &grown, sizeof grown) == sizeof grown;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) > 2)
        return {Outcome::Crashed, grown};
    return {static_cast<Outcome>(WEXITSTATUS(status)), grown};
}

// Files that cost much to refuse or decode: each case, whole and cut in half, must end as expected
// while peak memory grows by less than 64 MB.
TEST(HostileImages, RefusedOrDecodedWithinTheMemoryBound) {
    using namespace fixtures;
    // A valid progressive DC-only JPEG of 64 x 64, then its frame header (marker 0xC2) rewritten
    // to claim 16384 x 16384.
    Bytes dcClaim = DcOnlyJpeg(64, 64, Bytes(64 * 64, 90));
    SetJpegSides(dcClaim, 0xC2, 16384, 16384);
    const struct {
        const char* name;
        bool (*read)(const Bytes&);
        Bytes file;
        // The expected outcome for the whole file; a half file must always be refused.
        Outcome whole; // cut in half, each is refused
    } cases[] = {
        {"jpeg 16384x16384, 540 KB of comments, empty scan", ReadJpeg,
         PaddedJpegEmptyScan(540 * 1024), Outcome::Refused},
        {"jpeg 16384x16384 whose 600 KB scan ends early", ReadJpeg, JpegScanOfZeros(600000),
         Outcome::Refused},
        {"progressive DC-only jpeg, frame 16384x16384", ReadJpeg, dcClaim, Outcome::Refused},
        {"progressive DC-only jpeg 2048x2048 in 8 KB", ReadJpeg,
         DcOnlyJpeg(2048, 2048, Bytes(2048 * 2048, 128)), Outcome::Accepted},
        {"gif 16384x16384 after 16 KB of comments", ReadGif, CommentPaddedGif(16 * 1024),
         Outcome::Refused},
        {"flat gif 2048x2048", ReadGif, FlatGif(2048, 2048), Outcome::Accepted},
        {"tga 16384x16384 from 10 MB of runs", ReadTga,
         RunLengthTga(16384, 16384, 32, 10000000, false), Outcome::Refused},
        {"tga 16384x16384 from 10 MB of raw packets", ReadTga,
         RunLengthTga(16384, 16384, 24, 10000000, true), Outcome::Refused},
        {"png 16384x16384 after a 1.1 MB text chunk", ReadPng, TextPaddedPng(1100 * 1024),
         Outcome::Refused},
        {"interlaced png 16384x16384 whose 781 KB of data break after 4 rows", ReadPng,
         BrokenInterlacedPng(16384, ImageDataFault::Breaks), Outcome::Refused},
        {"interlaced png 16384x16384 whose data stream ends after 4 rows", ReadPng,
         BrokenInterlacedPng(16384, ImageDataFault::Ends), Outcome::Refused},
        {"interlaced png 16384x16384 whose 781 KB of stored rows run out", ReadPng,
         BrokenInterlacedPng(16384, ImageDataFault::RunsOut), Outcome::Refused},
        {"interlaced png 6144x6144 of whole data, its last chunk's CRC wrong", ReadPng,
         DamagedInterlacedPng(6144, WholeDataDamage::LastChunkCrc), Outcome::Refused},
        {"interlaced png 6144x6144 of whole data, its last row's filter type 5", ReadPng,
         DamagedInterlacedPng(6144, WholeDataDamage::LastRowFilter), Outcome::Refused},
        {"interlaced black png 2048x2048", ReadPng,
         PngWithImageData(2048, 2048, true,
                          DeflatedZeros(InterlacedRowBytes(2048, 2048), 9, Z_FINISH)),
         Outcome::Accepted},
    };
    for (const auto& c : cases) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (cut ? ", cut in half" : ""));
            // The half keeps the first size / 2 bytes, so every case is also tried with its data
            // stopping part way through.
            const Bytes file =
                cut ? Bytes(c.file.begin(), c.file.begin() + c.file.size() / 2) : c.file;
            const Cost cost = Measure(c.read, file);
            EXPECT_EQ(cost.outcome, cut ? Outcome::Refused : c.whole);
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer's shadow memory is counted too
            // A negative growth would mean the measurement failed.
            EXPECT_GE(cost.grownKb, 0);
            EXPECT_LT(cost.grownKb, 64 * 1024);
#endif
        }
    }
}

// Two ways a JPEG's data can end early, each refused by the decoder and then, loaded as a file,
// giving the default texture and the generic failure line.
TEST_F(Textures, JpegWhoseDataEndsEarlyIsAFailedLoad) {
    Bytes px;
    for (int i = 0; i < 32 * 32; ++i)
        px.insert(px.end(), {200, static_cast<uint8_t>(i), 40});
    const Bytes whole = fixtures::Jpeg(32, 32, 3, px);
    // The scan cut to its first bytes (the end-of-image marker kept), and the
    // file cut just before that marker.
    const size_t sos = fixtures::FindMarker(whole, 0xDA);
    // The start-of-scan segment's 16-bit length, big-endian after the marker, counts itself and
    // its header, so this is the first byte of the entropy-coded data.
    const size_t scan = sos + 2 + ((size_t{whole[sos + 2]} << 8) | whole[sos + 3]);
    // Keeps four bytes of scan data, then adds the end-of-image marker FF D9.
    Bytes shortScan(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(scan + 4));
    shortScan.insert(shortScan.end(), {0xFF, 0xD9});
    // The whole file but its last two bytes, which are the end-of-image marker.
    const Bytes noEnd(whole.begin(), whole.end() - 2);
    rq::Image img;
    // The uncut file decodes, so each refusal below comes from the cut.
    ASSERT_TRUE(rq::DecodeJpeg(whole.data(), whole.size(), img));
    for (const auto& [name, bytes] :
         {std::pair{"short-scan.jpg", shortScan}, std::pair{"no-end.jpg", noEnd}}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(rq::DecodeJpeg(bytes.data(), bytes.size(), img));
        WriteFile(Path(name), bytes);
        log.Clear();
        rqTexture* t = rqTextureLoad(nullptr, Path(name).c_str(), 0, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, "TEXDEFAULT");
        EXPECT_EQ(log.Text(), "-- Texture > Error of Reading or Format Not Supported: \"" +
                                  Path(name) + "\"\r\n");
    }
}

// --- Bit-field bitmaps --------------------------------------------------------

TEST(BmpBitfields, EveryChannelValueScalesToTheNearestByte) {
    // 256 x 256 pixels, top row first, holding every 16-bit value once.
    Bytes rows;
    // Each 16-bit value stored low byte first, two bytes per pixel.
    for (uint32_t v = 0; v < 65536; ++v)
        rows.insert(rows.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    const struct {
        const char* name;
        uint32_t compression;
        uint32_t masks[3];
    } cases[] = {
        {"565 bit fields", 3, {0xF800, 0x07E0, 0x001F}},
        {"555 bit fields", 3, {0x7C00, 0x03E0, 0x001F}},
        {"555 plain 16-bit", 0, {0x7C00, 0x03E0, 0x001F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes masks;
        // Only bit-field compression (3) carries the masks, four little-endian bytes each;
        // compression 0 uses no mask bytes and the 555 masks serve only to work out the expected
        // values.
        if (c.compression == 3)
            for (uint32_t m : c.masks)
                masks.insert(masks.end(),
                             {static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8),
                              static_cast<uint8_t>(m >> 16), static_cast<uint8_t>(m >> 24)});
        // A negative height marks a top-down bitmap, so pixel v is value v.
        const Bytes bmp = fixtures::Bmp(256, -256, 16, c.compression, masks, rows);
        rq::Image img;
        ASSERT_TRUE(rq::DecodeBmp(bmp.data(), bmp.size(), img));
        ASSERT_EQ(img.pixels.size(), 65536u * 4);
        // Expected byte for one channel: the masked field scaled from its own maximum to 255 and
        // rounded. For the 565 red mask 0xF800 the shift is 11 and the maximum 31, so field 16
        // gives 16 × 255 / 31 = 131.6, rounded to 132.
        auto channel = [](uint32_t v, uint32_t mask) {
            const int shift = __builtin_ctz(mask);
            const double max = mask >> shift;
            return static_cast<uint8_t>(std::lround(((v & mask) >> shift) * 255.0 / max));
        };
        int wrong = 0;
        for (uint32_t v = 0; v < 65536; ++v) {
            const uint8_t* p = &img.pixels[v * 4];
            const uint8_t r = channel(v, c.masks[0]), g = channel(v, c.masks[1]),
                          b = channel(v, c.masks[2]);
            // The top-left pixel (value 0, black) is the colour key.
            const uint8_t a = (r | g | b) == 0 ? 0 : 255;
            if (p[0] != r || p[1] != g || p[2] != b || p[3] != a) {
                // Only the first three mismatches are printed, so a wrong scaling rule does not
                // flood the output with 65536 lines.
                if (++wrong <= 3)
                    ADD_FAILURE() << "value " << v << ": " << int(p[0]) << "," << int(p[1]) << ","
                                  << int(p[2]) << "," << int(p[3]) << " instead of " << int(r)
                                  << "," << int(g) << "," << int(b) << "," << int(a);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DeclaredSizes, SidesOfZeroOrAboveTheLimitAreRefused) {
    rq::Image img;
    // Zero sides in headers otherwise whole.
    Bytes png = fixtures::Png(1, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3});
    // Offset 16 is IHDR's width (8 signature bytes, 4 length, 4 type); the chunk CRC at 29 is
    // recomputed over type and data, so only the zero width is wrong.
    fixtures::PutBe32(png, 16, 0);
    fixtures::PutBe32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    EXPECT_FALSE(rq::DecodePng(png.data(), png.size(), "zero.png", img));
    const Bytes emptyBmp = fixtures::Bmp(0, 2, 24, 0, {}, Bytes(8, 0));
    EXPECT_FALSE(rq::DecodeBmp(emptyBmp.data(), emptyBmp.size(), img));
    // 16385 columns of one grey row, every byte present: still too wide.
    Bytes wide = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x40, 1, 0, 8, 0};
    wide.resize(wide.size() + 16385, 9);
    EXPECT_FALSE(rq::DecodeTga(wide.data(), wide.size(), img));
    wide[12] = 0x00; // 16384 is the largest side taken
    // Width 0x4000, 16384, with one byte dropped so the data again fills the row exactly.
    wide.pop_back();
    EXPECT_TRUE(rq::DecodeTga(wide.data(), wide.size(), img));
    EXPECT_EQ(img.width, 16384u);
}

// --- Run-length bitmaps -----------------------------------------------------------

// Palette of three entries, B, G, R, 0: red, green, blue.
const Bytes kRgbPalette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};

// Decoded RGB of each pixel, top row first (alpha left out).
Bytes Rgb(const rq::Image& img) {
    // Assumes four bytes per pixel and drops every fourth, the alpha.
    Bytes out;
    for (size_t i = 0; i < img.pixels.size(); i += 4)
        out.insert(out.end(), img.pixels.begin() + i, img.pixels.begin() + i + 3);
    return out;
}

TEST(BmpRle, Rle8RunsLiteralsAndEscapes) {
    // 4x3, bottom row first. Row 0: two red, then a literal of three pixels
    // (green, blue, green) of which the last falls past the row and is cut,
    // padded to a 16-bit boundary. Row 1: a run of 10 blue is cut at the
    // row's end and does not wrap. Row 2: a delta of one column, then one
    // green; the rest of the image keeps index 0 (red), then the bitmap ends.
    const Bytes data = {2, 0, 0, 3, 1, 2, 1, 0, 0, 0, 10, 2, 0, 0, 0, 2, 1, 0, 1, 1, 0, 1};
    // 8-bit depth with compression 1, RLE8.
    const Bytes bmp = fixtures::Bmp(4, 3, 8, 1, kRgbPalette, data);
    rq::Image img;
    ASSERT_TRUE(rq::DecodeBmp(bmp.data(), bmp.size(), img));
    ASSERT_EQ(img.width, 4u);
    ASSERT_EQ(img.height, 3u);
    const Bytes R = {255, 0, 0}, G = {0, 255, 0}, B = {0, 0, 255};
    Bytes expected;
    for (const Bytes* px : {&R, &G, &R, &R, &B, &B, &B, &B, &R, &R, &G, &B})
        expected.insert(expected.end(), px->begin(), px->end());
    // Rows come out top row first, so row 2 of the stored data is first in expected.
    EXPECT_EQ(Rgb(img), expected);
}

TEST(BmpRle, Rle4NibblesAlternateAndRowsPastTheImageAreIgnored) {
    // 5x2, bottom row first. Row 0: a run of 5 alternating blue/green
    // (nibbles 2 and 1). Row 1: a literal of three (red, green, blue) in two
    // bytes, padded, then two end-of-lines that leave the image, a run that
    // lands nowhere, and no end of bitmap at all.
    const Bytes data = {5, 0x21, 0, 0, 0, 3, 0x01, 0x20, 0, 0, 0, 0, 4, 0x11};
    // 4-bit depth with compression 2, RLE4.
    const Bytes bmp = fixtures::Bmp(5, 2, 4, 2, kRgbPalette, data);
    rq::Image img;
    ASSERT_TRUE(rq::DecodeBmp(bmp.data(), bmp.size(), img));
    const Bytes R = {255, 0, 0}, G = {0, 255, 0}, B = {0, 0, 255};
    Bytes expected;
    for (const Bytes* px : {&R, &G, &B, &R, &R, &B, &G, &B, &G, &B})
        expected.insert(expected.end(), px->begin(), px->end());
    EXPECT_EQ(Rgb(img), expected);
    // The top-left pixel's colour is the transparent key, as for every bitmap.
    EXPECT_EQ(img.pixels[3], 0);
    EXPECT_EQ(img.pixels[4 * 2 + 3], 255);
}

TEST(BmpRle, DamagedDataIsCutNotOverrun) {
    // A literal that claims more bytes than remain, and a delta cut short:
    // decoding stops there with what was read.
    for (const Bytes& data : {Bytes{1, 2, 0, 200, 1}, Bytes{1, 2, 0, 2, 5}}) {
        const Bytes bmp = fixtures::Bmp(3, 1, 8, 1, kRgbPalette, data);
        rq::Image img;
        ASSERT_TRUE(rq::DecodeBmp(bmp.data(), bmp.size(), img));
        // Blue, then red twice: in both files decoding stops where the data runs out, and the two
        // pixels it did not reach keep palette index 0.
        EXPECT_EQ(Rgb(img), (Bytes{0, 0, 255, 255, 0, 0, 255, 0, 0}));
    }
    // Run-length data in a top-down bitmap, or with a depth it does not
    // belong to, is not a bitmap we read.
    const Bytes topDown = fixtures::Bmp(2, -2, 8, 1, kRgbPalette, {2, 1, 0, 1});
    const Bytes rle8At4 = fixtures::Bmp(2, 2, 4, 1, kRgbPalette, {2, 1, 0, 1});
    rq::Image img;
    EXPECT_FALSE(rq::DecodeBmp(topDown.data(), topDown.size(), img));
    EXPECT_FALSE(rq::DecodeBmp(rle8At4.data(), rle8At4.size(), img));
}

TEST_F(Textures, WhiteKeyedBmpIsTransparentWhereWhite) {
    // 3x2, stored bottom-up in B, G, R: top row white, red, white; bottom row
    // blue, white, green.
    Bytes rows = {255, 0, 0, 255, 255, 255, 0, 255, 0, 255, 255, 255, 0, 0, 255, 255, 255, 255};
    Bytes bmp = Bmp24(3, 2, rows);
    rq::Image img;
    ASSERT_TRUE(rq::DecodeBmp(bmp.data(), bmp.size(), img));
    EXPECT_EQ(img.format, static_cast<uint32_t>(GL_RGBA));
    // Output is top row first in R, G, B, A: both white pixels of the top row get alpha 0, and so
    // does the white pixel in the bottom row, since it matches the key too.
    EXPECT_EQ(img.pixels, (Bytes{255, 255, 255, 0,   255, 0,   0,   255, 255, 255, 255, 0,
                                 0,   0,   255, 255, 255, 255, 255, 0,   0,   255, 0,   255}));
    // Drops the three padding bytes at the end of the last stored row, which is enough for the
    // decoder to refuse the file.
    Bytes cut(bmp.begin(), bmp.end() - 3);
    EXPECT_FALSE(rq::DecodeBmp(cut.data(), cut.size(), img));
}

using fixtures::Dds;

TEST_F(Textures, DdsLevelsFacesAndFormats) {
    // 256x64 with 9 levels of DXT5 (16-byte blocks).
    const uint32_t levelW[] = {256, 128, 64, 32, 16, 8, 4, 2, 1};
    const uint32_t levelH[] = {64, 32, 16, 8, 4, 2, 1, 1, 1};
    size_t total = 0;
    for (int i = 0; i < 9; ++i)
        total += ((levelW[i] + 3) / 4) * ((levelH[i] + 3) / 4) * 16;
    Bytes file = Dds(256, 64, 9, "DXT5", false, total);
    rq::DdsImage dds;
    ASSERT_TRUE(rq::ParseDds(file.data(), file.size(), dds));
    EXPECT_EQ(dds.format, static_cast<uint32_t>(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT));
    ASSERT_EQ(dds.images.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(dds.images[i].width, levelW[i]) << i;
        EXPECT_EQ(dds.images[i].height, levelH[i]) << i;
    }
    // One byte short of the last level: refused rather than read past the end.
    Bytes cut(file.begin(), file.end() - 1);
    // The same parse reused on a file one byte short must fail instead of reading past the end.
    EXPECT_FALSE(rq::ParseDds(cut.data(), cut.size(), dds));

    struct Case {
        const char* fourCC;
        uint32_t mips;
        bool cube;
        size_t images;
        uint32_t format;
        size_t bytes;
    };
    // A mip count of 0 still gives one image; the cube case has 6 faces of 2 levels, 12 images,
    // each face 16 blocks at 16 x 16 plus 4 at 8 x 8, 8 bytes per DXT1 block.
    const Case cases[] = {
        {"DXT1", 0, false, 1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4 * 4 * 8},
        {"DXT3", 1, false, 1, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 4 * 4 * 16},
        {"DXT1", 2, true, 12, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 6 * (16 + 4) * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourCC);
        Bytes f = Dds(16, 16, c.mips, c.fourCC, c.cube, c.bytes);
        ASSERT_TRUE(rq::ParseDds(f.data(), f.size(), dds));
        EXPECT_EQ(dds.images.size(), c.images);
        EXPECT_EQ(dds.format, c.format);
        EXPECT_EQ(dds.cube, c.cube);
        // Images are listed face by face, so the last one belongs to face 5 in a cube and to face
        // 0 otherwise.
        EXPECT_EQ(dds.images.back().face, c.cube ? 5u : 0u);
    }
    // An uncompressed FourCC is refused by the DDS parser.
    Bytes rgb = Dds(16, 16, 1, "RGBA", false, 1024);
    EXPECT_FALSE(rq::ParseDds(rgb.data(), rgb.size(), dds));

    WriteFile(Path("sky.dds"), file);
    // The .dds extension goes through the DDS path: one compressed upload, and the texture takes
    // the size of level 0.
    rqTexture* t = rqTextureLoad(nullptr, Path("sky.dds").c_str(), 0, 1);
    ASSERT_EQ(g_dds.size(), 1u);
    EXPECT_STREQ(t->name, "sky.dds");
    EXPECT_EQ(t->width, 256);
    EXPECT_EQ(t->height, 64);
}

TEST_F(Textures, GifFirstFrameIsColourKeyed) {
    // A 2x1 GIF: global palette black, white; pixels white, black. Built by
    // hand: LZW with a 2-bit minimum code size.
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 2,   0,    1,    0, 0x80, 0,
                       0,   0,   0,   0,   255, 255, 255, 0x2C, 0,    0, 0,    0,
                       2,   0,   1,   0,   0,   2,   2,   0x0C, 0x0A, 0, 0x3B};
    rq::Image img;
    ASSERT_TRUE(rq::DecodeGif(gif.data(), gif.size(), img));
    EXPECT_EQ(img.width, 2u);
    // Output is RGBA; the first pixel (white) is the key and gets alpha 0, while the black one
    // stays opaque.
    EXPECT_EQ(img.pixels, (Bytes{255, 255, 255, 0, 0, 0, 0, 255}));
    // A header and global fields but no image descriptor before the trailer byte: no frame,
    // refused.
    const Bytes noFrames = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0, 0, 0, 0x3B};
    EXPECT_FALSE(rq::DecodeGif(noFrames.data(), noFrames.size(), img));
}

TEST_F(Textures, ShutdownReleasesEveryTexture) {
    WriteFile(Path("a.png"), RgbPng());
    // One real texture, and one failed load that makes the default texture.
    rqTextureLoad(nullptr, Path("a.png").c_str(), 0, 0);
    rqTextureLoad(nullptr, Path("missing.png").c_str(), 0, 0);
    log.Clear();
    rq::ReleaseAllTextures();
    // Both are destroyed, the default texture included, and DefaultTexture is cleared, so the next
    // failure would make a new one.
    EXPECT_EQ(g_destroyed.size(), 2u);
    EXPECT_EQ(rq::TextureCount(), 0u);
    EXPECT_EQ(rq::DefaultTexture(), nullptr);
    EXPECT_EQ(log.Text(), "- All Textures Unloaded (2)\r\n");
    // A second release finds no textures and writes no line of its own; the log still holds only
    // the first call's line.
    rq::ReleaseAllTextures();
    EXPECT_EQ(log.Text(), "- All Textures Unloaded (2)\r\n");
}

TEST_F(Textures, ConsoleFontResourceLoadsAsRgbaSheet) {
    // Loads from a built-in resource by name rather than a file; the sheet is 256 x 256 in BGRA
    // and is uploaded without mipmaps.
    rqTexture* t = rq::LoadResourceTexture("FONTCONSOLE");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 256);
    EXPECT_EQ(t->height, 256);
    ASSERT_EQ(g_uploads.size(), 1u);
    EXPECT_EQ(g_uploads[0].image.format, static_cast<uint32_t>(GL_BGRA));
    EXPECT_FALSE(g_uploads[0].mipmaps);
    EXPECT_EQ(log.Text(), "- Texture > Load Successful: \"FONTCONSOLE\"\r\n");
    // An unknown resource name gives null, not the default texture.
    EXPECT_EQ(rq::LoadResourceTexture("NOSUCH"), nullptr);
}

} // namespace
