// The train game's own files (text assets, images, sounds, fonts) replaced by a FIFO,
// a folder or a link to a device: each loader fails at once with its usual
// words, and what stands in the file's place is left as it was. Every load
// runs in a child: one that would hang fails.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "child_run.h"
#include "display/assets.h"
#include "display/bitmapdata.h"
#include "display/sound.h"
#include "file_kinds.h"

namespace {

using namespace file_kinds;

TEST(AssetFiles, WhatIsNoRegularFileIsAnAssetThatCannotBeRead) {
    struct Loader {
        display::AssetType type;
        std::function<void(display::AssetLibrary&)> load;
        const char* message; // "%" stands for the path
    };
    const Loader loaders[] = {
        {display::AssetType::TEXT, [](display::AssetLibrary& l) { l.getText("a"); },
         "Cannot read asset \"a\" (%)"},
        {display::AssetType::IMAGE, [](display::AssetLibrary& l) { l.getImage("a"); },
         "Cannot read image \"%\""},
        {display::AssetType::SOUND, [](display::AssetLibrary& l) { l.getSound("a"); },
         "Cannot read sound \"%\""},
        {display::AssetType::FONT, [](display::AssetLibrary& l) { l.getFont("a"); },
         "Cannot read font \"%\""},
    };
    const Place places[] = {
        {"a FIFO", Kind::Fifo},
        {"a link to a FIFO", Kind::LinkToFifo},
        {"a folder", Kind::Folder},
        {"a link to /dev/zero", Kind::LinkToDevZero},
    };
    for (const Loader& loader : loaders) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(display::assetTypeName(loader.type)) + ", the file being " +
                         place.what);
            TempDir dir;
            const std::string path = dir / "asset";
            Make(path, place.kind);
            const ChildRun run = RunInChild([&] {
                display::AssetLibrary library;
                library.setPath("a", path, loader.type);
                try {
                    loader.load(library);
                    std::fputs("loaded", stdout);
                } catch (const std::runtime_error& e) {
                    std::fputs(e.what(), stdout);
                }
            });
            EXPECT_FALSE(run.hung);
            std::string expected = loader.message;
            expected.replace(expected.find('%'), 1, path);
            EXPECT_EQ(run.output, expected);
            ExpectUnchanged(path, place.kind);
        }
    }
}

} // namespace
