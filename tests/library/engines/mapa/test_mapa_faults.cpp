// What a map author meets while saving: files read mid-save, broken files
// named in the report, maps whose macros grow without end, and files that are
// not regular files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include "djsonmerge.h"
#include "mapa_fixture.h"

namespace mapatest {
namespace {

// ---------------------------------------------------------------------------
// Saves seen half-way and errors reported once settled

using MapaSaves = MapaFixture;

TEST_F(MapaSaves, SavesThatPassThroughBrokenStatesPrintNothing) {
    const std::string good = "{ objects: [ { v: 2 } ] }";
    struct Case {
        const char* how;
        std::vector<std::string> states; // what the reloads read, one per frame
    };
    const Case cases[] = {
        {"cp: truncated, then written", {"", good}},
        {"written in two parts", {"", "{ objects: [ { v", good}},
        {"written beside and renamed", {good}},
        // A state that breaks the map in another way on the way there.
        {"an include not yet written", {"{ includes: [\"none.json\"], objects: [] }", good}},
    };
    for (const Case& c : cases) {
        Write("a.json", "{ objects: [ { v: 1 } ] }");
        Write("main.json", "{ includes: [\"a.json\"], objects: [] }");
        TMapa m;
        Load(m, "main.json");
        testing::internal::CaptureStderr();
        for (const std::string& state : c.states) {
            Write("a.json", state);
            EXPECT_TRUE(m.Reload()) << c.how;
            gNow += 40; // a frame or two apart
        }
        gNow += 10 * TMapa::SETTLE_MS;
        EXPECT_FALSE(m.Reload()) << c.how;
        EXPECT_FALSE(m.Reload()) << c.how;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.how;
        EXPECT_EQ(Objects(m), "[ { \"v\" : 2 } ]") << c.how;
    }
}

TEST_F(MapaSaves, AFileLeftBrokenIsReportedOnceAfterItHasSettled) {
    Write("a.json", "{ objects: [ { v: 1 } ] }");
    Write("main.json", "{ includes: [\"a.json\"], objects: [] }");
    TMapa m;
    Load(m, "main.json");
    testing::internal::CaptureStderr();
    Write("a.json", "{ objects: [ { v: 2 }");
    EXPECT_TRUE(m.Reload());
    gNow += TMapa::SETTLE_MS - 50;
    // Changed again before it settled: the wait starts anew. The reader shows the
    // end of a file that ends early as a NUL byte, which is printed escaped.
    Write("a.json", "{ objects: [ ] ");
    EXPECT_TRUE(m.Reload());
    gNow += TMapa::SETTLE_MS - 1;
    EXPECT_FALSE(m.Reload());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    gNow += 1;
    EXPECT_TRUE(m.Reload());
    for (int frame = 0; frame < 50; ++frame) {
        gNow += 30;
        EXPECT_FALSE(m.Reload());
    }
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "Error: cannot load \"a.json\":\n"
        "Error: TJsonParser: (3) 1,16: unknown char \"\\x00\", expected \":\", \"}\", \",\"\n");
    EXPECT_EQ(Objects(m), "[ { \"v\" : 1 } ]");
}

TEST_F(MapaSaves, AStateThatLoadsOnTheSettledTryIsNotReported) {
    Write("a.json", "{ objects: [ { v: 1 } ] }");
    Write("main.json", "{ includes: [\"a.json\"], objects: [] }");
    TMapa m;
    Load(m, "main.json");
    testing::internal::CaptureStderr();
    Write("a.json", "{ objects: [ { v: 2 } ] ", 1800000000, 5);
    EXPECT_TRUE(m.Reload());
    // The rest written within the same tick of the file system's clock and to
    // the same size: no change to see, but the settled try reads it.
    Write("a.json", "{ objects: [ { v: 9 } ]}", 1800000000, 5);
    EXPECT_FALSE(m.Reload());
    gNow += TMapa::SETTLE_MS;
    EXPECT_TRUE(m.Reload());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Objects(m), "[ { \"v\" : 9 } ]");
}

