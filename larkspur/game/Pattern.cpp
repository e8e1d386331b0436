/*
 * Reads a pattern file, checks it with Checker, and builds its segments from the records on
 * demand. init parses and checks the text, indexes the first record of each whole id, makes a
 * traffic light for each such object record, then builds the entry segment, which builds
 * everything reachable from it, successors first. addAll, transpose, toggle and remove then act on
 * the built segments and objects. Checker runs its steps in an order where each step relies on the
 * ones before it. So its later lookups (get_ref, first_.at, ignored toInt results) only meet
 * values already checked.
 */
#include "game/Pattern.h"

#include <cmath>
#include <limits>

#include "common/Json.h"
#include "display/assets.h"
#include "display/events.h"
#include "display/random.h"
#include "game/Curve.h"
#include "game/DeadEnd.h"
#include "game/Switch.h"
#include "game/TunnelSegment.h"

namespace game {

using nlohmann::json;

namespace {

const char* const kFolder = "assets/patterns/";

// The types getSegment can build; a record of another type passes checkRecord and fails only when
// something builds it.
bool knownType(const std::string& t) {
    return t == "curve" || t == "switch" || t == "deadend" || t == "tunnel";
}

// A number taken as the game's 32-bit Int (truncated); false when it does not fit.
bool toInt(const json& v, int& out) {
    if (!v.is_number())
        return false;
    double d = v.get<double>();
    // Keeps only values that still fit an int after truncation: 2147483647.9 becomes 2147483647,
    // -2147483648.5 becomes -2147483648, and 2147483648 is refused.
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return false;
    out = static_cast<int>(std::trunc(d));
    return true;
}

// The record's id when it can ever be asked for (a whole number that fits an Int).
bool wholeId(const json& record, int& out) {
    auto it = record.find("id");
    // An id of 3.0 gives 3, but 3.5 truncates to 3 and then differs from it, so that record is
    // never indexed and nothing can ask for it.
    return it != record.end() && toInt(*it, out) && it->get<double>() == out;
}

Point pointOf(const json& v) {
    PointData p;
    for (const auto& e : v)
        p.push_back(e.get<double>());
    return std::make_shared<const PointData>(std::move(p));
}

// Checks one pattern document; every message names the file and the record.
class Checker {
public:
    Checker(const json& doc, const std::string& file) : doc_(doc), file_(file) {}

    void run() {
        if (!doc_.is_object())
            fail("the file must hold one object");
        auto track = doc_.find("track");
        if (track == doc_.end() || !track->is_array())
            fail("\"track\" must be a list of segment records");
        if (track->size() > Pattern::MAX_RECORDS)
            fail("more than " + std::to_string(Pattern::MAX_RECORDS) + " segment records");
        // Every record is checked, reachable or not, so the later steps can read "type", "from"
        // and "next" without further tests.
        for (size_t i = 0; i < track->size(); ++i)
            checkRecord((*track)[i], i);
        for (size_t i = 0; i < track->size(); ++i) {
            int id;
            // The first record of an id wins, as in Pattern::init, so the checks below look at the
            // records that will really be built.
            if (wholeId((*track)[i], id) && !first_.count(id))
                first_[id] = i;
        }
        for (size_t i = 0; i < track->size(); ++i)
            for (const auto& n : (*track)[i]["next"]) {
                int id;
                // checkRecord has already made each entry fit an int; a "next" of 2.9 names id 2.
                toInt(n, id);
                auto it = first_.find(id);
                if (it == first_.end())
                    failAt(i, "\"next\" names " + std::to_string(id) + ", which no record has");
                checkBuildable(it->second);
            }
        // checkSpan looks successors up in first_, so it runs only after every "next" has been
        // found to exist.
        for (size_t i = 0; i < track->size(); ++i)
            checkSpan(i);
        auto entry = first_.find(0);
        if (entry == first_.end())
            fail("there is no entry record (id 0)");
        checkBuildable(entry->second);
        // Runs after every "next" resolves, since it follows edges through first_.at.
        checkCycles();
        checkObjects();
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw PatternError("Pattern \"" + file_ + "\": " + what);
    }
    [[noreturn]] void failAt(size_t index, const std::string& what) const {
        // Records are counted from 1, and the id is shown as its JSON text, e.g. record #4 (id 7).
        const json& r = doc_["track"][index];
        std::string where = "record #" + std::to_string(index + 1);
        if (r.is_object() && r.contains("id"))
            where += " (id " + r["id"].dump() + ")";
        throw PatternError("Pattern \"" + file_ + "\", " + where + ": " + what);
    }

