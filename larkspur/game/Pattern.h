// One piece of track read from a JSON pattern file: a small graph of segments
// with an entry (the record with id 0) and the map objects placed along it.
//
// A pattern file is checked when it is read: every problem that would leave a
// broken graph (a cycle in "next", a successor no record has, no entry record,
// a required key of the wrong type...) is an error naming the file and the
// record.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/TrafficLight.h"
#include "game/RailsSegment.h"

namespace game {

// A pattern file that cannot be used.
class PatternError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Pattern {
public:
    // Every point of a pattern lies within this many pixels of its origin, so
    // that a segment's sleepers always fit one bitmap.
    static constexpr double MAX_COORD = 8000;
    // A segment's extent along x and along y, which bounds its sleeper bitmap.
    static constexpr double MAX_SPAN = 2048;
    // Segment records a pattern may hold.
    static constexpr size_t MAX_RECORDS = 1024;

    virtual ~Pattern() = default;

    // Reads "assets/patterns/" + name; throws PatternError for a bad file
    // (and the asset library's error for a missing one).
    void init(const std::string& name);

    std::shared_ptr<RailsSegment> start; // the segment of id 0
    std::map<int, std::shared_ptr<RailsSegment>> segments;
    std::vector<std::shared_ptr<editor::TrafficLight>> objects;
    std::shared_ptr<nlohmann::json> data; // the whole file

    // Draws the graph from `start`, then the map objects relative to start.from.
    virtual void addAll(display::DisplayObjectContainer& layer,
                        display::DisplayObjectContainer& overLayer);
    // Moves every segment; the map objects follow start.from when drawn.
    virtual void transpose(const Point& v);
    virtual void toggle();
    // Takes everything the pattern drew off the layers, tunnel portals included.
    virtual void remove();
    // The segment of that id, built (successors first) on the first request;
    // null for an id no record has.
    virtual std::shared_ptr<RailsSegment> getSegment(int id);

    // The asset id the pattern was read from ("assets/patterns/" + name).
    const std::string& file() const { return file_; }

    // Reads and checks a pattern without building it (no random draws, no images).
    static void check(const std::string& name);
    // Checks parsed pattern text; `file` names it in the error.
    static nlohmann::json parse(const std::string& text, const std::string& file);

private:
    std::string file_;
    std::unordered_map<int, const nlohmann::json*> records_; // first record per id
};

} // namespace game
