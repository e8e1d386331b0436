// The game's asset library: the font by class, every other asset from the
// manifest file beside the program.
#pragma once

#include <memory>
#include <string>

#include "display/assets.h"
#include "display/text.h"

// The font asset as the application layer sees it.
struct __ASSET__assets_font_ttf {
    static constexpr const char* path = "assets/font.ttf";
    static std::shared_ptr<display::Font> create(const std::string& rootPath);
};

// The same font registered with the kit's font registry.
struct __ASSET__OPENFL__assets_font_ttf {
    static constexpr const char* path = "assets/font.ttf";
    static std::shared_ptr<display::Font> create(const std::string& rootPath);
};

class DefaultAssetLibrary : public display::AssetLibrary {
public:
    // The folder of the running program, absolute, with a trailing "/".
    std::string rootPath;

    DefaultAssetLibrary();
    // For tests: a library rooted somewhere else.
    explicit DefaultAssetLibrary(std::string root);

    // Records the manifest's assets. A missing or broken manifest is traced and
    // lists nothing (a broken one, what it listed before the fault); asking
    // for an asset it would have listed then fails naming the manifest and
    // why.
    void loadManifest();

    // The folder of the running program ("/" at the end).
    static std::string programFolder();

protected:
    [[noreturn]] void unknownAsset(const char* kind, const std::string& id) const override;

private:
    void setUp();

    std::string manifestError_; // why the manifest could not be read; "" when it was
};
