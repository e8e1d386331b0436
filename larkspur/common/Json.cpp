#include "common/Json.h"

namespace common {

JsonTooDeep::JsonTooDeep()
    : std::runtime_error("nests arrays and objects more than " + std::to_string(MAX_JSON_DEPTH) +
                         " levels deep") {}

nlohmann::json parseJson(const std::string& text) {
    using Event = nlohmann::json::parse_event_t;
    // `depth` counts the containers around the one that opens: 0 for the outermost.
    return nlohmann::json::parse(text, [](int depth, Event event, nlohmann::json&) {
        if ((event == Event::object_start || event == Event::array_start) &&
            depth >= MAX_JSON_DEPTH)
            throw JsonTooDeep();
        return true;
    });
}

} // namespace common