    void checkPoint(const json& r, size_t i, const char* key, bool required) const {
        auto it = r.find(key);
        if (it == r.end()) {
            if (required)
                failAt(i, std::string("\"") + key + "\" is missing");
            return;
        }
        // An array of any length passes if all its elements are numbers; only the first two are
        // bounded, so [9000, 0] fails against MAX_COORD.
        bool ok = it->is_array();
        if (ok)
            for (const auto& e : *it)
                ok = ok && e.is_number();
        if (!ok)
            failAt(i, std::string("\"") + key + "\" must be a point [x, y]");
        for (size_t k = 0; k < 2 && k < it->size(); ++k)
            if (std::abs((*it)[k].get<double>()) > Pattern::MAX_COORD)
                failAt(i, std::string("\"") + key + "\" lies more than " +
                              std::to_string(int(Pattern::MAX_COORD)) + " px from the origin");
    }

    void checkRecord(const json& r, size_t i) const {
        if (!r.is_object())
            failAt(i, "a segment record must be an object");
        auto id = r.find("id");
        if (id == r.end() || !id->is_number())
            failAt(i, "\"id\" must be a number");
        auto type = r.find("type");
        if (type == r.end() || !type->is_string())
            failAt(i, "\"type\" must be text");
        checkPoint(r, i, "from", true);
        auto next = r.find("next");
        if (next == r.end() || !next->is_array())
            failAt(i, "\"next\" must be a list of ids");
        for (const auto& n : *next) {
            int v;
            if (!toInt(n, v))
                failAt(i, "\"next\" holds " + n.dump() + ", which is not an id");
        }
        // "to" is checked only for curves and tunnels, the only types that read it.
        const std::string& t = type->get_ref<const std::string&>();
        if (t == "curve" || t == "tunnel")
            checkPoint(r, i, "to", false);
        if (t == "switch") {
            auto d = r.find("direction");
            int v;
            // Any number that fits an int is accepted; getSegment turns 0 into a random way.
            if (d != r.end() && !toInt(*d, v))
                failAt(i, "\"direction\" must be a number");
            // A way without a successor would be an open end that no pattern can join.
            if (next->size() < 2)
                failAt(i, "a switch needs two successors in \"next\"");
        }
    }

    // Element k of a point that has been checked (0 when missing).
    static double coord(const json& point, size_t k) {
        // Missing elements count as 0, the same as in checkSpan.
        return point.size() > k ? point[k].get<double>() : 0.0;
    }

    // A segment's sleepers are baked into one bitmap, which its span bounds.
    void checkSpan(size_t i) const {
        const json& r = doc_["track"][i];
        const auto& t = r["type"].get_ref<const std::string&>();
        const json& from = r["from"];
        std::vector<const json*> ends;
        json ahead = json::array({coord(from, 0), coord(from, 1) - 400});
        auto successorStart = [&](size_t k) {
            int id;
            toInt(r["next"][k], id);
            return &doc_["track"][first_.at(id)]["from"];
        };
        // Only the first two successors of a switch are measured; a curve reaches the start of its
        // first successor, otherwise its "to", otherwise 400 px up. Dead ends and unknown types
        // have no far end here. For example, from [0, 0] with a successor starting at [2100, 0]
        // fails, since 2100 > 2048.
        if (t == "switch") {
            ends = {successorStart(0), successorStart(1)};
        } else if (t == "curve" && !r["next"].empty()) {
            ends = {successorStart(0)};
        } else if (t == "curve" || t == "tunnel") {
            ends = {r.contains("to") ? &r["to"] : &ahead};
        }
        for (const json* e : ends)
            for (size_t k = 0; k < 2; ++k)
                if (std::abs(coord(*e, k) - coord(from, k)) > Pattern::MAX_SPAN)
                    failAt(i, "the segment spans more than " +
                                  std::to_string(int(Pattern::MAX_SPAN)) + " px");
    }

