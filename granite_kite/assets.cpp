#include "assets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "regular_file.h"

namespace {

// SFML's line for a file of that kind it cannot open by name, around the
// quoted path: a file refused here reads the same as a missing one.
struct Unopened {
    const char* before;
    const char* after;
};
const Unopened kImage{"Failed to load image ", ". Reason: Unable to open file"};
const Unopened kFont{"Failed to load font ", " (failed to create the font face)"};
const Unopened kSound{"Failed to open sound file ", " (couldn't open stream)"};

void reportUnopened(const Unopened& kind, const std::string& path) {
    sf::err() << kind.before << '"' << path << '"' << kind.after << std::endl;
}

bool readAsset(const Unopened& kind, const std::string& path, std::string& bytes) {
    if (regular_file::ReadAll(path, bytes))
        return true;
    reportUnopened(kind, path);
    return false;
}

// Runs a load from memory or from a stream and passes on what SFML said about
// it, naming the file where SFML names it when it opens the file itself.
bool decodeNamed(const std::string& path, const std::function<bool()>& decode) {
    std::string said;
    bool ok = false;
    {
        HeldErrors held;
        ok = decode();
        said = held.text();
    }
    const std::string named = " \"" + path + '"';
    for (const char* anonymous : {" from memory", " from stream"}) {
        const std::string from = anonymous;
        for (size_t at = said.find(from); at != std::string::npos;
             at = said.find(from, at + named.size()))
            said.replace(at, from.size(), named);
    }
    sf::err() << said << std::flush;
    return ok;
}

} // namespace

AssetStream::~AssetStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool AssetStream::open(const std::string& path) {
    if (fd_ >= 0)
        ::close(fd_);
    position_ = 0;
    fd_ = regular_file::OpenRead(path);
    return fd_ >= 0;
}

sf::Int64 AssetStream::read(void* data, sf::Int64 size) {
    if (fd_ < 0 || size < 0)
        return -1;
    auto* out = static_cast<char*>(data);
    sf::Int64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, out + done, static_cast<size_t>(size - done),
                                  static_cast<off_t>(position_ + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    position_ += done;
    return done;
}

sf::Int64 AssetStream::seek(sf::Int64 position) {
    if (fd_ < 0 || position < 0)
        return -1;
    position_ = position;
    return position_;
}

sf::Int64 AssetStream::tell() {
    return fd_ < 0 ? -1 : position_;
}

sf::Int64 AssetStream::getSize() {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return st.st_size;
}

bool loadImage(sf::Image& image, const std::string& path) {
    std::string bytes;
    return readAsset(kImage, path, bytes) && decodeNamed(path, [&] {
               // SFML turns empty memory away before its decoder sees it; by
               // name an empty file got the decoder's answer, as a stream does.
               if (bytes.empty()) {
                   sf::MemoryInputStream none;
                   none.open(bytes.data(), 0);
                   return image.loadFromStream(none);
               }
               return image.loadFromMemory(bytes.data(), bytes.size());
           });
}

bool loadFont(sf::Font& font, std::string& bytes, const std::string& path) {
    return readAsset(kFont, path, bytes) &&
           decodeNamed(path, [&] { return font.loadFromMemory(bytes.data(), bytes.size()); });
}

bool loadSoundBuffer(sf::SoundBuffer& buffer, const std::string& path) {
    std::string bytes;
    return readAsset(kSound, path, bytes) &&
           decodeNamed(path, [&] { return buffer.loadFromMemory(bytes.data(), bytes.size()); });
}

bool openMusic(sf::Music& music, AssetStream& stream, const std::string& path) {
    if (!stream.open(path)) {
        reportUnopened(kSound, path);
        return false;
    }
    return decodeNamed(path, [&] { return music.openFromStream(stream); });
}
