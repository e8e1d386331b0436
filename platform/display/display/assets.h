// The asset library: asset ids mapped to files (or to font makers), and the
// per-id caches of images, fonts and sounds.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace display {

class BitmapData;
class Font;
class Sound;

enum class AssetType { BINARY, FONT, IMAGE, MUSIC, SOUND, TEMPLATE, TEXT };
// "TEXT" -> TEXT and so on; throws std::invalid_argument for other names.
AssetType assetTypeFromName(const std::string& name);
const char* assetTypeName(AssetType type);

class AssetLibrary {
public:
    virtual ~AssetLibrary() = default;

    void setPath(const std::string& id, const std::string& path, AssetType type);
    // An asset made by code rather than read from a path (the embedded font).
    void setFontClass(const std::string& id, std::function<std::shared_ptr<Font>()> make);

    bool exists(const std::string& id) const;
    bool isClass(const std::string& id) const { return fontClasses_.count(id) != 0; }
    std::string getPath(const std::string& id) const; // "" when unknown or by class
    AssetType getType(const std::string& id) const;   // throws for an unknown id

    // Loaders; each throws std::runtime_error naming the id when it cannot.
    virtual std::string getText(const std::string& id) const;
    virtual std::shared_ptr<BitmapData> getImage(const std::string& id) const;
    virtual std::shared_ptr<Font> getFont(const std::string& id) const;
    virtual std::shared_ptr<Sound> getSound(const std::string& id) const;

protected:
    // Throws the error for an id the library does not know ("text", "image",
    // "font" or "sound" asset); a library that knows why it lacks ids says so.
    [[noreturn]] virtual void unknownAsset(const char* kind, const std::string& id) const;

private:
    std::map<std::string, std::string> paths_;
    std::map<std::string, AssetType> types_;
    std::map<std::string, std::function<std::shared_ptr<Font>()>> fontClasses_;
};

// Every request goes to the library registered as "default"; an id may also
// name a library ("name:id").
class Assets {
public:
    static void registerLibrary(const std::string& name, std::shared_ptr<AssetLibrary> library);
    static std::shared_ptr<AssetLibrary> getLibrary(const std::string& name);
    static void unregisterAll(); // also clears the caches

    static std::string getText(const std::string& id);
    // Cached per id: every user of one id shares one image.
    static std::shared_ptr<BitmapData> getBitmapData(const std::string& id, bool useCache = true);
    static std::shared_ptr<Font> getFont(const std::string& id, bool useCache = true);
    static std::shared_ptr<Sound> getSound(const std::string& id, bool useCache = true);
    static void clearCache();
};

} // namespace display
