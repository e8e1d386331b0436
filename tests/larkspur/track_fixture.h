// Shared set-up of the track tests: the staged game's images, pattern texts
// given in memory, and a scripted random source.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Coords.h"
#include "DefaultAssetLibrary.h"
#include "display/assets.h"
#include "display/random.h"
#include "display/sound.h"
#include "display/text.h"

namespace track_test {

inline Point P(double x, double y) {
    return makePoint(x, y);
}

// The staged game's assets, with pattern files replaced or added in memory,
// and sounds that can be made to fail (each attempt to load one is counted:
// a sound that fails is not cached, so that is one per attempt to play it).
class MemoryPatterns : public DefaultAssetLibrary {
public:
    MemoryPatterns() : DefaultAssetLibrary(LARKSPUR_STAGE) {}
    std::map<std::string, std::string> texts; // asset id -> text
    std::set<std::string> brokenSounds;
    mutable std::map<std::string, int> soundLoads;
    std::string getText(const std::string& id) const override {
        auto it = texts.find(id);
        return it != texts.end() ? it->second : DefaultAssetLibrary::getText(id);
    }
    std::shared_ptr<display::Sound> getSound(const std::string& id) const override {
        ++soundLoads[id];
        if (brokenSounds.count(id))
            throw std::runtime_error("test: no sound " + id);
        return DefaultAssetLibrary::getSound(id);
    }
};

// Two straight pieces (0,0)-(0,-400)-(0,-800), then a switch set to
// `direction`: its left way runs straight on to an open end at (0,-1600), its
// right way bends to (100,-1200) and ends at a dead end 100 px further.
inline std::string forkPattern(int direction) {
    return R"({"track": [
        {"id": 0, "type": "curve", "from": [0, 0], "next": [1]},
        {"id": 1, "type": "curve", "from": [0, -400], "next": [2]},
        {"id": 2, "type": "switch", "from": [0, -800], "next": [3, 4], "direction": )" +
           std::to_string(direction) + R"(},
        {"id": 3, "type": "curve", "from": [0, -1200], "to": [0, -1600], "next": []},
        {"id": 4, "type": "curve", "from": [100, -1200], "next": [5]},
        {"id": 5, "type": "deadend", "from": [100, -1300], "next": []}
    ], "objects": [{"type": "trafficlight", "position": [120, -300], "light": 0}]})";
}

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
