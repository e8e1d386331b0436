// Pattern files: what each record makes, the checks a file must pass, and the
// patterns shipped with the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "game/Curve.h"
#include "game/DeadEnd.h"
#include "game/Pattern.h"
#include "game/Switch.h"
#include "game/Track.h"
#include "game/TunnelSegment.h"
#include "track_fixture.h"

namespace {

using namespace track_test;
namespace fs = std::filesystem;

class LarkspurPattern : public TrackTest {
protected:
    std::shared_ptr<game::Pattern> load(const std::string& text) {
        // The name passed to pattern() is the same one handed to make<game::Pattern>; the error
        // messages below show it resolved as assets/patterns/p.json.
        pattern("p.json", text);
        return display::make<game::Pattern>("p.json");
    }
    // The message of the error reading `text` gives, or "" when there is none.
    std::string error(const std::string& text) {
        // Only game::PatternError is caught here, so any other exception, such as the
        // std::runtime_error for a missing file, still reaches the test.
        try {
            load(text);
        } catch (const game::PatternError& e) {
            return e.what();
        }
        // An empty string means the load succeeded; the bad-file loop treats that as a failed
        // case.
        return "";
    }
};

// True when the segment's dynamic type is T or derives from it; a null pointer gives false.
template <class T> bool is(const std::shared_ptr<game::RailsSegment>& s) {
    return std::dynamic_pointer_cast<T>(s) != nullptr;
}

TEST_F(LarkspurPattern, EachRecordType) {
    // Queues the values the random draws return, in order; the expectations below show switch 9
    // takes 0.7 and switch 6 takes 0.3, so a successor draws before the switch naming it.
    randoms({0.7, 0.3});
    auto p = load(R"({"track": [
        {"id": 0, "type": "curve", "from": [0, 0], "to": [9, 9], "next": [1]},
        {"id": 1, "type": "switch", "from": [0, -400], "next": [2, 3], "direction": -1},
        {"id": 2, "type": "curve", "from": [-150, -800], "to": [-150, -1200], "next": []},
        {"id": 3, "type": "curve", "from": [150, -800], "next": [4, 5]},
        {"id": 4, "type": "deadend", "from": [150, -1100], "next": []},
        {"id": 5, "type": "tunnel", "from": [150, -1100], "next": [6]},
        {"id": 6, "type": "switch", "from": [0, -2000], "next": [7, 8], "direction": 0},
        {"id": 7, "type": "switch", "from": [0, -2400], "next": [8, 9]},
        {"id": 8, "type": "tunnel", "from": [0, -2800], "to": [0, -3000], "next": []},
        {"id": 9, "type": "switch", "from": [0, -3200], "next": [8, 8], "direction": 0},
        {"id": 10, "type": "bridge", "from": [0, 0], "next": []}
    ], "objects": [
        {"type": "trafficlight", "position": [10, -50], "light": 1},
        {"type": "tree", "position": [0, 0]},
        {"position": [0, 0]},
        {"type": "trafficlight", "position": [-20, 5]}
    ]})");
    // Eleven records give ten segments: record 10 has the unknown type "bridge", yet no error is
    // raised because nothing reachable from id 0 names it.
    ASSERT_EQ(p->segments.size(), 10u); // the record no one names is never built
    // at() throws std::out_of_range for an id that was not built instead of yielding a null
    // pointer.
    auto s = [&](int id) { return p->segments.at(id); };
    // The entry of a pattern is the record with id 0.
    EXPECT_EQ(p->start, s(0));
    EXPECT_TRUE(is<game::Curve>(s(0)) && is<game::Switch>(s(1)) && is<game::Curve>(s(2)) &&
                is<game::DeadEnd>(s(4)) && is<game::TunnelSegment>(s(5)));

    // A curve runs to its first successor; its "to" counts only without one.
    EXPECT_EQ(s(0)->get_next(), s(1));
    // Pointer equality: the curve's to is the successor's from array itself, so its own "to" of
    // [9, 9] is dropped.
    EXPECT_EQ(s(0)->to, s(1)->from);
    // Segment 2 has no successor, so the [-150, -1200] from its record is used.
    EXPECT_EQ(px(s(2)->to), -150);
    EXPECT_EQ(py(s(2)->to), -1200);
    EXPECT_EQ(s(2)->get_next(), nullptr);
    // A curve with two successors is linked to the first; both have it as prev.
    EXPECT_EQ(s(3)->get_next(), s(4));
    // Segment 5, the second successor, is still built and gets segment 3 as prev although segment
    // 3 links only to segment 4.
    EXPECT_EQ(s(4)->prev.lock(), s(3));
    EXPECT_EQ(s(5)->prev.lock(), s(3));
    // Dead ends and tunnels are never linked, but their successors are built.
    EXPECT_EQ(s(5)->next, nullptr);
    // The tunnel's next stays null, yet the segment after it is built and has the tunnel as prev.
    EXPECT_EQ(s(6)->prev.lock(), s(5));
    EXPECT_EQ(s(5)->to, nullptr); // 400 px ahead once drawn
    // A tunnel that states "to" in its record keeps it.
    EXPECT_EQ(py(s(8)->to), -3000);

    // static_pointer_cast does no check; it is only applied to ids whose records are switches.
    auto sw = [&](int id) { return std::static_pointer_cast<game::Switch>(s(id)); };
    // A switch owns two way curves: way_left leads to the first id in "next" and way_right to the
    // second.
    EXPECT_EQ(sw(1)->way_left->get_next(), s(2));
    EXPECT_EQ(sw(1)->way_right->get_next(), s(3));
    // An explicit direction of -1 is kept as written.
    EXPECT_EQ(sw(1)->direction, -1);
    // "direction" 0 draws: above 0.5 is left, else right. Successors draw first.
    EXPECT_EQ(sw(9)->direction, -1); // 0.7
    EXPECT_EQ(sw(6)->direction, 1);  // 0.3
    EXPECT_EQ(sw(7)->direction, 0);  // absent: the right way, no indicator, no draw
    EXPECT_EQ(sw(7)->get_way(), sw(7)->way_right);
    EXPECT_FALSE(sw(7)->indLeft->visible() || sw(7)->indRight->visible());
    // A segment named by several is built once and keeps the last as prev.
    EXPECT_EQ(sw(9)->way_left->get_next(), s(8));
    EXPECT_EQ(sw(7)->way_left->get_next(), s(8));
    // Of all the segments that name segment 8, switch 6 is the one left as its prev.
    EXPECT_EQ(s(8)->prev.lock(), s(6));

    // Traffic lights only, in record order, keeping their very records.
    ASSERT_EQ(p->objects.size(), 2u);
    // Record "light": 1 reads as YELLOW; the fourth record has no "light" key and reads as RED.
    EXPECT_EQ(p->objects[0]->light, game::TrafficLightColor::YELLOW);
    EXPECT_EQ(p->objects[1]->light, game::TrafficLightColor::RED);
    // toggleLight writes back into the parsed JSON held in data, so the object and its record stay
    // in step.
    p->objects[0]->toggleLight();
    // The first light went from 1 to 2 in the record itself.
    EXPECT_EQ((*p->data)["objects"][0]["light"], 2);
    // Record 3, the second traffic light, shows 0 for the light it was given by default.
    EXPECT_EQ((*p->data)["objects"][3]["light"], 0);
}