TEST_F(MapaSaves, TheFailureNamesTheFileThatFailed) {
    struct Case {
        const char* file;
        const char* text;
        const char* report;
    };
    const Case cases[] = {
        // An include of an include.
        {"b.json", "{ objects: [ 1.5 ] }",
         "Error: cannot load \"b.json\":\n"
         "Error: TJsonParser: (9) 1,16: float numbers underconstruction, sorry :(\n"},
        // The includer, broken after its include was read.
        {"a.json", "{ includes: [\"b.json\"], objects: [ ",
         "Error: cannot load \"a.json\":\n"
         "Error: TJsonParser: (9) 1,36: unexpected end of object\n"},
        // An object's texture, read half-written.
        {"t.tex", "short", "Error: cannot load \"t.tex\":\nError: File t.tex: short read\n"},
        // An animation frame's texture.
        {"f.tex", "short", "Error: cannot load \"f.tex\":\nError: File f.tex: short read\n"},
    };
    for (const Case& c : cases) {
        Write("t.tex", "4x4");
        Write("f.tex", "8x8");
        Write("b.json", "{ objects: [ { texture: \"t.tex\", sprite: {} } ] }");
        Write("a.json", "{ includes: [\"b.json\"], objects: [ { anim: \"walk\" } ] }");
        Write("main.json", "{ includes: [\"a.json\"], objects: [],"
                           "  animations: { walk: { tex: \"f.tex\", sprite: { c: 2 } } } }");
        TMapa m;
        Load(m, "main.json");
        testing::internal::CaptureStderr();
        Write(c.file, c.text);
        EXPECT_TRUE(m.Reload()) << c.file;
        gNow += TMapa::SETTLE_MS;
        EXPECT_TRUE(m.Reload()) << c.file;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report) << c.file;
    }
}

TEST_F(MapaSaves, ATextureNoFormatTakesDrawsNothingAndIsUploadedAgainWhenFixed) {
    Write("f.tex", "8x8");
    Write("o.tex", "none");
    Write("main.json", R"({ objects: [ { anim: "walk", w: 8, h: 8 },
        { texture: "o.tex", sprite: {}, w: 8, h: 8 } ],
        animations: { walk: { tex: "f.tex", sprite: { c: 1 } } } })");
    TMapa m;
    Load(m, "main.json");
    ASSERT_TRUE(m.FObjects[0].Anim->FCached[0].HasTex);
    // An object's texture that failed to load: drawn without one, not as a box
    // of texture 0.
    EXPECT_EQ(m.FObjects[1].Texture, nullptr);
    Write("f.tex", "none", 1800000000, 0);
    EXPECT_TRUE(m.Reload());
    EXPECT_FALSE(m.FObjects[0].Anim->FCached[0].HasTex);
    EXPECT_EQ(m.FObjects[0].Anim->FCached[0].Tex.Value.Id, 0u);
    // Written again at the same stamp and size: a reload (F5) uploads it again
    // rather than finding texture 0 in the manager.
    Write("f.tex", "9x90", 1800000000, 0);
    EXPECT_TRUE(m.Reload("main.json"));
    ASSERT_TRUE(m.FObjects[0].Anim->FCached[0].HasTex);
    EXPECT_EQ(m.FObjects[0].Anim->FCached[0].Tex.Value.Width, 9);
}

// ---------------------------------------------------------------------------
// Maps that grow without bound

// Maps whose macros grow with every includer: 30 macros each using the one
// below twice and one object using the top one, at the bottom of a chain of 16
// includes; or a macro naming itself, which every includer defines again.
// Without a bound the first takes gigabytes, the second grows factorially.
struct GrowingMaps : MapaFixture {
    struct Chain {
        const char* what;
        std::string bottom;
        std::string includerMacros;
    };
    std::vector<Chain> Chains() const {
        std::string composed = "m0: { a: 1 }";
        for (int i = 1; i < 30; ++i)
            composed += ", m" + std::to_string(i) + ": { macro: [\"m" + std::to_string(i - 1) +
                        "\", \"m" + std::to_string(i - 1) + "\"] }";
        return {
            {"composed macros",
             "{ macros: { " + composed + " }, objects: [ { macro: [\"m29\"] } ] }", "{}"},
            {"a self-naming macro",
             "{ macros: { m: { macro: [\"m\"], a: 1 } }, objects: [ { macro: [\"m\"] } ] }",
             "{ m: { macro: [\"m\"] } }"},
        };
    }
    // inc0.json .. inc16.json; top.json includes inc16.json.
    void WriteChain(const Chain& c) {
        Write("inc0.json", c.bottom);
        for (int k = 1; k <= 16; ++k)
            Write("inc" + std::to_string(k) + ".json",
                  "{ includes: [\"inc" + std::to_string(k - 1) +
                      ".json\"], macros: " + c.includerMacros + ", objects: [] }");
        Write("top.json",
              "{ includes: [\"inc16.json\"], macros: " + c.includerMacros + ", objects: [] }");
    }
    static std::string Refusal(const std::string& map) {
        return "Map " + map + " grows past " + std::to_string(TMapa::MAX_VALUES) +
               " values with its includes and macros";
    }
};

// The peak resident memory of the process in KiB.
long PeakKiB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

TEST_F(GrowingMaps, AreRefusedAtTheFirstLoadWithinABudget) {
    for (const Chain& c : Chains()) {
        WriteChain(c);
        const long before = PeakKiB();
        TFatalTrap trap;
        TMapa m;
        testing::internal::CaptureStderr();
        try {
            Load(m, "top.json");
            ADD_FAILURE() << "loaded " << c.what;
        } catch (const EFatalError& e) {
            EXPECT_EQ(e.Message(), Refusal("top.json")) << c.what;
        }
        // Named: the include whose merge passed the bound.
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("Error: cannot load \"inc", 0), 0u) << err;
        // The work and the memory: the values read and copied stop at the bound,
        // plus the one merge that would have passed it (not made).
        EXPECT_LE(m.FValues, 2 * TMapa::MAX_VALUES) << c.what;
        EXPECT_LT(PeakKiB() - before, 256L * 1024) << c.what;
    }
}

