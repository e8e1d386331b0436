/*
 * Resolves asset ids to files through named libraries held in one process-wide registry, and
 * caches loaded images, fonts and sounds. An id of the form "lib:id" picks a registered library
 * when its prefix names one; otherwise the whole id is looked up in the library registered as
 * "default". Each AssetLibrary maps ids to paths and types, and a font id may map instead to a
 * factory that builds the font. The Assets getters resolve the id, load through the library and,
 * when caching is asked for, store the result under the id as given.
 */
#include "display/assets.h"

#include <stdexcept>

#include "display/bitmapdata.h"
#include "display/sound.h"
#include "display/text.h"
#include "regular_file.h"

namespace display {

namespace {
// Libraries are keyed by name; the three caches are keyed by the full id passed to Assets, library
// prefix included.
struct Registry {
    std::map<std::string, std::shared_ptr<AssetLibrary>> libraries;
    std::map<std::string, std::shared_ptr<BitmapData>> images;
    std::map<std::string, std::shared_ptr<Font>> fonts;
    std::map<std::string, std::shared_ptr<Sound>> sounds;
};
Registry& reg() {
    static auto* r = new Registry; // never destroyed: used until the very end
    return *r;
}

// Shared by both lookups: name to type throws on an unknown name, while type to name falls back to
// "BINARY".
constexpr std::pair<AssetType, const char*> kTypeNames[] = {
    {AssetType::BINARY, "BINARY"}, {AssetType::FONT, "FONT"},   {AssetType::IMAGE, "IMAGE"},
    {AssetType::MUSIC, "MUSIC"},   {AssetType::SOUND, "SOUND"}, {AssetType::TEMPLATE, "TEMPLATE"},
    {AssetType::TEXT, "TEXT"}};

// Splits "lib:id" into the library and the id within it.
std::pair<std::shared_ptr<AssetLibrary>, std::string> resolve(const std::string& id) {
    // Only the first colon splits: "ui:logo" with "ui" registered gives library "ui" and name
    // "logo", while "x:y" with no library "x" looks up "x:y" in "default".
    std::string lib = "default", name = id;
    auto colon = id.find(':');
    if (colon != std::string::npos && reg().libraries.count(id.substr(0, colon))) {
        lib = id.substr(0, colon);
        name = id.substr(colon + 1);
    }
    auto it = reg().libraries.find(lib);
    if (it == reg().libraries.end())
        throw std::runtime_error("There is no asset library named \"" + lib + "\"");
    return {it->second, name};
}
} // namespace

// Names compare exactly and case-sensitively.
AssetType assetTypeFromName(const std::string& name) {
    for (auto& [t, n] : kTypeNames)
        if (name == n)
            return t;
    throw std::invalid_argument("Unknown asset type \"" + name + "\"");
}

const char* assetTypeName(AssetType type) {
    for (auto& [t, n] : kTypeNames)
        if (t == type)
            return n;
    return "BINARY";
}

// Setting an id again overwrites its path and type; a font factory set earlier for it stays and
// still wins in getFont.
void AssetLibrary::setPath(const std::string& id, const std::string& path, AssetType type) {
    paths_[id] = path;
    types_[id] = type;
}

// No path is recorded, so exists and getType see the id, but getText, getImage and getSound report
// it as unknown.
void AssetLibrary::setFontClass(const std::string& id,
                                std::function<std::shared_ptr<Font>()> make) {
    fontClasses_[id] = std::move(make);
    types_[id] = AssetType::FONT;
}

bool AssetLibrary::exists(const std::string& id) const {
    return types_.count(id) != 0;
}

std::string AssetLibrary::getPath(const std::string& id) const {
    auto it = paths_.find(id);
    return it == paths_.end() ? std::string() : it->second;
}

AssetType AssetLibrary::getType(const std::string& id) const {
    auto it = types_.find(id);
    if (it == types_.end())
        throw std::runtime_error("There is no asset with the id \"" + id + "\"");
    return it->second;
}

// Always throws, so the callers never go on to dereference the end iterator.
void AssetLibrary::unknownAsset(const char* kind, const std::string& id) const {
    throw std::runtime_error(std::string("There is no ") + kind + " asset \"" + id + "\"");
}

std::string AssetLibrary::getText(const std::string& id) const {
    auto it = paths_.find(id);
    if (it == paths_.end())
        unknownAsset("text", id);
    // Only a regular file: a FIFO in its place would hold the game.
    std::string text;
    if (!regular_file::ReadAll(it->second, text))
        throw std::runtime_error("Cannot read asset \"" + id + "\" (" + it->second + ")");
    return text;
}

std::shared_ptr<BitmapData> AssetLibrary::getImage(const std::string& id) const {
    auto it = paths_.find(id);
    if (it == paths_.end())
        unknownAsset("image", id);
    // Each call loads the file anew; only Assets caches.
    return BitmapData::fromPng(it->second);
}

std::shared_ptr<Font> AssetLibrary::getFont(const std::string& id) const {
    // The factory is checked before the path, so it wins when both were set for one id.
    auto c = fontClasses_.find(id);
    if (c != fontClasses_.end())
        return c->second();
    auto it = paths_.find(id);
    if (it == paths_.end())
        unknownAsset("font", id);
    return Font::fromFile(it->second);
}

std::shared_ptr<Sound> AssetLibrary::getSound(const std::string& id) const {
    auto it = paths_.find(id);
    if (it == paths_.end())
        unknownAsset("sound", id);
    return Sound::fromOgg(it->second);
}

void Assets::registerLibrary(const std::string& name, std::shared_ptr<AssetLibrary> library) {
    // Replaces a library of the same name; assets already cached from the old one stay until
    // clearCache.
    reg().libraries[name] = std::move(library);
}

std::shared_ptr<AssetLibrary> Assets::getLibrary(const std::string& name) {
    auto it = reg().libraries.find(name);
    return it == reg().libraries.end() ? nullptr : it->second;
}

void Assets::unregisterAll() {
    reg().libraries.clear();
    clearCache();
}

std::string Assets::getText(const std::string& id) {
    auto [lib, name] = resolve(id);
    return lib->getText(name);
}

std::shared_ptr<BitmapData> Assets::getBitmapData(const std::string& id, bool useCache) {
    if (useCache) {
        // "default:x" and "x" load the same file but are cached as two separate entries.
        auto it = reg().images.find(id);
        if (it != reg().images.end())
            return it->second;
    }
    auto [lib, name] = resolve(id);
    auto img = lib->getImage(name);
    if (useCache)
        reg().images[id] = img;
    return img;
}

std::shared_ptr<Font> Assets::getFont(const std::string& id, bool useCache) {
    if (useCache) {
        auto it = reg().fonts.find(id);
        if (it != reg().fonts.end())
            return it->second;
    }
    auto [lib, name] = resolve(id);
    auto f = lib->getFont(name);
    if (useCache)
        reg().fonts[id] = f;
    return f;
}

std::shared_ptr<Sound> Assets::getSound(const std::string& id, bool useCache) {
    if (useCache) {
        auto it = reg().sounds.find(id);
        if (it != reg().sounds.end())
            return it->second;
    }
    auto [lib, name] = resolve(id);
    auto s = lib->getSound(name);
    if (useCache)
        reg().sounds[id] = s;
    return s;
}

void Assets::clearCache() {
    reg().images.clear();
    reg().fonts.clear();
    reg().sounds.clear();
}

} // namespace display