// addAll follows only the links from the entry, so successors that were built but not linked are
// never drawn.
TEST_F(LarkspurPattern, DrawnFromTheEntryOnly) {
    auto p = load(R"({"track": [
        {"id": 0, "type": "curve", "from": [0, 0], "next": [1, 2]},
        {"id": 1, "type": "curve", "from": [0, -400], "to": [0, -800], "next": []},
        {"id": 2, "type": "tunnel", "from": [0, -400], "next": []}
    ], "objects": [{"type": "trafficlight", "position": [10, -50]}]})");
    // Moves the pattern to (120, -800): the light at (10, -50) is drawn at 10 + 120 = 130 and -50
    // - 800 = -850.
    p->transpose(P(120, -800));
    display::Sprite layer, over;
    p->addAll(layer, over);
    EXPECT_EQ(layer.numChildren(), 2); // segment 2 is built but not linked
    // The unlinked tunnel never has its sprite built.
    EXPECT_EQ(p->segments.at(2)->_sprite, nullptr);
    // Traffic lights go to the over layer, not the rails layer.
    ASSERT_EQ(over.numChildren(), 1);
    EXPECT_EQ(over.getChildAt(0), p->objects[0]);
    EXPECT_EQ(p->objects[0]->x(), 130);
    EXPECT_EQ(p->objects[0]->y(), -850);
    EXPECT_EQ(px(p->objects[0]->position), 10); // still relative

    // remove takes back everything addAll placed, in both layers.
    p->remove();
    EXPECT_EQ(layer.numChildren(), 0);
    EXPECT_EQ(over.numChildren(), 0);
}