    // A record that gets built must be of a kind the game knows.
    void checkBuildable(size_t i) const {
        const auto& t = doc_["track"][i]["type"].get_ref<const std::string&>();
        if (!knownType(t))
            failAt(i, "unknown type \"" + t + "\"");
    }

    // Successors are built before their segment, so a cycle would never end.
    void checkCycles() const {
        const json& track = doc_["track"];
        // Depth-first search without recursion: WHITE is unvisited, GREY is on the stack, and
        // BLACK is finished. operator[] makes unseen records WHITE (0).
        enum : char { WHITE, GREY, BLACK };
        std::unordered_map<size_t, char> colour;
        struct Frame {
            size_t record;
            size_t edge;
        };
        // Roots are the first records of each id in ascending order; edges resolve through first_
        // just as getSegment does.
        for (const auto& [id, root] : first_) {
            if (colour[root] != WHITE)
                continue;
            std::vector<Frame> stack{{root, 0}};
            colour[root] = GREY;
            while (!stack.empty()) {
                Frame& f = stack.back();
                const json& next = track[f.record]["next"];
                if (f.edge == next.size()) {
                    colour[f.record] = BLACK;
                    stack.pop_back();
                    continue;
                }
                int n;
                toInt(next[f.edge++], n);
                size_t to = first_.at(n);
                // Reaching a GREY record closes a loop. For 0 -> 1 -> 0 the stack holds 0 and 1,
                // and the message reads "0 -> 1 -> 0".
                if (colour[to] == GREY) {
                    std::string path;
                    bool on = false;
                    for (const auto& g : stack) {
                        on = on || g.record == to;
                        if (on)
                            path += track[g.record]["id"].dump() + " -> ";
                    }
                    failAt(to, "\"next\" leads back to this record (" + path +
                                   track[to]["id"].dump() + ")");
                }
                if (colour[to] == WHITE) {
                    colour[to] = GREY;
                    stack.push_back({to, 0});
                }
            }
        }
    }

    void checkObjects() const {
        auto objects = doc_.find("objects");
        if (objects == doc_.end())
            return;
        if (!objects->is_array())
            fail("\"objects\" must be a list of object records");
        for (size_t i = 0; i < objects->size(); ++i) {
            const json& o = (*objects)[i];
            // Only traffic lights are built, so only their "position" is checked; a missing
            // "objects" key is allowed.
            if (!o.is_object() || o.value("type", json()) != "trafficlight")
                continue; // other kinds are ignored
            auto p = o.find("position");
            bool ok = p != o.end() && p->is_array();
            if (ok)
                for (const auto& e : *p)
                    ok = ok && e.is_number();
            if (!ok)
                fail("object #" + std::to_string(i + 1) + ": \"position\" must be a point [x, y]");
        }
    }

