/*
 * Tests JsonToString and JsonArrayToString. They check the exact text the writer produces and
 * whether that text parses back to the same output. Read parses a string the way the game does, in
 * strict or relaxed mode, through a memory stream over its bytes, and asserts that the parse
 * succeeds. Fields are written in the order they were added, with names always quoted.
 */
#include <gtest/gtest.h>

#include "dexception.h"
#include "djson.h"
#include "dstreammem.h"

namespace {

// Parses a text as the game does: a memory stream over it, relaxed or strict.
void Read(const std::string& text, TJson& json, bool strict) {
    // Under the trap, a parse error throws instead of ending the test process.
    TFatalTrap trap;
    ASSERT_TRUE(ParseJson(
        TData(TStreamMem::Create(const_cast<char*>(text.data()), int64_t(text.size()), false),
              true),
        json, strict));
}

TEST(DJsonWriter, ExactSpacing) {
    TJson json;
    json.Init();
    // An empty object or array is written with two spaces between its brackets.
    EXPECT_EQ(JsonToString(&json), "{  }");
    TJsonArray array;
    array.Init();
    EXPECT_EQ(JsonArrayToString(&array), "[  ]");

    PJson maps = TJson::Create();
    // Add returns the object it was called on, so calls chain and keep their order.
    maps->Add("map1", "done")->Add("map 2", "done");
    json.Add("maps", maps);
    EXPECT_EQ(JsonToString(&json), "{ \"maps\" : { \"map1\" : \"done\", \"map 2\" : \"done\" } }");

    PJsonItem n = json.Add("n", JSON_INT);
    n->Value.I = -5;
    json.Add("nothing", JSON_NULL);
    json.Add("yes", JSON_BOOLEAN)->Value.B = true;
    PJsonItem f = json.Add("f", JSON_FLOAT);
    // A float is written in exponent form with seven decimals, as 1.5000000E+00.
    f->Value.F = 1.5;
    PJsonArray list = TJsonArray::Create();
    TJsonValue v;
    v._Type = JSON_INT;
    v.I = 1;
    // The same TJsonValue is reused for three adds, and each element keeps the type it had when
    // added, as the expected "[ 1, [  ], {  } ]" shows.
    list->Add(&v);
    v._Type = JSON_ARRAY;
    v.A = TJsonArray::Create();
    list->Add(&v);
    v._Type = JSON_OBJECT;
    v.O = TJson::Create();
    list->Add(&v);
    json.Add("list", JSON_ARRAY)->Value.A = list;
    EXPECT_EQ(JsonToString(&json),
              "{ \"maps\" : { \"map1\" : \"done\", \"map 2\" : \"done\" }, \"n\" : -5, "
              "\"nothing\" : null, \"yes\" : true, \"f\" : 1.5000000E+00, "
              "\"list\" : [ 1, [  ], {  } ] }");
    EXPECT_EQ(BooleanToString(false), "false");
    json.Done();
}

TEST(DJsonWriter, RelaxedDocumentRoundTrips) {
    const std::string relaxed =
        "{\r\n  name: hello, speed = 5, flag: true,\r\n  nothing: null, off: false,\r\n"
        "  list: [1, [2, 3,], {a: -4,},],\r\n  sub: {x: \"tab\\there\",},\r\n}";
    TJson first;
    first.Init();
    Read(relaxed, first, false);
    // Unquoted names, "=" separators and trailing commas are all normalised away in the written
    // line.
    const std::string line = JsonToString(&first);
    // Names are always quoted, whatever the source used.
    EXPECT_EQ(line, "{ \"name\" : \"hello\", \"speed\" : 5, \"flag\" : true, \"nothing\" : null, "
                    "\"off\" : false, \"list\" : [ 1, [ 2, 3 ], { \"a\" : -4 } ], "
                    "\"sub\" : { \"x\" : \"tab\there\" } }");
    TJson second;
    second.Init();
    Read(line, second, false);
    // Parsing the written line and writing it again gives identical text, so the output is stable.
    EXPECT_EQ(JsonToString(&second), line);
    first.Done();
    second.Done();
}

TEST(DJsonWriter, QuotesAndBackslashesSurviveARoundTrip) {
    // A map name with a quote must not corrupt the save file.
    TJson json;
    json.Init();
    PJson maps = TJson::Create();
    maps->Add("the \"big\" one", "done")->Add("C:\\maps\\x", "d\\\"");
    json.Add("maps", maps);
    const std::string line = JsonToString(&json);
    // Quotes and backslashes in names and values are written escaped with a backslash.
    EXPECT_EQ(line, "{ \"maps\" : { \"the \\\"big\\\" one\" : \"done\", "
                    "\"C:\\\\maps\\\\x\" : \"d\\\\\\\"\" } }");
    for (bool strict : {true, false}) {
        TJson back;
        back.Init();
        Read(line, back, strict);
        PJson m = back.Get("maps", EmptyJson());
        EXPECT_EQ(m->Get("the \"big\" one", ""), "done");
        EXPECT_EQ(m->Get("C:\\maps\\x", ""), "d\\\"");
        EXPECT_EQ(JsonToString(&back), line);
        back.Done();
    }
    json.Done();
}

} // namespace
