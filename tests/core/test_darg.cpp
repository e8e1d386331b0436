/*
 * Registers the maze game's four options on fixed fields, with default values and, for height, a
 * callback. It parses a given argument vector, capturing what goes to std::cerr, and then clears
 * the registry. The table test shows how values, flags, "--", unknown options and stray arguments
 * are handled, and that parsing stops at the first error but keeps what was already set. The last
 * test drives GetArg directly with an option string, after SetProgramArgs.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "darg.h"

namespace {

// The maze game's options, parsed from a given argument vector.
struct Options {
    // These start values differ from the defaults given to Arg (1024, 768, false), so each passing
    // case shows that the defaults were written.
    int32_t width = -1, height = -1;
    std::string map;
    bool quiet = true;
    std::string err;
    int32_t callbacks = 0;
};

Options Parse(std::vector<std::string> args) {
    Options o;
    ClearArgs();
    Arg('w', "width", o.width, 1024);
    // Runs each time height is set. The returned string does not show up in the error text of any
    // case here.
    Arg('h', "height", o.height, 768, [&o](PArg arg) {
        ++o.callbacks;
        EXPECT_EQ(arg->L, "height");
        return std::string("ignored");
    });
    Arg('m', "mapaname", o.map, "data/maps/map.json");
    Arg('q', "quiet", o.quiet, false);
    // The program name goes first because parsing starts after it.
    args.insert(args.begin(), "copperlagoon");
    std::ostringstream err;
    // std::cerr is restored right after parsing; otherwise it would point at err's buffer after
    // err is destroyed.
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    ParseArgs(args);
    std::cerr.rdbuf(old);
    o.err = err.str();
    // Cleared again because the registered targets and the callback refer to o, a local that is
    // about to be copied out and destroyed.
    ClearArgs();
    return o;
}

// Trace: "-wabc" gives 0 because the width text is not a number. "level" is read as option 'e', so
// parsing stops, and -h 1 is never applied while width 9 stays. "x" has '\0' as its second
// character, so the expected message holds a NUL and needs the explicit length 23.
TEST(DArg, Table) {
    struct Case {
        std::vector<std::string> args;
        int32_t width, height;
        std::string map;
        bool quiet;
        std::string err;
    } cases[] = {
        {{}, 1024, 768, "data/maps/map.json", false, ""},
        {{"-w", "800", "-h", "600"}, 800, 600, "data/maps/map.json", false, ""},
        {{"--width", "800", "-q"}, 800, 768, "data/maps/map.json", true, ""},
        {{"-w800"}, 800, 768, "data/maps/map.json", false, ""},
        {{"-wabc"}, 0, 768, "data/maps/map.json", false, ""},
        {{"-q"}, 1024, 768, "data/maps/map.json", true, ""},
        {{"--quiet"}, 1024, 768, "data/maps/map.json", true, ""},
        {{"-qxyz", "-w", "5"}, 5, 768, "data/maps/map.json", true, ""},
        // Only the second character is looked at.
        {{"/w", "3", "xh7"}, 3, 7, "data/maps/map.json", false, ""},
        {{"-m", "a b.json"}, 1024, 768, "a b.json", false, ""},
        {{"--mapaname", "x.json", "-w", "1"}, 1, 768, "x.json", false, ""},
        // A value option at the end takes an empty value.
        {{"--width"}, 0, 768, "data/maps/map.json", false, ""},
        {{"-w"}, 0, 768, "data/maps/map.json", false, ""},
        // "--" ends parsing.
        {{"--", "-w", "800"}, 1024, 768, "data/maps/map.json", false, ""},
        // Errors stop parsing; what was set stays.
        {{"-w", "9", "level", "-h", "1"},
         9,
         768,
         "data/maps/map.json",
         false,
         "Unknown option -e in level\n"},
        {{"--size", "3", "-q"}, 1024, 768, "data/maps/map.json", false, "Unknown option --size\n"},
        {{"-h", "5", "", "-q"}, 1024, 5, "data/maps/map.json", false, "Unexpected argument: \n"},
        {{"x"},
         1024,
         768,
         "data/maps/map.json",
         false,
         std::string("Unknown option -\0 in x\n", 23)},
    };
    for (const Case& c : cases) {
        std::string name;
        // Brackets make empty arguments visible in failure messages.
        for (const std::string& a : c.args)
            name += "[" + a + "]";
        Options o = Parse(c.args);
        EXPECT_EQ(o.width, c.width) << name;
        EXPECT_EQ(o.height, c.height) << name;
        EXPECT_EQ(o.map, c.map) << name;
        EXPECT_EQ(o.quiet, c.quiet) << name;
        EXPECT_EQ(o.err, c.err) << name;
    }
}

TEST(DArg, CallbackRunsAfterTargetIsSet) {
    // Height is set twice; the callback runs both times and the last value wins.
    Options o = Parse({"-h", "10", "--height", "20"});
    EXPECT_EQ(o.height, 20);
    EXPECT_EQ(o.callbacks, 2);
}

TEST(DArg, ShortFlagsSkipUnregisteredLetters) {
    ClearArgs();
    int32_t width = 0;
    Arg('w', "width", width, 1);
    // The first entry takes the place of the program name.
    SetProgramArgs({"prog", "-x", "-y", "skipped", "-w", "4"});
    int calls = 0;
    // Three calls return true before GetArg reports the end. The option registered with Arg still
    // gets its value, 4, and Param holds the last value read.
    while (GetArg("xy:"))
        ++calls;
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(Param, "4");
    ClearArgs();
}

} // namespace