    // Both are references, so a Checker must not outlive the document and name it checks; parse
    // uses it as a temporary.
    const json& doc_;
    const std::string& file_;
    // Ordered, so the cycle search starts from the lowest id first.
    std::map<int, size_t> first_; // id -> index of the first record with it
};

} // namespace

json Pattern::parse(const std::string& text, const std::string& file) {
    json doc;
    try {
        doc = common::parseJson(text);
    } catch (const json::exception& e) {
        // JSON syntax and nesting-depth errors become PatternError naming the file; Checker throws
        // PatternError itself.
        throw PatternError("Pattern \"" + file + "\" is not valid JSON: " + e.what());
    } catch (const common::JsonTooDeep& e) {
        throw PatternError("Pattern \"" + file + "\" " + e.what());
    }
    Checker(doc, file).run();
    return doc;
}

void Pattern::check(const std::string& name) {
    std::string id = kFolder + name;
    parse(display::Assets::getText(id), id);
}

void Pattern::init(const std::string& name) {
    file_ = kFolder + name;
    // records_ points into *data, so the document must stay unchanged while segments are built
    // from it.
    data = std::make_shared<json>(parse(display::Assets::getText(file_), file_));
    for (const auto& r : (*data)["track"]) {
        int id;
        if (wholeId(r, id))
            records_.emplace(id, &r); // the first record of an id wins
    }
    if (auto it = data->find("objects"); it != data->end())
        for (auto& o : *it)
            if (o.is_object() && o.value("type", json()) == "trafficlight")
                // The light keeps this very record (and the document with it).
                objects.push_back(
                    display::make<editor::TrafficLight>(std::shared_ptr<json>(data, &o)));
    // Checker made sure that record 0 exists and that every record reachable from it has a known
    // type.
    start = getSegment(0);
}

// Memoised by id: a segment reached along several paths is built once. Its successors are built
// first through recursion, so segments[id] is filled only after all of them.
std::shared_ptr<RailsSegment> Pattern::getSegment(int id) {
    if (auto it = segments.find(id); it != segments.end())
        return it->second;
    auto r = records_.find(id);
    if (r == records_.end())
        return nullptr;
    const json& record = *r->second;

    std::vector<std::shared_ptr<RailsSegment>> successors;
    for (const auto& n : record["next"]) {
        int nid;
        toInt(n, nid);
        successors.push_back(getSegment(nid));
    }
    const std::string& type = record["type"].get_ref<const std::string&>();
    Point from = pointOf(record["from"]);
    Point to = record.contains("to") ? pointOf(record["to"]) : nullptr;
    std::shared_ptr<RailsSegment> segment;
    if (type == "curve") {
        // A curve keeps only its first successor; any others are still built and still get their
        // prev link below.
        segment = std::make_shared<Curve>(from, successors.empty() ? nullptr : successors[0], to);
        segments[id] = segment;
    } else if (type == "switch") {
        auto sw = std::make_shared<Switch>(from, successors);
        segment = sw;
        segments[id] = segment;
        auto d = record.find("direction");
        int direction = 0;
        // Direction 0 draws a way at random (-1 when Random::next() is above 0.5, else 1) on each
        // build; a missing key leaves 0; 2.7 becomes 2.
        if (d != record.end() && d->get<double>() == 0)
            direction = display::Random::next() > 0.5 ? -1 : 1;
        else if (d != record.end())
            toInt(*d, direction);
        sw->set_direction(direction);
    } else if (type == "deadend") {
        segment = std::make_shared<DeadEnd>(from);
        segments[id] = segment;
    } else if (type == "tunnel") {
        // A tunnel with no "to" receives a null end.
        segment = std::make_shared<TunnelSegment>(from, to);
        segments[id] = segment;
    } else {
        DISPLAY_TRACE("unknown type " + type);
        return nullptr;
    }
    for (const auto& s : successors)
        if (s)
            s->prev = segment; // a successor of several keeps the last one
    return segment;
}

void Pattern::addAll(display::DisplayObjectContainer& layer,
                     display::DisplayObjectContainer& overLayer) {
    start->addAll(layer, overLayer);
    for (const auto& o : objects) {
        // Objects sit relative to the entry's start: start.from (100, 200) and position (10, -50)
        // give (110, 150).
        o->setX(px(start->from) + px(o->position));
        o->setY(py(start->from) + py(o->position));
        overLayer.addChild(o);
    }
}

void Pattern::transpose(const Point& v) {
    // Only segments move; the objects take their new place on the next addAll.
    for (const auto& [id, s] : segments)
        s->transpose(v);
}

void Pattern::toggle() {
    for (const auto& [id, s] : segments)
        s->toggle();
}

void Pattern::remove() {
    for (const auto& [id, s] : segments)
        s->takeOff();
    // Objects that were never drawn have no parent and are skipped.
    for (const auto& o : objects)
        if (o->parent())
            o->parent()->removeChild(o.get());
}

} // namespace game
