// The game's pictures, font, sounds and musics read through the regular-file
// rule: what is refused answers as a missing file does, a broken file is named
// as SFML names it by name, and a good file loads whole (the music streamed).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "assets.h"
#include "child_run.h"
#include "file_kinds.h"
#include "ogg_tone.h"
#include "temp_dir.h"
#include "wav.h"

namespace {

using namespace file_kinds;

// What SFML writes on its error stream while alive.
class SfmlSays {
public:
    SfmlSays() : saved_(sf::err().rdbuf(said_.rdbuf())) {}
    ~SfmlSays() { sf::err().rdbuf(saved_); }
    std::string text() const { return said_.str(); }

private:
    std::ostringstream said_;
    std::streambuf* saved_;
};

// One kind of asset, loaded by the game's helper into a fresh object and by
// SFML itself by name.
struct AssetKind {
    const char* name;
    std::function<bool(const std::string&)>
        load; // true: the helper said yes or the object holds data
    std::function<void(const std::string&)> loadByName;
    const char* unopened; // the line for a file that cannot be opened; % is the path
};

const AssetKind kKinds[] = {
    {"picture",
     [](const std::string& p) {
         sf::Image image;
         return loadImage(image, p) || image.getSize().x > 0;
     },
     [](const std::string& p) { sf::Image().loadFromFile(p); },
     "Failed to load image \"%\". Reason: Unable to open file\n"},
    {"font",
     [](const std::string& p) {
         std::string bytes;
         sf::Font font;
         return loadFont(font, bytes, p) || !font.getInfo().family.empty();
     },
     [](const std::string& p) { sf::Font().loadFromFile(p); },
     "Failed to load font \"%\" (failed to create the font face)\n"},
    {"sound",
     [](const std::string& p) {
         sf::SoundBuffer buffer;
         return loadSoundBuffer(buffer, p) || buffer.getSampleCount() > 0;
     },
     [](const std::string& p) { sf::SoundBuffer().loadFromFile(p); },
     "Failed to open sound file \"%\" (couldn't open stream)\n"},
    {"music",
     [](const std::string& p) {
         AssetStream stream;
         sf::Music music;
         // No channels is what keeps the game from retrying it every frame.
         return openMusic(music, stream, p) || music.getChannelCount() > 0;
     },
     [](const std::string& p) { sf::Music().openFromFile(p); },
     "Failed to open sound file \"%\" (couldn't open stream)\n"},
};

std::string withPath(const char* line, const std::string& path) {
    std::string s = line;
    s.replace(s.find('%'), 1, path);
    return s;
}

// Sounds need a device; OpenAL's null device is there on any machine.
class GraniteAssetFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::setenv("ALSOFT_DRIVERS", "null", 1); }
};

TEST_F(GraniteAssetFiles, WhatIsNoRegularFileAnswersAsAMissingFile) {
    const Place places[] = {
        {"missing", Kind::Missing},
        {"a FIFO without a writer", Kind::Fifo},
        {"a link to a FIFO", Kind::LinkToFifo},
        {"a folder", Kind::Folder},
        {"a link to /dev/null", Kind::LinkToDevNull},
        {"a link to /dev/zero", Kind::LinkToDevZero},
    };
    for (const AssetKind& kind : kKinds) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(kind.name) + ", the file being " + place.what);
            TempDir dir;
            const std::string path = dir / "asset";
            Make(path, place.kind);
            // In a child: a load that blocks fails at the deadline.
            const ChildRun run = RunInChild([&] {
                if (kind.load(path))
                    std::fputs("loaded\n", stdout);
            });
            EXPECT_FALSE(run.hung);
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(run.output, withPath(kind.unopened, path));
            ExpectUnchanged(path, place.kind);
        }
    }
}

TEST_F(GraniteAssetFiles, TheLineForAFileNotOpenedIsSfmlsOwnForAMissingFile) {
    for (const AssetKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        const std::string path = dir / "missing";
        SfmlSays said;
        kind.loadByName(path);
        EXPECT_EQ(said.text(), withPath(kind.unopened, path));
    }
}

std::string pngBytes() {
    TempDir dir;
    sf::Image image;
    image.create(8, 8, sf::Color(10, 20, 30));
    image.saveToFile(dir / "a.png");
    return ReadText(dir / "a.png");
}

