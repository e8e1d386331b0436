// Shared set-up of the track tests: the staged game's images, pattern texts
// given in memory, and a scripted random source.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Coords.h"
#include "DefaultAssetLibrary.h"
#include "display/assets.h"
#include "display/random.h"
#include "display/text.h"

namespace track_test {

inline Point P(double x, double y) {
    return makePoint(x, y);
}

// The staged game's assets, with pattern files replaced or added in memory.
class MemoryPatterns : public DefaultAssetLibrary {
public:
    MemoryPatterns() : DefaultAssetLibrary(LARKSPUR_STAGE) {}
    std::map<std::string, std::string> texts; // asset id -> text
    std::string getText(const std::string& id) const override {
        auto it = texts.find(id);
        return it != texts.end() ? it->second : DefaultAssetLibrary::getText(id);
    }
};

class TrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = std::make_shared<MemoryPatterns>();
        display::Assets::registerLibrary("default", library);
    }
    void TearDown() override {
        display::Random::setSource(nullptr);
        display::Assets::unregisterAll();
        display::Font::clearRegistry();
    }
    void pattern(const std::string& name, const std::string& text) {
        library->texts["assets/patterns/" + name] = text;
    }
    // The random source gives these numbers in turn, then 0.
    void randoms(std::vector<double> values) {
        auto queue = std::make_shared<std::vector<double>>(std::move(values));
        auto next = std::make_shared<size_t>(0);
        display::Random::setSource(
            [queue, next] { return *next < queue->size() ? (*queue)[(*next)++] : 0.0; });
    }

    std::shared_ptr<MemoryPatterns> library;
};

} // namespace track_test
