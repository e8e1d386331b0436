/*
 * Ties an editor object to its JSON record. init reads the position array from the record and
 * applies it. Each setter updates the sprite or field, then writes the value back into the record
 * when the record is an object.
 */
#include "editor/MapObject.h"

namespace editor {

void MapObject::init(std::shared_ptr<nlohmann::json> record) {
    data = std::move(record);
    // Elements that are not numbers read as 0, like missing ones.
    PointData p;
    if (data->is_object())
        if (auto it = data->find("position"); it != data->end() && it->is_array())
            for (const auto& v : *it)
                p.push_back(v.is_number() ? v.get<double>() : 0.0);
    set_position(std::make_shared<const PointData>(std::move(p)));
}

Point MapObject::set_position(const Point& p) {
    setX(px(p));
    setY(py(p));
    if (data->is_object())
        (*data)["position"] = p ? *p : PointData{};
    position = p;
    return p;
}

std::string MapObject::set_objectType(const std::string& t) {
    if (data->is_object())
        (*data)["type"] = t;
    objectType = t;
    return t;
}

} // namespace editor
