// Pattern files as the game reads them: checked, built, moved, toggled and
// (small ones) drawn onto layers. Images come from memory: no files needed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "display/assets.h"
#include "display/bitmapdata.h"
#include "display/random.h"
#include "game/Pattern.h"

namespace {

class FuzzAssets : public display::AssetLibrary {
public:
    std::string text;
    std::string getText(const std::string&) const override { return text; }
    std::shared_ptr<display::BitmapData> getImage(const std::string&) const override {
        return std::make_shared<display::BitmapData>(8, 6, true, 0xFF808080);
    }
};

std::shared_ptr<FuzzAssets> assets() {
    static auto lib = [] {
        auto l = std::make_shared<FuzzAssets>();
        display::Assets::registerLibrary("default", l);
        display::Random::seed(1);
        return l;
    }();
    return lib;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    assets()->text.assign(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<game::Pattern> p;
    try {
        p = display::make<game::Pattern>("fuzz.json");
    } catch (const game::PatternError&) {
        return 0;
    }
    p->transpose(makePoint(120, -800));
    p->toggle();
    // Drawing bakes a bitmap per segment; small patterns keep the run about reading.
    if (p->segments.size() <= 8) {
        display::Sprite layer, over;
        p->addAll(layer, over);
        p->remove();
    }
    return 0;
}
