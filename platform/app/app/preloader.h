// The stock preloader: reports completion once the asset libraries are ready.
// Assets are read from files beside the program on demand, so loading finishes
// as soon as it starts.
#pragma once

#include <memory>
#include <vector>

#include "app/application.h"
#include "display/assets.h"
#include "display/events.h"

namespace app {

class Preloader : public display::EventDispatcher {
public:
    void create(const Config& config) { fps_ = config.fps; }
    void addLibrary(std::shared_ptr<display::AssetLibrary> library) {
        libraries_.push_back(std::move(library));
    }
    void load() {
        complete_ = true;
        display::Event ev(display::Event::COMPLETE);
        dispatchEvent(ev);
    }
    bool complete() const { return complete_; }

private:
    int fps_ = 0;
    bool complete_ = false;
    std::vector<std::shared_ptr<display::AssetLibrary>> libraries_;
};

} // namespace app
