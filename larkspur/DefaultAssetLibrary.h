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
    // lists nothing; one nested too deep is also thrown as a start-up error.
    void loadManifest();

    // The folder of the running program ("/" at the end).
    static std::string programFolder();

private:
    void setUp();
};
