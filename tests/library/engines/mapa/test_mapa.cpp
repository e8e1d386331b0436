// Loading maps: includes, cycles, macros, the merge of included documents,
// dependency tracking and reloads, also of broken files.
#include <gtest/gtest.h>

#include "Quor.h"
#include "dexception.h"
#include "djsonmerge.h"
#include "mapa_fixture.h"

namespace mapatest {
namespace {

// The file names of FDeps in the order they were recorded, used to show which files were read and
// in what order.
std::vector<std::string> DepNames(const TMapa& m) {
    std::vector<std::string> names;
    for (const TMapa::TDep& d : m.FDeps)
        names.push_back(d.Trigger.FFileName);
    return names;
}

using MapaLoad = MapaFixture;

TEST_F(MapaLoad, IncludedObjectsFollowTheOwnOnesOnlyWhenTheKeyIsDeclared) {
    struct Case {
        const char* main;
        const char* want;
    };
    const Case cases[] = {
        {"{ includes: [\"a.json\"], objects: [ { x: 1 } ] }", "[ { \"x\" : 1 }, { \"x\" : 2 } ]"},
        {"{ includes: [\"a.json\"], objects: [] }", "[ { \"x\" : 2 } ]"},
        // Without its own "objects" the including file takes none.
        {"{ includes: [\"a.json\"] }", "[  ]"},
        // An array where an object is merged, or the other way round: nothing.
        {"{ includes: [\"a.json\"], objects: {} }", "[  ]"},
        // Non-text and empty include names load nothing.
        {"{ includes: [5, \"\", \"a.json\"], objects: [] }", "[ { \"x\" : 2 } ]"},
    };
    // Each pass rewrites both files, and Write gives each one a stamp one second after the last.
    // In the first case the own object x: 1 comes first and the included x: 2 is appended after
    // it.
    for (const Case& c : cases) {
        Write("a.json", "{ objects: [ { x: 2 } ] }");
        Write("main.json", c.main);
        TMapa m;
        Load(m, "main.json");
        EXPECT_EQ(Objects(m), c.want) << c.main;
    }
}

TEST_F(MapaLoad, OnlyTheMergedKeysComeFromIncludesAndOwnValuesWin) {
    Write("a.json", R"({ global: { speed: 1, gravity: 9 }, edit: { launch: ["vi"] },
        animations: { walk: { dt: 5 } }, other: { x: 1 }, macros: { m: { color: "00ff00ff" } } })");
    Write("main.json", R"({ includes: ["a.json"], global: { speed: 3 }, edit: {},
        animations: {}, macros: { m: { color: "ff0000ff" } } })");
    TMapa m;
    Load(m, "main.json");
    // Only the listed keys merge: global gains gravity 9 and keeps its own speed 3, the empty edit
    // gains launch, and macro m keeps its own color. The included "other" is dropped, and
    // "includes" stays as written.
    EXPECT_EQ(JsonToString(m.GetJson()),
              "{ \"includes\" : [ \"a.json\" ], \"global\" : { \"speed\" : 3, \"gravity\" : 9 }, "
              "\"edit\" : { \"launch\" : [ \"vi\" ] }, \"animations\" : { \"walk\" : { \"dt\" : 5 "
              "} }, \"macros\" : { \"m\" : { \"color\" : \"ff0000ff\" } } }");
}

TEST_F(MapaLoad, AnIncludeCycleReadsEachFileOnce) {
    Write("a.json", "{ includes: [\"b.json\"], objects: [ { n: \"a\" } ] }");
    Write("b.json", "{ includes: [\"a.json\", \"b.json\"], objects: [ { n: \"b\" } ] }");
    Write("main.json", "{ includes: [\"a.json\", \"b.json\", \"main.json\"], objects: [] }");
    TMapa m;
    Load(m, "main.json");
    // a reads b (which finds a and itself already read), then a is merged.
    EXPECT_EQ(Objects(m), "[ { \"n\" : \"a\" }, { \"n\" : \"b\" } ]");
    // Each file is recorded once in first-read order, although main, a and b are each named more
    // than once. The two objects show that b's objects were merged only once, though both main and
    // a include b.
    EXPECT_EQ(DepNames(m), (std::vector<std::string>{"main.json", "a.json", "b.json"}));
    EXPECT_EQ(m.FObjects.size(), 2u);
}

