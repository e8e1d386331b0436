/*
 * Tests for ParseJson reading a TJson from four kinds of source. Each case goes through
 * TestSource, which hands the same bytes to the parser as a memory, file, other or pipe stream.
 * ParseError runs a parse under TFatalTrap, so a parse error arrives as an EFatalError whose
 * message can be compared. The kErrors table pairs each input with its expected message for strict
 * mode, relaxed mode or both. Other tests check the parsed values, the nesting limit, the process
 * exit when no trap is set, and that the stream stops right after the document. A TJson is set up
 * with Init before it is parsed into and released with Done afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

#include "dexception.h"
#include "djson.h"
#include "json_source.h"

namespace {

// The tests loop over all four sources, so a result must not depend on how a stream delivers its
// bytes.
const Source kSources[] = {Source::Memory, Source::File, Source::Other, Source::Pipe};

// Parses the exact bytes; returns the fatal message, or "" on success.
std::string ParseError(Source kind, const std::string& bytes, bool strict, TJson& json) {
    TestSource source(kind, bytes);
    // The trap makes a fatal report throw EFatalError, which is caught below, instead of ending
    // the process.
    TFatalTrap trap;
    try {
        // A successful parse must also return true; when the parse fails, the exception skips this
        // check.
        EXPECT_TRUE(ParseJson(source.Stream(), json, strict));
    } catch (const EFatalError& e) {
        return e.Message();
    }
    return "";
}

// This overload owns a fresh TJson for callers that only need the message.
std::string ParseError(Source kind, const std::string& bytes, bool strict) {
    TJson json;
    json.Init();
    std::string error = ParseError(kind, bytes, strict, json);
    json.Done(); // whatever was read before the error: ASan checks it is freed
    return error;
}

// BOTH runs a case in both modes; STRICT and RELAXED run it only in the named mode.
enum Mode { BOTH, STRICT, RELAXED };

// Each message is written as "(code) line,column: text" without the "TJsonParser: " prefix. The
// column is one past the offending character: in "[1]", the "[" is at column 1, and the report
// gives 1,2.
struct ErrorCase {
    std::string input;
    Mode mode;
    std::string message;
};

// NUL and byte 1 show up in messages as they are.
const std::string kNul(1, '\0');
// The table expects this byte in the message where "]" or "}" follows a separator.
const std::string kEndMark(1, '\1');

const ErrorCase kErrors[] = {
    {"", BOTH, "(1) 1,1: json object must be started with {"},
    {"   ", BOTH, "(1) 1,4: json object must be started with {"},
    {"[1]", BOTH, "(1) 1,2: json object must be started with {"},
    {"  \n [", BOTH, "(1) 2,3: json object must be started with {"},
    {"{a:1}", STRICT, "(3) 1,3: you should use \" for field names or turn off strict mode"},
    {"{_a:1}", STRICT, "(3) 1,3: you should use \" for field names or turn off strict mode"},
    {"{1:2}", BOTH, "(3) 1,3: unknown char \"1\", expected field name or \"}\""},
    {"{\"a\":1 2}", BOTH, "(3) 1,9: unknown char \"2\", expected \":\", \"}\" or \",\""},
    {"{a:1 2}", RELAXED, "(3) 1,7: unknown char \"2\", expected \":\", \"}\", \",\""},
    {"{\"a\":[1 2]}", BOTH, "(3) 1,10: unknown char \"2\", expected \"]\" or \",\""},
    // The stream ends inside a number: the last digit is the offending character.
    {"{\"a\":12", BOTH, "(3) 1,8: unknown char \"2\", expected \":\", \"}\" or \",\""},
    // ... and after a complete value: no character, reported as NUL.
    {"{\"a\":\"b\"", BOTH,
     "(3) 1,9: unknown char \"" + kNul + "\", expected \":\", \"}\" or \",\""},
    // In an object, "}" after a "," separator ends nothing in relaxed mode.
    {"{\"a\",}", RELAXED,
     "(3) 1,7: unknown char \"" + kEndMark + "\", expected \":\", \"}\" or \",\""},
    {"{\"a\":]", BOTH,
     "(3) 1,7: unknown char \"" + kEndMark + "\", expected \":\", \"}\" or \",\""},
    {"{", BOTH, "(4) 1,2: unexpected end of object"},
    {"{\"a\":1,", BOTH, "(4) 1,8: unexpected end of object"},
    {"{\"a\":[", BOTH, "(4) 1,7: unexpected end of object"},
    {"{\"a\":[1,", BOTH, "(4) 1,9: unexpected end of object"},
    {"{\"ab", BOTH, "(5) 1,5: incorrect string ab"},
    {"{\"a\\tb\\", BOTH, "(5) 1,8: incorrect string a\tb"},
    {"{\"a\" 1}", BOTH, "(6) 1,7: missed \":\" (or \"=\" for unstricted json) after field name"},
    {"{\"a\"", BOTH, "(6) 1,5: missed \":\" (or \"=\" for unstricted json) after field name"},
    {"{a b}", RELAXED, "(6) 1,5: missed \":\" (or \"=\" for unstricted json) after field name"},
    {"{ab", RELAXED, "(6) 1,4: missed \":\" (or \"=\" for unstricted json) after field name"},
    {"{\"a\":true}", STRICT, "(8) 1,7: unknown value started with t"},
    {"{\"a\":false}", STRICT, "(8) 1,7: unknown value started with f"},
    {"{\"a\":null}", STRICT, "(8) 1,7: unknown value started with n"},
    {"{\"a\":}", BOTH, "(8) 1,7: unknown value started with ]"},
    {"{\"a\",}", STRICT, "(8) 1,7: unknown value started with ]"},
    {"{\"a\":[}", BOTH, "(8) 1,8: unknown value started with ]"},
    {"{\"a\":_x}", BOTH, "(8) 1,7: unknown value started with _"},
    {"{\"a\":+1}", BOTH, "(8) 1,7: unknown value started with +"},
    {"{\"a\":.5}", BOTH, "(8) 1,7: unknown value started with ."},
    {"{\"a\":[,1]}", BOTH, "(8) 1,8: unknown value started with ,"},
    {"{\"a\":", BOTH, "(9) 1,6: unexpected end of object"},
    {"{\"a\":  \n ", BOTH, "(9) 2,2: unexpected end of object"},
    {"{\"a\":1.5}", BOTH, "(9) 1,8: float numbers underconstruction, sorry :("},
    {"{\"a\":[1,-0.5]}", BOTH, "(9) 1,12: float numbers underconstruction, sorry :("},
    {"{\"a\":\"b", BOTH, "(10) 1,8: error string value"},
    {"{\"a\":\"b\\u00", BOTH, "(10) 1,12: error string value"},
    // Line ends: only LF starts a line, CR is an ordinary character.
    {"{\n\"a\":1.5}", BOTH, "(9) 2,7: float numbers underconstruction, sorry :("},
    {"{\r\n\"a\":1.5}", BOTH, "(9) 2,7: float numbers underconstruction, sorry :("},
    {"{\r\"a\":1.5}", BOTH, "(9) 1,9: float numbers underconstruction, sorry :("},
    {"{\"a\":\"x\ny\",\n\n  \"b\":\t1.}", BOTH,
     "(9) 4,10: float numbers underconstruction, sorry :("},
    {"{\r\n  \"a\": 1,\r\n  \"b\": x\r\n}", STRICT, "(8) 3,9: unknown value started with x"},
};

TEST(DJsonReader, ErrorTable) {
    for (const ErrorCase& c : kErrors)
        for (bool strict : {true, false}) {
            // A STRICT row is skipped when strict is false, and a RELAXED row is skipped when
            // strict is true.
            if ((c.mode == STRICT && !strict) || (c.mode == RELAXED && strict))
                continue;
            for (Source kind : kSources)
                EXPECT_EQ(ParseError(kind, c.input, strict), "TJsonParser: (" + c.message.substr(1))
                    << SourceName(kind) << (strict ? " strict: " : " relaxed: ") << c.input;
        }
}

// The cases above that only fail in one mode are accepted in the other.
TEST(DJsonReader, ModeOnlyErrorsPassInTheOtherMode) {
    // These inputs are STRICT rows of the table, parsed here in relaxed mode.
    for (const char* input : {"{a:1}", "{_a:1}", "{\"a\":true}", "{\"a\":null}"})
        EXPECT_EQ(ParseError(Source::Memory, input, false), "") << input;
}

TEST(DJsonReader, NestingIsLimited) {
    // The object counts as one level and each "[" adds one, so nested(d) is d levels deep.
    auto nested = [](int depth) {
        std::string doc = "{\"a\":";
        for (int i = 1; i < depth; ++i)
            doc += "[";
        for (int i = 1; i < depth; ++i)
            doc += "]";
        return doc + "}";
    };
    EXPECT_EQ(ParseError(Source::Memory, nested(512), true), "");
    // nested(513) opens 512 arrays after the 5 characters of "{\"a\":". The last "[" sits at
    // column 517, so the error is reported at 518.
    EXPECT_EQ(ParseError(Source::Memory, nested(513), true),
              "TJsonParser: (11) 1,518: nesting deeper than 512 levels");
    // Far deeper input fails the same way instead of exhausting the stack.
    std::string deep = "{";
    // Each "a:{" adds a level after the first "{". Level 513 opens with the 512th repetition,
    // whose "{" ends at column 1 + 3 * 512 = 1537, which is reported as 1538. Unquoted names need
    // relaxed mode.
    for (int i = 0; i < 200000; ++i)
        deep += "a:{";
    EXPECT_EQ(ParseError(Source::Memory, deep, false),
              "TJsonParser: (11) 1,1538: nesting deeper than 512 levels");
}

TEST(DJsonReader, ErrorEndsTheProcess) {
    // A threadsafe death test runs the statement in a freshly started copy of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With no trap set, the fatal report goes to stderr as "Error: " plus the message, and the
    // process exits with code 1. Column 13 is one past the "." of 1.5 at column 12.
    EXPECT_EXIT(
        {
            std::string text = "{\"speed\": 1.5}";
            TJson json;
            json.Init();
            ParseJson(TData(TStreamMem::Create(text.data(), int64_t(text.size()), false), true),
                      json, false);
        },
        testing::ExitedWithCode(1),
        "^Error: TJsonParser: \\(9\\) 1,13: float numbers underconstruction, sorry :\\(\n$");
}

// A text in a memory stream brings its NUL: a blank that ends a number.
TEST(DJsonReader, TextNulIsABlank) {
    // The stream is given a size of 4, which excludes the string's terminator.
    std::string text = "{a:1";
    TJson json;
    json.Init();
    TFatalTrap trap;
    try {
        ParseJson(TData(TStreamMem::Create(text.data(), int64_t(text.size()), false), true), json,
                  false);
        // Reaching this line means the parse did not throw.
        FAIL();
    } catch (const EFatalError& e) {
        // The NUL at column 5 is reported at 6. This differs from the table's "{\"a\":12", where
        // the stream ends and the last digit is reported instead.
        EXPECT_EQ(e.Message(), "TJsonParser: (3) 1,6: unknown char \"" + kNul +
                                   "\", expected \":\", \"}\", \",\"");
    }
    text = "{a:1}";
    // A size of 5 takes in the "}", so the same json is filled after the earlier failed parse.
    ASSERT_TRUE(ParseJson(TData(TStreamMem::Create(text.data(), 5, false), true), json, false));
    EXPECT_EQ(json.Get("a", 0), 1);
    json.Done();
}

TEST(DJsonReader, RelaxedDocument) {
    const std::string doc = "// relaxed\n"
                            "{\r\n"
                            "  name: \"maze\", speed = 5, lives, 3,\r\n"
                            "  _flag: true, off: false, nothing: null, word: hello_2,\n"
                            "  list: [1, -2, 007, [], {}, \"s\",], \"quoted name\": -,\n"
                            "  sub = {inner: {deep: 1,},},\n"
                            "  esc: \"a\\tb\\\"c\\\\d\\/e\\nf\\u0041\\u4e2d\\q\", raw: \"x\ny\",\n"
                            "  big: 4294967297, min: -2147483648, after: 7 }";
    // The parser requires "{" first, so the leading comment line is cut off.
    std::string body = doc.substr(doc.find('{'));
    for (Source kind : kSources) {
        TJson json;
        json.Init();
        ASSERT_EQ(ParseError(kind, body, false, json), "") << SourceName(kind);
        EXPECT_EQ(json.Get("name", ""), "maze");
        EXPECT_EQ(json.Get("speed", 0), 5);
        // "lives, 3" uses a comma between name and value.
        EXPECT_EQ(json.Get("lives", 0), 3);
        PJsonItem item;
        ASSERT_TRUE(json.Find("_flag", item));
        EXPECT_EQ(item->Value._Type, JSON_BOOLEAN);
        EXPECT_TRUE(item->Value.B);
        ASSERT_TRUE(json.Find("off", item));
        EXPECT_EQ(item->Value._Type, JSON_BOOLEAN);
        EXPECT_FALSE(item->Value.B);
        ASSERT_TRUE(json.Find("nothing", item));
        EXPECT_EQ(item->Value._Type, JSON_NULL);
        // A null value still carries the text "null" in S.
        EXPECT_EQ(item->Value.S, "null");
        EXPECT_EQ(json.Get("word", ""), "hello_2");
        PJsonArray list = json.Get("list", EmptyJsonArray());
        // The trailing comma after "s" adds no element.
        ASSERT_EQ(list->Length(), 6);
        EXPECT_EQ(list->Get(0, 0), 1);
        EXPECT_EQ(list->Get(1, 0), -2);
        EXPECT_EQ(list->Get(2, 0), 7);
        EXPECT_EQ(list->FItems[3]._Type, JSON_ARRAY);
        EXPECT_EQ(list->FItems[3].A->Length(), 0);
        EXPECT_EQ(list->FItems[4]._Type, JSON_OBJECT);
        EXPECT_EQ(list->FItems[5].S, "s");
        EXPECT_EQ(json.Get("quoted name", -1), 0); // "-" alone is 0
        EXPECT_EQ(json.Get("sub", EmptyJson())->Get("inner", EmptyJson())->Get("deep", 0), 1);
        EXPECT_EQ(json.Get("esc", ""), "a\tb\"c\\d/e\nfA?q");
        EXPECT_EQ(json.Get("raw", ""), "x\ny");
        EXPECT_EQ(json.Get("big", 0), 1); // wraps in 32 bits
        EXPECT_EQ(json.Get("min", 0), INT32_MIN);
        EXPECT_EQ(json.Get("after", 0), 7);
        // The 15 fields run from name to after. Nested fields are not counted.
        EXPECT_EQ(json.Length(), 15);
        json.Done();
    }
}

// Even strict mode takes "=" or "," between name and value, and a trailing comma before "]" or
// "}".
TEST(DJsonReader, StrictAcceptsTrailingCommasAndAlternativeSeparators) {
    TJson json;
    json.Init();
    ASSERT_EQ(ParseError(Source::Memory,
                         "{\"a\" = 1, \"b\", 2, \"c\": [1,], \"d\": {\"e\": -12,},}", true, json),
              "");
    EXPECT_EQ(json.Get("a", 0), 1);
    EXPECT_EQ(json.Get("b", 0), 2);
    EXPECT_EQ(json.Get("c", EmptyJsonArray())->Length(), 1);
    EXPECT_EQ(json.Get("d", EmptyJson())->Get("e", 0), -12);
    json.Done();
    // Leading blanks before "{" are accepted. Length 0 shows the fields of the earlier parse are
    // gone.
    ASSERT_EQ(ParseError(Source::Memory, "  {}", true, json), "");
    EXPECT_EQ(json.Length(), 0);
}

// Reads what is left of a stream.
std::string Rest(PStream stream) {
    std::string rest;
    char buffer[4096];
    int32_t n;
    // Reads 4096-byte chunks until Read returns 0 or less.
    while ((n = stream->Read(buffer, int32_t(sizeof buffer))) > 0)
        rest.append(buffer, size_t(n));
    return rest;
}

TEST(DJsonReader, StreamStandsBehindTheDocument) {
    const std::string text = "{\"a\":[1,2]} tail";
    for (Source kind : kSources) {
        TestSource source(kind, text);
        TJson json;
        json.Init();
        // "{\"a\":[1,2]}" is 11 characters long, so position 11 means the parser consumed nothing
        // past the closing brace.
        ASSERT_TRUE(ParseJson(source.Stream(), json, true));
        // A pipe cannot tell its position; what it still holds shows it.
        if (kind != Source::Pipe) {
            EXPECT_EQ(source.Stream()->GetPosition(), 11) << SourceName(kind);
        }
        EXPECT_EQ(Rest(source.Stream()), " tail") << SourceName(kind);
        json.Done();
    }
}

TEST(DJsonReader, PipesAndFifosKeepWhatFollowsTheDocument) {
    // Larger than a pipe's buffer and the reader's chunk, so reading ahead would show;
    // two documents in a row read one after the other from the same stream.
    std::string big = "{\"list\": [";
    for (int i = 0; i < 40000; ++i)
        big += std::to_string(i) + ",";
    big += "], \"s\": \"end\"}";
    // The first document is parsed in strict mode. The second one uses an unquoted name, so it is
    // parsed in relaxed mode.
    const std::string text = big + "\n{second: 2}" + std::string(70000, 'x');

    auto check = [&](PStream stream, const char* kind) {
        TJson json;
        json.Init();
        ASSERT_TRUE(ParseJson(stream, json, true)) << kind;
        EXPECT_EQ(json.Get("list", EmptyJsonArray())->Get(39999, 0), 39999) << kind;
        EXPECT_EQ(json.Get("s", ""), "end") << kind;
        ASSERT_TRUE(ParseJson(stream, json, false)) << kind;
        EXPECT_EQ(json.Get("second", 0), 2) << kind;
        // Getting back exactly the 70000 x's shows that neither parse consumed bytes beyond its
        // own document.
        EXPECT_EQ(Rest(stream), std::string(70000, 'x')) << kind;
        json.Done();
    };

    {
        PipeWriter writer(text);
        PStream stream = writer.Open();
        check(stream, "pipe");
        TObject::Free(stream);
    }

    // The process id in the name keeps concurrent test runs from sharing a FIFO.
    std::string fifo =
        (std::filesystem::temp_directory_path() / ("json_fifo_" + std::to_string(getpid())))
            .string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer opens it, and the writer blocks once the
    // pipe is full. The writing therefore runs on its own thread while this thread reads.
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << text; });
    PStream stream = FileStreamOver(open(fifo.c_str(), O_RDONLY | O_CLOEXEC), fifo);
    check(stream, "fifo");
    TObject::Free(stream);
    // The join waits until the writer finishes, which it can do only after the reads above have
    // drained the FIFO.
    writer.join();
    std::remove(fifo.c_str());
}

TEST(DJsonReader, LargeDocumentFromAFile) {
    // Crosses the reader's chunk boundaries, with a string split between chunks.
    std::string doc = "{\"list\": [";
    for (int i = 0; i < 30000; ++i)
        doc += std::to_string(i * 37 - 5000) + ",\n";
    // The 100000-character string is longer than a single read chunk, so it is split across
    // chunks.
    doc += "], \"s\": \"" + std::string(100000, 'z') + "\", \"end\": 1}";
    for (Source kind : kSources) {
        TJson json;
        json.Init();
        ASSERT_EQ(ParseError(kind, doc, true, json), "") << SourceName(kind);
        PJsonArray list = json.Get("list", EmptyJsonArray());
        ASSERT_EQ(list->Length(), 30000);
        EXPECT_EQ(list->Get(29999, 0), 29999 * 37 - 5000);
        EXPECT_EQ(json.Get("s", "").size(), 100000u);
        EXPECT_EQ(json.Get("end", 0), 1);
        json.Done();
    }
}

TEST(DJsonReader, NotReadyStreamGivesFalseAndEmptyTarget) {
    // An uninitialised stream is not ready: ParseJson returns false and still empties the target,
    // dropping the "stale" field.
    TStreamMem stream; // never initialised: not ready
    TJson json;
    json.Init();
    json.Add("stale", "x");
    EXPECT_FALSE(ParseJson(&stream, json, false));
    EXPECT_EQ(json.Length(), 0);
    // A null stream also returns false.
    EXPECT_FALSE(ParseJson(static_cast<PStream>(nullptr), json, false));
}

TEST(DJsonReader, DataHandleIsReleasedAfterParse) {
    // Owned streams are freed on success and when an error unwinds (ASan checks both).
    std::string good = "{a:1}", bad = "{a:1.0}";
    TJson json;
    json.Init();
    EXPECT_TRUE(ParseJson(TData(TStreamMem::Create(good.data(), 5, false), true), json, false));
    // The trap lets the float error in "{a:1.0}" surface as EFatalError for EXPECT_THROW.
    TFatalTrap trap;
    EXPECT_THROW(ParseJson(TData(TStreamMem::Create(bad.data(), 7, false), true), json, false),
                 EFatalError);
    json.Done();
}

} // namespace