std::string oggBytes() {
    TempDir dir;
    WriteOgg(dir / "a.ogg", TwoLevelTone(), 2, 44100);
    return ReadText(dir / "a.ogg");
}

TEST_F(GraniteAssetFiles, ABrokenFileIsNamedAsSfmlNamesItByName) {
    const AssetKind &picture = kKinds[0], &font = kKinds[1], &sound = kKinds[2], &music = kKinds[3];
    const std::vector<uint8_t> adpcm = MakeWav({.tag = 2}, {1, 2, 3, 4});
    const struct {
        const AssetKind& kind;
        const char* what;
        std::string bytes;
        bool named; // SFML's line by name names the file
    } cases[] = {
        {picture, "text", "not a picture", true},
        {picture, "empty", "", true},
        {picture, "a PNG cut short", pngBytes().substr(0, 40), true},
        {font, "text", "not a font", true},
        {font, "empty", "", true},
        {sound, "text", "not a sound", true},
        {sound, "empty", "", true},
        // SFML's WAV reader speaks for itself here, by name too, and names no file.
        {sound, "a WAV of an unsupported encoding", std::string(adpcm.begin(), adpcm.end()), false},
        {music, "text", "not a music", true},
        {music, "empty", "", true},
        {music, "an Ogg cut after its first page", oggBytes().substr(0, 100), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + ", " + c.what);
        TempDir dir;
        const std::string path = dir / "broken";
        WriteFile(path, c.bytes);
        std::string ours, sfml;
        bool loaded = false;
        {
            SfmlSays said;
            loaded = c.kind.load(path);
            ours = said.text();
        }
        {
            SfmlSays said;
            c.kind.loadByName(path);
            sfml = said.text();
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(ours, sfml);
        EXPECT_NE(ours, "");
        EXPECT_EQ(ours.find('"' + path + '"') != std::string::npos, c.named) << ours;
    }
}

TEST_F(GraniteAssetFiles, AGoodPictureLoadsItsPixels) {
    TempDir dir;
    sf::Image drawn;
    drawn.create(3, 2);
    for (unsigned i = 0; i < 6; ++i)
        drawn.setPixel(i % 3, i / 3, sf::Color(40 * i, 255 - 40 * i, 7 * i, 255 - i));
    ASSERT_TRUE(drawn.saveToFile(dir / "a.png"));
    sf::Image image;
    SfmlSays said;
    ASSERT_TRUE(loadImage(image, dir / "a.png"));
    EXPECT_EQ(said.text(), "");
    ASSERT_EQ(image.getSize(), drawn.getSize());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.getPixelsPtr()), 24),
              std::string(reinterpret_cast<const char*>(drawn.getPixelsPtr()), 24));
}

TEST_F(GraniteAssetFiles, AGoodFontLoadsAndDrawsAsByName) {
    TempDir dir;
    WriteFile(dir / "font.ttf", ReadText(DEJAVU_TTF));
    std::string bytes;
    sf::Font font, byName;
    SfmlSays said;
    ASSERT_TRUE(loadFont(font, bytes, dir / "font.ttf"));
    ASSERT_TRUE(byName.loadFromFile(DEJAVU_TTF));
    EXPECT_EQ(said.text(), "");
    EXPECT_EQ(font.getInfo().family, "DejaVu Sans");
    // Glyphs are read from the face as they are first drawn, long after the
    // load: the bytes must still be there.
    for (sf::Uint32 c : {U'A', U'g', U'Ж', U'?'}) {
        const sf::Glyph& ours = font.getGlyph(c, 40, true);
        const sf::Glyph& theirs = byName.getGlyph(c, 40, true);
        EXPECT_EQ(ours.advance, theirs.advance) << c;
        EXPECT_EQ(ours.bounds, theirs.bounds) << c;
    }
}

TEST_F(GraniteAssetFiles, AGoodSoundLoadsItsSamples) {
    TempDir dir;
    const std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768, 5, -5, 12345};
    WriteFile(dir / "a.wav", MakeWav({.channels = 2, .rate = 22050}, Pcm16(samples)));
    sf::SoundBuffer buffer;
    SfmlSays said;
    ASSERT_TRUE(loadSoundBuffer(buffer, dir / "a.wav"));
    EXPECT_EQ(said.text(), "");
    EXPECT_EQ(buffer.getChannelCount(), 2u);
    EXPECT_EQ(buffer.getSampleRate(), 22050u);
    ASSERT_EQ(buffer.getSampleCount(), samples.size());
    EXPECT_EQ(std::vector<int16_t>(buffer.getSamples(), buffer.getSamples() + samples.size()),
              samples);
}