TEST_F(MapaLoad, MacrosApplyIncludesFirstThenTheIncluder) {
    Write("inc.json", R"({ macros: { m: { color: "inc", from: "inc" } },
        objects: [ { macro: ["m", "n"], own: 1 } ] })");
    Write("main.json", R"({ includes: ["inc.json"],
        macros: { m: { color: "main", size: 1 }, n: { own: 2, extra: [1] } },
        objects: [ { macro: ["n", "m", 7, "none"], extra: [0] } ] })");
    TMapa m;
    // Trace for main's object: n adds own: 2 and grows extra from [0] to [0, 1]. Then m adds color
    // "main", size 1 and the "from" it took from inc.json. 7 is not text and "none" is not
    // declared, so both add nothing.
    Load(m, "main.json");
    // Own values are never overridden; arrays grow; the included object got its
    // own file's macro first, then the including file's (whose macro "m" had
    // gained "from" from the included one).
    EXPECT_EQ(Objects(m),
              "[ { \"macro\" : [ \"n\", \"m\", 7, \"none\" ], \"extra\" : [ 0, 1 ], \"own\" : 2, "
              "\"color\" : \"main\", \"size\" : 1, \"from\" : \"inc\" }, "
              "{ \"macro\" : [ \"m\", \"n\" ], \"own\" : 1, \"color\" : \"inc\", \"from\" : "
              "\"inc\", \"size\" : 1, \"extra\" : [ 1 ] } ]");
}

TEST_F(MapaLoad, AMacroBringingMacroNamesDoesNotApplyThemOrLoop) {
    Write("main.json", R"({ macros: { m: { macro: ["m", "k"], a: 1 }, k: { b: 2 } },
        objects: [ { macro: ["m"] } ] })");
    TMapa m;
    Load(m, "main.json");
    // The macro's own "macro" array is appended to the object's ([m] becomes [m, m, k]), but
    // neither m nor k is applied again: b never arrives.
    EXPECT_EQ(Objects(m), "[ { \"macro\" : [ \"m\", \"m\", \"k\" ], \"a\" : 1 } ]");
}

TEST_F(MapaLoad, TexturesAreLoadedOncePerNameAndBecomeDependencies) {
    Write("t.tex", "32x16");
    Write("u.tex", "8x8");
    Write("inc.json", R"({ objects: [ { tex: "u.tex" } ] })");
    Write("main.json", R"({ includes: ["inc.json"], objects: [
        { texture: "t.tex", sprite: {} }, { tex: "t.tex" }, { texture: "", tex: "u.tex" },
        { sub: [ { texture: "sub.tex" } ] } ] })");
    TMapa m;
    Load(m, "main.json");
    // u.tex is uploaded before t.tex because the included file's objects are handled before the
    // includer's. Each name is uploaded once.
    EXPECT_EQ(uploads.files, (std::vector<std::string>{"u.tex", "t.tex"}));
    // Dependencies list the map files first, then the textures in upload order; sub.tex is never
    // loaded, so it is absent.
    EXPECT_EQ(DepNames(m), (std::vector<std::string>{"main.json", "inc.json", "u.tex", "t.tex"}));
    ASSERT_NE(m.FObjects[0].Texture, nullptr);
    EXPECT_EQ(m.FObjects[0].Texture->Texture.Width, 32);
    // "tex" finds the same resource as "texture" for the same name.
    EXPECT_EQ(m.FObjects[1].Texture, m.FObjects[0].Texture);
    // "texture" wins over "tex" even when empty; sub-objects load no textures.
    EXPECT_EQ(m.FObjects[2].Texture, nullptr);
    EXPECT_EQ(m.FObjects[3].Sub[0].Texture, nullptr);
    // The included file's object found the texture loaded for it.
    ASSERT_NE(m.FObjects[4].Texture, nullptr);
    EXPECT_EQ(m.FObjects[4].Texture->Texture.Width, 8);
}

TEST_F(MapaLoad, AnEmptyNameGivesAnEmptyMapAndNothingToReload) {
    TMapa m;
    Load(m, "");
    EXPECT_EQ(JsonToString(m.GetJson()), "{  }");
    EXPECT_TRUE(m.FObjects.empty());
    // No file was read, so there is nothing to watch, and Reload answers false.
    EXPECT_FALSE(m.Reload());
}

TEST_F(MapaLoad, TheFirstLoadOfABrokenMapIsFatal) {
    struct Case {
        const char* text; // nullptr: the file does not exist
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "File main.json has not opened with mode 0: 2"},
        {"{ objects: [ 1.5 ] }",
         "TJsonParser: (9) 1,16: float numbers underconstruction, sorry :("},
    };
    for (const Case& c : cases) {
        fs::remove("main.json");
        if (c.text)
            Write("main.json", c.text);
        // While a TFatalTrap exists, the fatal end arrives as an EFatalError, which the try below
        // catches. Each case makes its own trap and starts without main.json.
        TFatalTrap trap;
        TMapa m;
        testing::internal::CaptureStderr();
        try {
            Load(m, "main.json");
            ADD_FAILURE() << "not fatal";
        } catch (const EFatalError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        // The report itself follows the line naming the file.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: cannot load \"main.json\":\n");
    }
}

