// A decorative object of a track pattern. It keeps the very record it was read
// from and writes its state back into it, so the record always matches what
// is shown.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "Coords.h"
#include "display/display.h"

namespace editor {

class MapObject : public display::Sprite {
public:
    // `data` points at the object's record inside its pattern's document (and
    // keeps that document alive).
    void init(std::shared_ptr<nlohmann::json> data);

    std::shared_ptr<nlohmann::json> data;
    Point position; // from the record, relative to the pattern's start point
    std::string objectType;

    virtual std::string set_objectType(const std::string& t);
    virtual Point set_position(const Point& p);
};

} // namespace editor
