/*
 * Builds the game's asset library. The root folder is the running program's folder, or a given
 * one, and always ends in "/". setUp registers the font both ways, then reads "manifest" from that
 * folder. The manifest is a JSON object with version 1 and an "assets" string, which itself holds
 * a JSON array of {id, type, path} records. Each record becomes a path under the root. Any failure
 * is kept in manifestError_, so a later request for an unlisted asset reports the manifest's
 * fault.
 */
#include "DefaultAssetLibrary.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "common/Json.h"
#include "display/events.h"
#include "regular_file.h"

namespace {
// JSON text of the manifest, with the part it is named in a failure.
nlohmann::json parseManifestJson(const std::string& text, const char* what) {
    try {
        return common::parseJson(text);
    } catch (const common::JsonTooDeep& e) {
        // Both parse failures become runtime_error naming the part, such as "the asset list is not
        // valid JSON: ...", so the catch in loadManifest records them.
        throw std::runtime_error(std::string(what) + " " + e.what());
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(std::string(what) + " is not valid JSON: " + e.what());
    }
}
} // namespace

std::shared_ptr<display::Font> __ASSET__assets_font_ttf::create(const std::string& rootPath) {
    return display::Font::fromFile(rootPath + path);
}

std::shared_ptr<display::Font>
__ASSET__OPENFL__assets_font_ttf::create(const std::string& rootPath) {
    return display::Font::fromFile(rootPath + path);
}

std::string DefaultAssetLibrary::programFolder() {
    char buf[PATH_MAX];
    // readlink adds no terminator, so exactly n bytes are copied. On failure the path falls back
    // to a made-up "program" in the current directory, whose parent is that directory.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::filesystem::path exe;
    if (n > 0)
        exe = std::string(buf, size_t(n));
    else
        exe = std::filesystem::current_path() / "program";
    // For example, "/opt/game/larkspur" gives "/opt/game/".
    std::string folder = std::filesystem::absolute(exe).parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

DefaultAssetLibrary::DefaultAssetLibrary() : rootPath(programFolder()) {
    setUp();
}

DefaultAssetLibrary::DefaultAssetLibrary(std::string root) : rootPath(std::move(root)) {
    // "assets" and "assets/" both become "assets/", and an empty root becomes "/".
    if (rootPath.empty() || rootPath.back() != '/')
        rootPath += '/';
    setUp();
}

void DefaultAssetLibrary::setUp() {
    display::Font::registerFont(__ASSET__OPENFL__assets_font_ttf::create(rootPath));
    std::string root = rootPath;
    // The lambda copies the root, so the font class keeps the folder that was current at set-up.
    setFontClass("assets/font.ttf", [root] { return __ASSET__assets_font_ttf::create(root); });
    loadManifest();
}

void DefaultAssetLibrary::loadManifest() {
    // Cleared first, so only this attempt's failure is reported.
    manifestError_.clear();
    try {
        // The manifest lives beside the program, like every asset.
        // Only a regular file: a FIFO in its place would hold the game.
        std::string bytes;
        int error = 0;
        if (!regular_file::ReadAll(rootPath + "manifest", bytes, &error) || bytes.empty()) {
            // If the read gives no errno, the recorded reason is "the file is empty".
            manifestError_ = error ? std::strerror(error) : "the file is empty";
            DISPLAY_TRACE("Could not load asset manifest (bytes was null)");
            return;
        }
        nlohmann::json manifest = parseManifestJson(bytes, "the manifest");
        if (!manifest.is_object())
            throw std::runtime_error("the manifest is not an object");
        auto version = manifest.find("version");
        // A version other than 1 lists nothing and records no error, so later missing assets fail
        // in the base library's usual way.
        if (version == manifest.end() || !version->is_number() || version->get<double>() != 1)
            return;
        auto assetsText = manifest.find("assets");
        if (assetsText == manifest.end() || !assetsText->is_string())
            throw std::runtime_error("the manifest has no asset list");
        // The asset list is JSON text inside a string, so it is parsed a second time under its own
        // depth bound.
        nlohmann::json records =
            parseManifestJson(assetsText->get<std::string>(), "the asset list");
        if (!records.is_array())
            throw std::runtime_error("the asset list is not a list");
        for (const auto& r : records) {
            if (!r.is_object())
                throw std::runtime_error("an asset record is not an object");
            // A missing or non-text id throws a library error that the catch records; the assets
            // set before it stay listed.
            std::string id = r.at("id").get<std::string>();
            // Ids that isClass accepts are skipped, so a manifest entry never replaces them.
            if (isClass(id))
                continue;
            const auto& type = r.at("type");
            if (!type.is_string())
                throw std::runtime_error("the type of \"" + id + "\" is not text");
            // The path is taken as text whatever it holds; only the type must be text.
            const auto& path = r.at("path");
            // A non-text path is used as its JSON text: a path of 5 becomes rootPath + "5".
            setPath(id, rootPath + (path.is_string() ? path.get<std::string>() : path.dump()),
                    display::assetTypeFromName(type.get<std::string>()));
        }
    } catch (const std::exception& e) {
        manifestError_ = e.what();
        DISPLAY_TRACE(std::string("Could not load asset manifest (") + e.what() + ")");
    }
}

void DefaultAssetLibrary::unknownAsset(const char* kind, const std::string& id) const {
    // The game would otherwise blame its configuration, the first asset it
    // asks for, when the manifest that lists it could not be read.
    if (!manifestError_.empty())
        throw std::runtime_error("Could not load asset manifest \"" + rootPath +
                                 "manifest\": " + manifestError_);
    // With no manifest fault, the base library handles the unknown asset.
    AssetLibrary::unknownAsset(kind, id);
}
