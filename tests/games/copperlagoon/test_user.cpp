// The user save: exact bytes written, SetUserData on the cases a player's file
// can be in, the fatal reports, and which map buttons the save unlocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copperlagoon.h"
#include "dexception.h"
#include "duser.h"
#include "fixtures.h"

namespace {

const std::string kSave = "data/user/save.json";

std::string FatalOf(void (*action)()) {
    TFatalTrap trap;
    try {
        action();
    } catch (const EFatalError& e) {
        return e.Message();
    }
    return "(no error)";
}

// Writing the same key twice leaves a single entry, and a new key goes after the existing ones.
// The whole file is written back with quoted keys, spaces around the colons and a closing line
// feed.
TEST(UserSave, SetUserDataTwiceKeepsOneEntry) {
    TPlayDir dir;
    WriteFile(kSave, "{}\n");
    SetUserData("maps", "Gatehouse", "done");
    EXPECT_EQ(ReadFile(kSave), "{ \"maps\" : { \"Gatehouse\" : \"done\" } }\n");
    SetUserData("maps", "Gatehouse", "done");
    SetUserData("maps", "Copper Mine", "done");
    EXPECT_EQ(ReadFile(kSave),
              "{ \"maps\" : { \"Gatehouse\" : \"done\", \"Copper Mine\" : \"done\" } }\n");
    // No temporary file is left beside it.
    int files = 0;
    // Only save.json may remain in the folder, so any leftover file, such as a temporary one,
    // raises the count above 1.
    for (const auto& e : std::filesystem::directory_iterator("data/user")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// Each case gets a fresh TPlayDir, so no save carries over. The inputs use bare keys, and the
// output always quotes them; the other top-level entries keep their places.
TEST(UserSave, SetUserDataCases) {
    const struct {
        const char *Name, *Before, *After;
    } cases[] = {
        {"other entries stay", "{ version: 3, maps: { a: done }, name: \"x\" }",
         "{ \"version\" : 3, \"maps\" : { \"a\" : \"done\", \"m\" : \"done\" }, \"name\" : \"x\" "
         "}"},
        {"an entry of another kind becomes the text", "{ maps: { m: [1, { x: 2 }] } }",
         "{ \"maps\" : { \"m\" : \"done\" } }"},
        {"an empty text becomes done", "{ maps: { m: \"\" } }",
         "{ \"maps\" : { \"m\" : \"done\" } }"},
        // An object added behind a non-object "maps" would never be read.
        {"a maps entry that is no object is replaced", "{ maps: 1, z: 0 }",
         "{ \"maps\" : { \"m\" : \"done\" }, \"z\" : 0 }"},
    };
    for (const auto& c : cases) {
        TPlayDir dir;
        WriteFile(kSave, c.Before);
        SetUserData("maps", "m", "done");
        EXPECT_EQ(ReadFile(kSave), std::string(c.After) + "\n") << c.Name;
    }
}

// The key contains quotes, so getting "done" back under the same key shows the written text parses
// back to the key it was given.
TEST(UserSave, RoundTripThroughTheReader) {
    TPlayDir dir;
    WriteFile(kSave, "{}");
    SetUserData("maps", "say \"hi\"", "done");
    TJson save;
    save.Init();
    ASSERT_TRUE(ReadUserData(save));
    EXPECT_EQ(save.Get("maps", EmptyJson())->Get("say \"hi\"", ""), "done");
    save.Done();
}

// With no save at all, SetUserData reports the open failure; a float in the save makes
// ReadUserData report the parser's error. Both messages are compared word for word.
TEST(UserSave, MissingOrBrokenSavesAreFatal) {
    TPlayDir dir;
    EXPECT_EQ(FatalOf([] { SetUserData("maps", "m", "done"); }),
              "File data/user/save.json has not opened with mode 0: 2");
    WriteFile(kSave, "{\"maps\": 1.5}");
    EXPECT_EQ(FatalOf([] {
                  TJson save;
                  save.Init();
                  ReadUserData(save);
              }),
              "TJsonParser: (9) 1,12: float numbers underconstruction, sorry :(");
    // A failed read leaves the broken file as it was.
    EXPECT_EQ(ReadFile(kSave), "{\"maps\": 1.5}");
}

// The first button is always shown, and a later one is shown when it or the map before it is done.
// For example, with only C done the result is A, not B (A is not done), C. An empty text, a
// number, or a "maps" that is no object counts as nothing done.
TEST(MapButtons, UnlockRule) {
    const std::vector<std::string> three{"A", "B", "C"};
    const struct {
        const char* Name;
        std::vector<std::string> Maps;
        const char* Save;
        std::vector<bool> Shown;
    } cases[] = {
        {"no maps entry", three, "{}", {true, false, false}},
        {"maps is no object", three, "{ maps: [A] }", {true, false, false}},
        {"first done", three, "{ maps: { A: done } }", {true, true, false}},
        {"a later map done alone", three, "{ maps: { C: done } }", {true, false, true}},
        {"an empty text is not done", three, "{ maps: { A: \"\" } }", {true, false, false}},
        {"a number is not done", three, "{ maps: { A: 1 } }", {true, false, false}},
        {"all done", three, "{ maps: { A: done, B: done, C: done } }", {true, true, true}},
        {"one map only", {"A"}, "{}", {true}},
        {"no maps", {}, "{}", {}},
    };
    for (const auto& c : cases) {
        TDoc save = Doc(c.Save);
        EXPECT_EQ(ShownMapButtons(c.Maps, save.get()), c.Shown) << c.Name;
    }
}

} // namespace
