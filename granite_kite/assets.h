// The game's pictures, font, sounds and musics, read through the regular-file
// rule (regular_file.h): SFML gets bytes or a stream, never one of our paths,
// so a FIFO, a folder or a device in a file's place cannot hold the game.
//
// A file that is refused (missing, or no regular file) is reported on SFML's
// error stream in the words SFML uses for a missing file of that kind; a file
// that does not decode, in SFML's words for that file opened by name. The game
// goes on either way, as it did when SFML opened the files itself.
#pragma once

#include <SFML/Audio.hpp>
#include <SFML/Graphics.hpp>

#include <sstream>
#include <string>

// Holds SFML's error stream back while alive; text() is what it held.
class HeldErrors {
public:
    HeldErrors() : saved_(sf::err().rdbuf(said_.rdbuf())) {}
    ~HeldErrors() { sf::err().rdbuf(saved_); }
    HeldErrors(const HeldErrors&) = delete;
    HeldErrors& operator=(const HeldErrors&) = delete;
    std::string text() const { return said_.str(); }

private:
    std::ostringstream said_;
    std::streambuf* saved_;
};

// A file for SFML to stream from, opened through the regular-file rule. It
// must outlive whatever streams from it.
class AssetStream : public sf::InputStream {
public:
    AssetStream() = default;
    ~AssetStream() override;
    AssetStream(const AssetStream&) = delete;
    AssetStream& operator=(const AssetStream&) = delete;

    // False with errno set when the rule refuses the file; a stream already
    // open is closed first.
    bool open(const std::string& path);

    sf::Int64 read(void* data, sf::Int64 size) override;
    sf::Int64 seek(sf::Int64 position) override;
    sf::Int64 tell() override;
    sf::Int64 getSize() override;

private:
    int fd_ = -1;
    sf::Int64 position_ = 0;
};

bool loadImage(sf::Image& image, const std::string& path);
// SFML reads the face from `bytes` for as long as the font lives: keep them
// beside it, destroyed after it.
bool loadFont(sf::Font& font, std::string& bytes, const std::string& path);
bool loadSoundBuffer(sf::SoundBuffer& buffer, const std::string& path);
// The music streams from `stream`, which must outlive it. A music that did not
// open has no channels.
bool openMusic(sf::Music& music, AssetStream& stream, const std::string& path);