// ---------------------------------------------------------------------------
// Reloads

using MapaReload = MapaFixture;

TEST_F(MapaReload, NothingChangedAnswersFalseAndKeepsEverything) {
    Write("main.json", "{ objects: [ { x: 1 } ] }");
    TMapa m;
    Load(m, "main.json");
    PJson before = m.GetJson();
    EXPECT_FALSE(m.Reload());
    EXPECT_FALSE(m.Reload());
    // A reload without changes keeps the very same document pointer, not a copy.
    EXPECT_EQ(m.GetJson(), before);
    EXPECT_EQ(Objects(m), "[ { \"x\" : 1 } ]");
}

TEST_F(MapaReload, AnIncludeChangedWithinTheSameSecondIsSeen) {
    Write("a.json", "{ objects: [ { v: 1 } ] }", 1700000100, 100000000);
    Write("main.json", "{ includes: [\"a.json\"], objects: [] }");
    TMapa m;
    Load(m, "main.json");
    // The two stamps differ only in nanoseconds (100 ms and 101 ms within one second), so the
    // change check goes below whole seconds.
    Write("a.json", "{ objects: [ { v: 2 } ] }", 1700000100, 101000000); // 1 ms later
    EXPECT_TRUE(m.Reload());
    EXPECT_EQ(Objects(m), "[ { \"v\" : 2 } ]");
    EXPECT_FALSE(m.Reload());
    // Rewritten within the same tick of the file system clock: the size tells.
    Write("a.json", "{ objects: [ { v: 33 } ] }", 1700000100, 101000000);
    EXPECT_TRUE(m.Reload());
    EXPECT_EQ(Objects(m), "[ { \"v\" : 33 } ]");
}

TEST_F(MapaReload, AFileNoLongerIncludedStillTriggersAReload) {
    Write("a.json", "{ objects: [ { v: 1 } ] }");
    Write("main.json", "{ includes: [\"a.json\"], objects: [] }");
    TMapa m;
    Load(m, "main.json");
    Write("main.json", "{ objects: [] }");
    // The reload is seen and a.json's objects are gone from the map.
    EXPECT_TRUE(m.Reload());
    EXPECT_EQ(Objects(m), "[  ]");
    Write("a.json", "{ objects: [ { v: 2 } ] }");
    // a.json still triggers a reload after main.json dropped it; the next call finds nothing new.
    EXPECT_TRUE(m.Reload());
    EXPECT_FALSE(m.Reload());
}

TEST_F(MapaReload, ABrokenIncludeKeepsTheLastGoodMapUntilItIsFixed) {
    Write("t.tex", "4x4");
    Write("a.json", "{ objects: [ { v: 1, texture: \"t.tex\" } ] }");
    Write("main.json", "{ includes: [\"a.json\"], objects: [] }");
    TMapa m;
    Load(m, "main.json");
    ASSERT_EQ(uploads.count, 1);
    const TResource* tex = m.FObjects[0].Texture;
    ASSERT_NE(tex, nullptr);

    // Left half-written.
    Write("a.json", "{ objects: [ { v: 2, texture:");
    testing::internal::CaptureStderr();
    // The failed attempt still answers true but changes nothing: objects, texture and stderr stay
    // as they were (stderr is checked at the next step).
    EXPECT_TRUE(m.Reload());
    EXPECT_EQ(Objects(m), "[ { \"v\" : 1, \"texture\" : \"t.tex\" } ]");
    // Its texture is kept, not freed, while the map is shown.
    EXPECT_EQ(m.FObjects[0].Texture, tex);
    EXPECT_EQ(tex->Texture.Id, 1u);
    EXPECT_TRUE(uploads.freed.empty());
    // Not tried again while nothing changes, until the files have settled: then
    // once more, and the failure is reported, naming the file.
    gNow += TMapa::SETTLE_MS - 1;
    // One millisecond short of SETTLE_MS: no retry, false, and nothing reported.
    EXPECT_FALSE(m.Reload());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    gNow += 1;
    // Reaching SETTLE_MS brings one more attempt, which answers true and reports the file line,
    // then the parser's message.
    EXPECT_TRUE(m.Reload());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: cannot load \"a.json\":\n"
              "Error: TJsonParser: (9) 1,30: unexpected end of object\n");
    // The failed retry uploaded nothing.
    EXPECT_EQ(uploads.count, 1);

    Write("a.json", "{ objects: [ { v: 3, texture: \"t.tex\" } ] }");
    EXPECT_TRUE(m.Reload());
    EXPECT_EQ(Objects(m), "[ { \"v\" : 3, \"texture\" : \"t.tex\" } ]");
    // A successful reload uploads its textures again even though t.tex did not change; the old
    // texture 1 is freed only now, after the new map replaced it.
    EXPECT_EQ(uploads.count, 2);
    EXPECT_EQ(uploads.freed, (std::vector<uint32_t>{1}));
    EXPECT_EQ(m.FObjects[0].Texture->Texture.Id, 2u);
}

