// JSON text as every file of the game is read: nlohmann-json's reader with a
// bound on nesting. Copying, comparing or printing a value recurses once per
// level, so a file nested deep enough would end the stack mid-game.
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace common {

// Arrays and objects may nest this deep; the game's own files use five levels.
constexpr int MAX_JSON_DEPTH = 64;

// A JSON text nested past MAX_JSON_DEPTH. Its text reads after a file's name.
class JsonTooDeep : public std::runtime_error {
public:
    JsonTooDeep();
};

// Parses as nlohmann::json::parse does (and throws its errors); throws
// JsonTooDeep as soon as an array or object opens past MAX_JSON_DEPTH.
nlohmann::json parseJson(const std::string& text);

} // namespace common
