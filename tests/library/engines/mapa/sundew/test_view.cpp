// The command line of F9 as built from a map document.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dstreammem.h"
#include "view.h"

namespace {

// Parses text into a new TJson owned by a unique_ptr whose deleter frees it through TObject::Free.
// The stream reads a copy of the text. A failed parse is flagged by EXPECT_TRUE, but the document
// is still returned.
std::unique_ptr<TJson, void (*)(TJson*)> Doc(const std::string& text) {
    std::unique_ptr<TJson, void (*)(TJson*)> doc(TJson::Create(),
                                                 [](TJson* j) { TObject::Free(j); });
    std::string copy = text;
    TStreamMem mem;
    mem.Init(copy.data(), int64_t(copy.size()), false);
    EXPECT_TRUE(ParseJson(&mem, *doc, false));
    mem.Done();
    return doc;
}

TEST(LaunchArgs, ProgramAndArgumentsWithTheMapName) {
    struct Case {
        const char* doc;
        std::vector<std::string> want;
    };
    // Every "$mapaname" in an argument is replaced, two in one argument included. An empty launch
    // array still gives one empty program entry.
    const Case cases[] = {
        {R"({ edit: { launch: ["editor"] } })", {"editor"}},
        {R"({ edit: { launch: ["touch", "$mapaname.launched"] } })",
         {"touch", "maps/a.json.launched"}},
        {R"({ edit: { launch: ["cp", "$mapaname", "$mapaname$mapaname", "-"] } })",
         {"cp", "maps/a.json", "maps/a.jsonmaps/a.json", "-"}},
        // Non-text items count as empty; the program itself is not substituted.
        {R"({ edit: { launch: ["$mapaname", 5, null, { a: 1 }] } })", {"$mapaname", "", "", ""}},
        {R"({ edit: { launch: [] } })", {""}},
    };
    for (const Case& c : cases) {
        // argv starts with "stale", so each case shows that LaunchArgs replaces the vector's
        // contents rather than appending to them.
        std::vector<std::string> argv = {"stale"};
        EXPECT_TRUE(LaunchArgs(Doc(c.doc).get(), "maps/a.json", argv)) << c.doc;
        EXPECT_EQ(argv, c.want) << c.doc;
    }
}

TEST(LaunchArgs, AMapNameHoldingThePlaceholderIsInsertedOnce) {
    std::vector<std::string> argv;
    ASSERT_TRUE(LaunchArgs(Doc(R"({ edit: { launch: ["x", "$mapaname"] } })").get(),
                           "odd$mapaname.json", argv));
    // The inserted map name is not searched again, so its own "$mapaname" stays as it is.
    EXPECT_EQ(argv, (std::vector<std::string>{"x", "odd$mapaname.json"}));
}

TEST(LaunchArgs, NoEditOrNoLaunchArray) {
    // Only an "edit" object holding a "launch" array counts: a launch string, a non-object edit
    // and a top-level launch all give false.
    for (const char* text : {"{}", "{ edit: 1 }", "{ edit: {} }", "{ edit: { launch: \"vi\" } }",
                             "{ launch: [\"vi\"] }"}) {
        std::vector<std::string> argv;
        EXPECT_FALSE(LaunchArgs(Doc(text).get(), "m.json", argv)) << text;
    }
}

TEST(FailedLine, ProgramThenQuotedArguments) {
    EXPECT_EQ(FailedLine({"nosuch"}), "Failed: nosuch");
    // The program comes first without quotes; each argument here follows in double quotes, the
    // empty one as "".
    EXPECT_EQ(FailedLine({"nosuch", "a b", ""}), "Failed: nosuch \"a b\" \"\"");
}

} // namespace