TEST_F(LarkspurPattern, SegmentReachedAlongTwoWaysIsDrawnOnce) {
    // Switch 0 is fixed to the left, and both of its ways lead through a curve to the same tunnel
    // 3.
    auto p = load(R"({"track": [
        {"id": 0, "type": "switch", "from": [0, 0], "next": [1, 2], "direction": -1},
        {"id": 1, "type": "curve", "from": [-200, -400], "next": [3]},
        {"id": 2, "type": "curve", "from": [200, -400], "next": [3]},
        {"id": 3, "type": "tunnel", "from": [0, -800], "next": []}
    ]})");
    display::Sprite layer, over;
    p->addAll(layer, over);
    // Switch, two curves and the tunnel: four sprites, though the tunnel is reached along both
    // ways.
    EXPECT_EQ(layer.numChildren(), 4);
    EXPECT_EQ(over.numChildren(), 1); // one tunnel, one pair of portals
}

// Each case loads one bad file and checks that the message starts with the quoted asset path, then
// the 1-based record position and its id where there is one.
TEST_F(LarkspurPattern, BadFilesAreErrorsNamingFileAndRecord) {
    // The prefix every message starts with; the asset path is what the fixture resolves p.json to.
    const std::string file = "Pattern \"assets/patterns/p.json\"";
    // Puts the given records after a valid entry record with id 0, so the first bad record is
    // always #2.
    auto one = [](const std::string& record) {
        return R"({"track": [{"id": 0, "type": "curve", "from": [0, 0], "next": []}, )" + record +
               "]}";
    };
    struct Case {
        const char* what;
        std::string text;
        std::string message; // what follows the file's name
    };
    for (
        const Case& c : {
            // Only the leading part is compared, as the JSON parser's own explanation follows " is
            // not valid JSON: ".
            Case{"not JSON", R"({"track": [)", " is not valid JSON: "},
            Case{"not an object", "[1]", ": the file must hold one object"},
            Case{"no track", "{}", ": \"track\" must be a list of segment records"},
            Case{"record not an object", one("7"),
                 ", record #2: a segment record must be an object"},
            Case{"id not a number",
                 one(R"({"id": "1", "type": "curve", "from": [0,0], "next": []})"),
                 ", record #2 (id \"1\"): \"id\" must be a number"},
            Case{"no type", one(R"({"id": 1, "from": [0,0], "next": []})"),
                 ", record #2 (id 1): \"type\" must be text"},
            Case{"no from", one(R"({"id": 1, "type": "curve", "next": []})"),
                 ", record #2 (id 1): \"from\" is missing"},
            Case{"from not a point",
                 one(R"({"id": 1, "type": "curve", "from": [0,"a"], "next": []})"),
                 ", record #2 (id 1): \"from\" must be a point [x, y]"},
            Case{"to not a point",
                 one(R"({"id": 1, "type": "tunnel", "from": [0,0], "to": 5, "next": []})"),
                 ", record #2 (id 1): \"to\" must be a point [x, y]"},
            Case{"far away", one(R"({"id": 1, "type": "curve", "from": [0,-8001], "next": []})"),
                 ", record #2 (id 1): \"from\" lies more than 8000 px from the origin"},
            Case{"long curve",
                 one(R"({"id": 1, "type": "curve", "from": [0,0], "to": [0, -2049], "next": []})"),
                 ", record #2 (id 1): the segment spans more than 2048 px"},
            Case{"wide curve",
                 one(R"({"id": 1, "type": "tunnel", "from": [0,0], "next": []})"
                     R"(, {"id": 2, "type": "curve", "from": [-2000,0],)"
                     R"( "to": [100,0], "next": []})"),
                 ", record #3 (id 2): the segment spans more than 2048 px"},
            Case{"switch way to a far successor",
                 one(R"({"id": 1, "type": "switch", "from": [0,0], "next": [0, 2]}, )"
                     R"({"id": 2, "type": "deadend", "from": [2100, -300], "next": []})"),
                 ", record #2 (id 1): the segment spans more than 2048 px"},
            Case{"no next", one(R"({"id": 1, "type": "deadend", "from": [0,0]})"),
                 ", record #2 (id 1): \"next\" must be a list of ids"},
            Case{"next holds text",
                 one(R"({"id": 1, "type": "curve", "from": [0,0], "next": ["0"]})"),
                 ", record #2 (id 1): \"next\" holds \"0\", which is not an id"},
            Case{"next too big", one(R"({"id": 1, "type": "curve", "from": [0,0], "next": [3e9]})"),
                 ", record #2 (id 1): \"next\" holds 3000000000.0, which is not an id"},
            Case{
                "direction not a number",
                one(R"({"id": 1, "type": "switch", "from": [0,0], "next": [0, 0], "direction": "left"})"),
                ", record #2 (id 1): \"direction\" must be a number"},
            Case{"switch with one way",
                 one(R"({"id": 1, "type": "switch", "from": [0,0], "next": [0]})"),
                 ", record #2 (id 1): a switch needs two successors in \"next\""},
            Case{"unknown successor",
                 one(R"({"id": 1, "type": "curve", "from": [0,0], "next": [7]})"),
                 ", record #2 (id 1): \"next\" names 7, which no record has"},
            Case{"successor of an unknown type",
                 one(R"({"id": 1, "type": "bridge", "from": [0,0], "next": []}, )"
                     R"({"id": 2, "type": "curve", "from": [0,0], "next": [1]})"),
                 ", record #2 (id 1): unknown type \"bridge\""},
            Case{"entry of an unknown type",
                 R"({"track": [{"id": 0, "type": "bridge", "from": [0,0], "next": []}]})",
                 ", record #1 (id 0): unknown type \"bridge\""},
            Case{"no entry",
                 R"({"track": [{"id": 1, "type": "curve", "from": [0,0], "next": []}]})",
                 ": there is no entry record (id 0)"},
            Case{"entry id not whole",
                 R"({"track": [{"id": 0.5, "type": "curve", "from": [0,0], "next": []}]})",
                 ": there is no entry record (id 0)"},
            Case{"cycle",
                 R"({"track": [{"id": 0, "type": "curve", "from": [0,0], "next": [1]},)"
                 R"({"id": 1, "type": "curve", "from": [0,0], "next": [2]},)"
                 R"({"id": 2, "type": "switch", "from": [0,0], "next": [3, 1]},)"
                 R"({"id": 3, "type": "deadend", "from": [0,0], "next": []}]})",
                 ", record #2 (id 1): \"next\" leads back to this record (1 -> 2 -> 1)"},
            Case{"record naming itself",
                 one(R"({"id": 1, "type": "curve", "from": [0,0], "next": [1]})"),
                 ", record #2 (id 1): \"next\" leads back to this record (1 -> 1)"},
            Case{
                "objects not a list",
                R"({"track": [{"id": 0, "type": "curve", "from": [0,0], "next": []}], "objects": {}})",
                ": \"objects\" must be a list of object records"},
            Case{"light without a position",
                 R"({"track": [{"id": 0, "type": "curve", "from": [0,0], "next": []}],)"
                 R"( "objects": [{"type": "tree"}, {"type": "trafficlight"}]})",
                 ": object #2: \"position\" must be a point [x, y]"},
        }) {
        // error() yields "" on success, which fails the case below and names it by what.
        std::string e = error(c.text);
        ASSERT_FALSE(e.empty()) << c.what << ": no error";
        // Only the first file.size() + message.size() characters are compared, so a message may
        // carry more detail after the expected text.
        EXPECT_EQ(e.substr(0, file.size() + c.message.size()), file + c.message) << c.what;
    }

    // Too many records to build safely.
    nlohmann::json big = {{"track", nlohmann::json::array()}};
    // i runs from 0 to 1024 inclusive: 1025 records, one over the limit of 1024.
    for (int i = 0; i <= 1024; ++i)
        big["track"].push_back(
            {{"id", i}, {"type", "curve"}, {"from", {0, 0}}, {"next", nlohmann::json::array()}});
    // Here the whole message is compared, with nothing after the limit.
    EXPECT_EQ(error(big.dump()), file + ": more than 1024 segment records");
    // A missing file is the asset library's error.
    EXPECT_THROW(display::make<game::Pattern>("none.json"), std::runtime_error);
}