TEST_F(MapaReload, AMissingIncludeOrMainFileDuringAReloadIsSurvived) {
    Write("main.json", "{ includes: [\"a.json\"], objects: [ { v: 1 } ] }");
    Write("a.json", "{}");
    TMapa m;
    Load(m, "main.json");
    Write("main.json", "{ includes: [\"b.json\"], objects: [ { v: 2 } ] }");
    testing::internal::CaptureStderr();
    // The missing b.json fails the load at once, but nothing is reported until the files have
    // settled.
    EXPECT_TRUE(m.Reload());
    gNow += TMapa::SETTLE_MS;
    EXPECT_TRUE(m.Reload());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: cannot load \"b.json\":\n"
              "Error: File b.json has not opened with mode 0: 2\n");
    // After the report the last good map, with v: 1, is still the one shown.
    EXPECT_EQ(Objects(m), "[ { \"v\" : 1 } ]");
    // The missing include is watched: creating it loads the map.
    Write("b.json", "{}");
    EXPECT_TRUE(m.Reload());
    EXPECT_EQ(Objects(m), "[ { \"v\" : 2 } ]");
    // F5 on a deleted main file: reported once settled, the map stays.
    fs::remove("main.json");
    testing::internal::CaptureStderr();
    // Reload with a file name, as F5 does, answers true even though main.json is gone.
    EXPECT_TRUE(m.Reload("main.json"));
    gNow += TMapa::SETTLE_MS;
    EXPECT_TRUE(m.Reload());
    // Once reported, the failure is not tried again while nothing changes.
    EXPECT_FALSE(m.Reload());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: cannot load \"main.json\":\n"
              "Error: File main.json has not opened with mode 0: 2\n");
    EXPECT_EQ(Objects(m), "[ { \"v\" : 2 } ]");
}

TEST_F(MapaReload, AMissingTextureIsNamedOnceAndShowsWhenTheFileAppears) {
    Write("main.json",
          R"({ objects: [ { texture: "late.tex", sprite: {} }, { tex: "late.tex" } ] })");
    TMapa m;
    testing::internal::CaptureStdout();
    // With the engine passed, the log goes to stdout; two objects name late.tex, but it is named
    // only once.
    Load(m, "main.json", &Eng);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" G Missing texture file late.tex\n"), std::string::npos);
    EXPECT_EQ(out.find("Missing texture file"), out.rfind("Missing texture file"));
    EXPECT_EQ(m.FObjects[0].Texture, nullptr);
    // No texture is attached and nothing is uploaded, yet late.tex is watched: creating it below
    // makes Reload answer true.
    EXPECT_EQ(uploads.count, 0);

    Write("late.tex", "16x16");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m.Reload());
    testing::internal::GetCapturedStdout();
    ASSERT_NE(m.FObjects[0].Texture, nullptr);
    EXPECT_EQ(m.FObjects[0].Texture->Texture.Width, 16);
    EXPECT_EQ(uploads.count, 1);
}

TEST_F(MapaReload, TouchingATextureReloadsTheMap) {
    Write("t.tex", "4x4");
    Write("main.json", R"({ objects: [ { texture: "t.tex" } ] })");
    TMapa m;
    Load(m, "main.json");
    EXPECT_FALSE(m.Reload());
    Write("t.tex", "8x8");
    // Rewriting only the texture file reloads the map; it gets the new size, and the old texture
    // id 1 is freed.
    EXPECT_TRUE(m.Reload());
    EXPECT_EQ(m.FObjects[0].Texture->Texture.Width, 8);
    EXPECT_EQ(uploads.freed, (std::vector<uint32_t>{1}));
}

} // namespace
} // namespace mapatest