// A music read back the way its streaming thread reads it.
class MusicReader : public sf::Music {
public:
    using sf::Music::onSeek;
    std::vector<sf::Int16> rest() {
        std::vector<sf::Int16> out;
        Chunk chunk;
        bool more = true;
        while (more) {
            more = onGetData(chunk);
            out.insert(out.end(), chunk.samples, chunk.samples + chunk.sampleCount);
        }
        return out;
    }
};

std::vector<sf::Int16> decodeByName(const std::string& path, sf::Time from) {
    sf::InputSoundFile file;
    if (!file.openFromFile(path))
        return {};
    file.seek(from);
    std::vector<sf::Int16> out(file.getSampleCount());
    out.resize(file.read(out.data(), out.size()));
    return out;
}

TEST_F(GraniteAssetFiles, AGoodMusicStreamsTheWholeTrack) {
    TempDir dir;
    const std::string path = dir / "a.ogg";
    ASSERT_TRUE(WriteOgg(path, TwoLevelTone(), 2, 44100));
    ASSERT_EQ(::symlink("a.ogg", (dir / "link.ogg").c_str()), 0);
    const std::vector<sf::Int16> whole = decodeByName(path, sf::Time::Zero);
    ASSERT_EQ(whole.size(), 2u * 44100u);
    const std::vector<sf::Int16> tail = decodeByName(path, sf::seconds(0.6f));
    ASSERT_FALSE(tail.empty());

    // In a child: a stream that answers wrongly can send the decoder round
    // for ever.
    const ChildRun run = RunInChild([&] {
        AssetStream stream;
        MusicReader music;
        if (!openMusic(music, stream, dir / "link.ogg"))
            return;
        std::printf("%u channels at %u Hz\n", music.getChannelCount(), music.getSampleRate());
        auto compare = [](const char* what, const std::vector<sf::Int16>& got,
                          const std::vector<sf::Int16>& expected) {
            std::printf("%s: %s\n", what, got == expected ? "same" : "different");
        };
        compare("whole track", music.rest(), whole);
        // Vorbis seeks by bisecting the file: every seek and read of the
        // stream counts.
        music.onSeek(sf::seconds(0.6f));
        compare("from 0.6 s", music.rest(), tail);
        music.onSeek(sf::Time::Zero);
        compare("from the start again", music.rest(), whole);
    });
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.output, "2 channels at 44100 Hz\nwhole track: same\nfrom 0.6 s: same\n"
                          "from the start again: same\n");
}

TEST_F(GraniteAssetFiles, TheStreamReadsSeeksAndTellsAsAFileDoes) {
    TempDir dir;
    WriteFile(dir / "ten", std::string("0123456789"));
    AssetStream stream;
    char buffer[8] = {};
    EXPECT_EQ(stream.read(buffer, 4), -1); // nothing open yet
    EXPECT_EQ(stream.getSize(), -1);
    ASSERT_TRUE(stream.open(dir / "ten"));
    EXPECT_EQ(stream.getSize(), 10);
    EXPECT_EQ(stream.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(stream.tell(), 4);
    EXPECT_EQ(stream.seek(7), 7);
    EXPECT_EQ(stream.read(buffer, 8), 3); // stops at the end
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(stream.tell(), 10);
    EXPECT_EQ(stream.read(buffer, 8), 0);
    EXPECT_EQ(stream.seek(12), 12); // past the end, as lseek allows
    EXPECT_EQ(stream.read(buffer, 8), 0);
    EXPECT_EQ(stream.seek(1), 1);
    EXPECT_EQ(stream.read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "12");
    // A refused file leaves the stream closed, not on the old file.
    Make(dir / "pipe", Kind::Fifo);
    EXPECT_FALSE(stream.open(dir / "pipe"));
    EXPECT_EQ(stream.read(buffer, 2), -1);
}

} // namespace