TEST_F(LarkspurPattern, WhatStaysAllowed) {
    // Duplicate ids (the first counts), ids written as floats, points with one
    // or three numbers, unknown kinds nobody names, and keys the game ignores.
    auto p = load(R"({"track": [
        {"id": 0.0, "type": "curve", "from": [5], "next": [1.9], "extra": true},
        {"id": 1, "type": "curve", "from": [0, -400, 7], "to": [0, -800], "next": []},
        {"id": 1, "type": "deadend", "from": [0, 0], "next": []},
        {"id": 2.5, "type": "curve", "from": [0, 0], "next": []},
        {"id": 3, "type": "maglev", "from": [0, 0], "next": []},
        {"id": 4, "type": "deadend", "from": [0, 0], "to": "ignored", "next": []}
    ]})");
    // Only ids 0 and 1 are built: "next": [1.9] reaches id 1, and of the two id 1 records the
    // curve, listed first, is the one taken.
    ASSERT_EQ(p->segments.size(), 2u);
    EXPECT_TRUE(is<game::Curve>(p->segments.at(1)));
    // The one-number point [5] reads as x = 5 with y = 0; the third number in [0, -400, 7] is
    // ignored.
    EXPECT_EQ(px(p->start->from), 5);
    EXPECT_EQ(py(p->start->from), 0);
    // The unknown kind, asked for directly, gives the diagnostic and nothing.
    testing::internal::CaptureStdout();
    // getSegment builds a record by id on demand; for an unknown kind it prints the diagnostic to
    // stdout and returns null rather than throwing.
    EXPECT_EQ(p->getSegment(3), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("unknown type maglev"),
              std::string::npos);
    // An id that no record has also gives null.
    EXPECT_EQ(p->getSegment(42), nullptr);
}