TEST_F(GrowingMaps, ARefusedReloadKeepsTheLastGoodMap) {
    const Chain c = Chains()[1];
    WriteChain(c);
    Write("main.json", "{ objects: [ { v: 1 } ] }");
    TMapa m;
    Load(m, "main.json");
    Write("main.json", "{ includes: [\"top.json\"], objects: [ { v: 2 } ] }");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(m.Reload());
    gNow += TMapa::SETTLE_MS;
    EXPECT_TRUE(m.Reload());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Error: cannot load \"inc", 0), 0u) << err;
    EXPECT_NE(err.find("\nError: " + Refusal("main.json") + "\n"), std::string::npos) << err;
    EXPECT_EQ(Objects(m), "[ { \"v\" : 1 } ]");
}

TEST_F(GrowingMaps, AMapOfFiveThousandObjectsStillLoads) {
    // Includes of 1,000 objects each, every object with two macros, applied
    // again by each includer.
    std::string main = "{ includes: [";
    for (int f = 0; f < 5; ++f) {
        std::string text = "{ macros: { at: { x: 1, y: 2 } }, objects: [";
        for (int i = 0; i < 1000; ++i)
            text += std::string(i ? ", " : "") +
                    "{ macro: [\"at\", \"look\"], w: " + std::to_string(i) +
                    ", shape: { type: \"rect\", coords: [0, 0, 8, 8] } }";
        text += "] }";
        Write("part" + std::to_string(f) + ".json", text);
        main += std::string(f ? ", " : "") + "\"part" + std::to_string(f) + ".json\"";
    }
    main += "], macros: { look: { color: \"ff0000ff\", bounds: [0, 0, 8, 8] } }, objects: [] }";
    Write("main.json", main);
    TMapa m;
    Load(m, "main.json");
    ASSERT_EQ(m.FObjects.size(), 5000u);
    EXPECT_EQ(m.FObjects[4999].W, 999);
    EXPECT_EQ(m.FObjects[4999].Color, 0xFF0000FFu);
    EXPECT_TRUE(m.FObjects[4999].HasBounds);
    // Far below the bound.
    EXPECT_LT(m.FValues, TMapa::MAX_VALUES / 10);
}

// ---------------------------------------------------------------------------
// Files that are not regular files

using MapaFiles = MapaFixture;

TEST_F(MapaFiles, OnlyRegularFilesAreRead) {
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    fs::create_directory("folder");
    struct Case {
        const char* main;
        const char* file;
        const char* objectsAfterReload;
    };
    const Case cases[] = {
        {"{ includes: [\"/dev/zero\"] }", "/dev/zero", "[ { \"v\" : 1 } ]"},
        {"{ includes: [\"pipe\"] }", "pipe", "[ { \"v\" : 1 } ]"},
        {"{ includes: [\"folder\"] }", "folder", "[ { \"v\" : 1 } ]"},
        {"{ objects: [ { texture: \"pipe\" } ] }", "pipe", "[ { \"v\" : 1 } ]"},
        // Animation frames are read as the objects are built: on a reload the
        // frame goes without its texture, as for a broken image.
        {"{ objects: [ { anim: \"a\" } ], animations: { a: { tex: \"/dev/zero\", "
         "sprite: { c: 1 } } } }",
         "/dev/zero", "[ { \"anim\" : \"a\" } ]"},
    };
    for (const Case& c : cases) {
        // Fatal at the first load.
        Write("main.json", c.main);
        {
            TFatalTrap trap;
            TMapa m;
            testing::internal::CaptureStderr();
            try {
                Load(m, "main.json");
                ADD_FAILURE() << "loaded " << c.main;
            } catch (const EFatalError& e) {
                EXPECT_EQ(e.Message(), "File " + std::string(c.file) + " is not a regular file");
            }
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      "Error: cannot load \"" + std::string(c.file) + "\":\n");
        }
        // Refused on a reload, the last good map kept.
        Write("main.json", "{ objects: [ { v: 1 } ] }");
        TMapa m;
        Load(m, "main.json");
        Write("main.json", c.main);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(m.Reload());
        gNow += TMapa::SETTLE_MS;
        EXPECT_TRUE(m.Reload());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Error: cannot load \"" + std::string(c.file) + "\":\nError: File " + c.file +
                      " is not a regular file\n")
            << c.main;
        EXPECT_EQ(Objects(m), c.objectsAfterReload);
    }
}

} // namespace
} // namespace mapatest