// Every pattern the game ships: it loads, draws, and joins the track as the
// game needs it to.
TEST_F(LarkspurPattern, ShippedPatterns) {
    std::set<std::string> files;
    // Collects every file name in assets/patterns under the stage directory.
    for (const auto& f : fs::directory_iterator(fs::path(LARKSPUR_STAGE) / "assets/patterns"))
        files.insert(f.path().filename().string());
    // start.json plus every name in the default level lists; the directory must hold exactly
    // these, none extra and none missing.
    std::set<std::string> named{"start.json"};
    for (const auto& level : game::Track::defaultLevelPatterns())
        for (const auto& n : level)
            named.insert(n + ".json");
    EXPECT_EQ(files, named);
    for (const auto& n : named)
        EXPECT_TRUE(library->exists("assets/patterns/" + n)) << n << " is not in the manifest";
    // checkPatterns is expected to accept the whole shipped set.
    EXPECT_NO_THROW(game::Track::checkPatterns());

    std::set<std::string> kinds;
    int lights = 0;
    for (const auto& name : named) {
        SCOPED_TRACE(name);
        std::shared_ptr<game::Pattern> p;
        // Patterns are made here from the bare file name, without the directory.
        ASSERT_NO_THROW(p = display::make<game::Pattern>(name));
        ASSERT_TRUE(p->start);
        EXPECT_EQ(px(p->start->from), 0); // joins its open end without a gap
        EXPECT_EQ(py(p->start->from), 0);
        // Types are read from the raw records, so an unreachable record counts as well.
        for (const auto& r : (*p->data)["track"])
            kinds.insert(r["type"].get<std::string>());
        lights += static_cast<int>(p->objects.size());
        display::Sprite layer, over;
        // Placed at the origin before drawing, as the transpose test above does at other points.
        p->transpose(P(0, 0));
        p->addAll(layer, over);
        // At least the entry segment's sprite has to reach the rails layer.
        EXPECT_GT(layer.numChildren(), 0);
        // Some way through it leads on: a curve or tunnel without a successor.
        bool open = false;
        for (const auto& [id, s] : p->segments)
            open = open || ((is<game::Curve>(s) || is<game::TunnelSegment>(s)) && !s->next);
        EXPECT_TRUE(open);
    }
    // Across all shipped patterns each of the four known kinds appears, and no other.
    EXPECT_EQ(kinds, (std::set<std::string>{"curve", "switch", "deadend", "tunnel"}));
    // At least one traffic light is shipped in some pattern.
    EXPECT_GE(lights, 1);
}

} // namespace
