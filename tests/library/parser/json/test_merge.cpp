// Clone, merge and dump of documents, as the map loader and the viewer use them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "djson.h"
#include "djsonmerge.h"
#include "dstreammem.h"

namespace {

// Lets a unique_ptr release documents through TObject::Free.
struct FreeJson {
    void operator()(TJson* j) const { TObject::Free(j); }
};
using TDoc = std::unique_ptr<TJson, FreeJson>;

// The memory stream covers one byte behind the size it is given, so it gets one less. The copy
// keeps the bytes alive while the document is read.
TDoc Doc(const std::string& text) {
    std::string copy = text;
    TStreamMem mem;
    mem.Init(copy.data(), int64_t(copy.size()) - 1, false);
    TDoc doc(TJson::Create());
    // A failed read is only recorded, and the document is still returned.
    EXPECT_TRUE(ParseJson(&mem, *doc, false)) << text;
    mem.Done();
    return doc;
}

std::string Str(PJson json) {
    return JsonToString(json);
}

// Objects merge by name, with new names appended at the end. Arrays append copies of their
// elements, and a scalar or a value of another kind keeps the destination's value. The first case
// gives a: 5 and b: d then c.
TEST(JsonMerge, ObjectsMergeByNameArraysAppendScalarsStay) {
    struct Case {
        const char* into;
        const char* from;
        const char* want;
    };
    const Case cases[] = {
        {"{ a: 5, b: { d: 3 } }", "{ a: 1, b: { c: 2 } }",
         "{ \"a\" : 5, \"b\" : { \"d\" : 3, \"c\" : 2 } }"},
        {"{ n: [0] }", "{ n: [1] }", "{ \"n\" : [ 0, 1 ] }"},
        // Kinds that differ keep the destination: object into array and back.
        {"{ n: [0], o: { p: 1 } }", "{ n: { x: 1 }, o: [2] }",
         "{ \"n\" : [ 0 ], \"o\" : { \"p\" : 1 } }"},
        {"{ s: \"keep\", t: null }", "{ s: 7, t: true, u: false }",
         "{ \"s\" : \"keep\", \"t\" : null, \"u\" : false }"},
        {"{}", "{ z: [ { y: [] } ], a: \"x\" }", "{ \"z\" : [ { \"y\" : [  ] } ], \"a\" : \"x\" }"},
        {"{ a: 1 }", "{}", "{ \"a\" : 1 }"},
        {"{ o: { l: [] } }",
         "{ t: \"a text longer than inline\", o: { l: [\"one more long text\"] } }",
         "{ \"o\" : { \"l\" : [ \"one more long text\" ] }, \"t\" : \"a text longer than inline\" "
         "}"},
        // Nested all the way down: arrays inside merged objects append.
        {"{ o: { p: { q: [1] } } }", "{ o: { p: { q: [2, 3], r: 4 } } }",
         "{ \"o\" : { \"p\" : { \"q\" : [ 1, 2, 3 ], \"r\" : 4 } } }"},
        // A repeated name merges into the first of that name, each time.
        {"{ a: {}, a: {} }", "{ a: { x: 1 }, a: { y: 2 } }",
         "{ \"a\" : { \"x\" : 1, \"y\" : 2 }, \"a\" : {  } }"},
    };
    // For each case the source must come out unchanged and the destination must stand alone once
    // the source is freed.
    for (const Case& c : cases) {
        TDoc into = Doc(c.into), from = Doc(c.from);
        const std::string fromBefore = Str(from.get());
        into->Merge(from.get());
        EXPECT_EQ(Str(from.get()), fromBefore) << "the source changed";
        from.reset(); // what was merged lives in the destination's own memory
        EXPECT_EQ(Str(into.get()), c.want) << c.into << " <- " << c.from;
    }
}

TEST(JsonMerge, ValuesAndArrays) {
    TDoc d = Doc("{ a: [1], b: [2, { c: 3 }], o: { x: 1 }, i: 4 }");
    PJsonItem a = nullptr, b = nullptr, o = nullptr, i = nullptr;
    ASSERT_TRUE(d->Find("a", a) && d->Find("b", b) && d->Find("o", o) && d->Find("i", i));
    // Appends copies of b's two elements, so a becomes 1, 2, { c: 3 } while b keeps its own.
    a->Value.A->Merge(b->Value.A);
    // Values of different kinds are left alone in both directions.
    MergeJsonValue(o->Value, i->Value); // object into integer: nothing
    MergeJsonValue(i->Value, o->Value); // integer into object: nothing
    EXPECT_EQ(Str(d.get()), "{ \"a\" : [ 1, 2, { \"c\" : 3 } ], \"b\" : [ 2, { \"c\" : 3 } ], "
                            "\"o\" : { \"x\" : 1 }, \"i\" : 4 }");
    // The appended object is a copy: changing it leaves the source alone.
    a->Value.A->Get(2, PJson(nullptr))->Merge(Doc("{ d: 4 }").get());
    EXPECT_EQ(Str(b->Value.A->Get(1, EmptyJson())), "{ \"c\" : 3 }");
    // Into itself: each value once, no endless growth.
    a->Value.A->Merge(a->Value.A);
    // Merging an array into itself appends its three elements once, giving six, not an endless
    // loop.
    EXPECT_EQ(JsonArrayToString(a->Value.A),
              "[ 1, 2, { \"c\" : 3, \"d\" : 4 }, 1, 2, { \"c\" : 3, \"d\" : 4 } ]");
    TDoc self = Doc("{ n: [1], o: { p: [2] } }");
    // Merging an object into itself merges each name into itself, so each array appends its
    // elements once: [1] becomes [1, 1].
    self->Merge(self.get());
    EXPECT_EQ(Str(self.get()), "{ \"n\" : [ 1, 1 ], \"o\" : { \"p\" : [ 2, 2 ] } }");
}

TEST(JsonClone, SharesNothingWithItsSource) {
    for (const char* text : {"{}", "{ k: \"v\", n: [1, 2], o: { p: [ { q: null } ] }, b: true }",
                             "{ \"quote\\\"d\" : \"back\\\\slash\" }"}) {
        TDoc src = Doc(text);
        const std::string before = Str(src.get());
        TDoc copy(src->Clone());
        EXPECT_EQ(Str(copy.get()), before);
        // The merge appends into arrays and objects of the copy; the source's dump must not
        // change.
        copy->Merge(Doc("{ n: [3], o: { p: [4], r: 5 }, new: {} }").get());
        EXPECT_EQ(Str(src.get()), before) << text;
    }
    TDoc src = Doc("{ a: [ [1], { b: 2 } ] }");
    std::unique_ptr<TJsonArray, void (*)(TJsonArray*)> arr(src->Get("a", EmptyJsonArray())->Clone(),
                                                           [](TJsonArray* a) { TObject::Free(a); });
    EXPECT_EQ(JsonArrayToString(arr.get()), "[ [ 1 ], { \"b\" : 2 } ]");
    // The cloned object inside the array is a different pointer from the source's.
    EXPECT_NE(arr->Get(1, PJson(nullptr)), src->Get("a", EmptyJsonArray())->Get(1, PJson(nullptr)));
    TJsonValue v;
    CloneJsonValue(src->FItems[0].Value, v);
    EXPECT_EQ(v._Type, JSON_ARRAY);
    EXPECT_NE(v.A, src->FItems[0].Value.A);
    // v is in no document, so its array is freed by hand.
    TObject::Free(v.A);
}

TEST(JsonItem, CloneFromAndAddPutADeepCopyIntoADocument) {
    TDoc src = Doc("{ k: { a: [1, \"a text longer than inline\"] } }");
    TJsonItem item;
    // Deep-copies the item into a stack item that belongs to no document.
    item.CloneFrom(src->FItems[0]);
    TDoc dst = Doc("{ x: 1 }");
    PJsonItem stored = dst->Add(item);
    // Add of an item returns the stored item in the destination, after x.
    EXPECT_EQ(stored, &dst->FItems[1]);
    src.reset(); // the copy does not live in its source's document
    EXPECT_EQ(Str(dst.get()),
              "{ \"x\" : 1, \"k\" : { \"a\" : [ 1, \"a text longer than inline\" ] } }");
}

TEST(JsonArrayAccess, TypedGetFindAndHigh) {
    TDoc d = Doc("{ a: [\"x\", 5, { o: 1 }], e: [] }");
    PJsonArray a = d->Get("a", EmptyJsonArray());
    struct Case {
        int32_t index;
        const char* get;
        bool found;
        bool object;
    };
    // Each row gives an index, what Get with the text default returns, whether a text Find
    // succeeds, and whether Get finds an object. Only index 0 holds a text, and only index 2 an
    // object.
    const Case cases[] = {{0, "x", true, false},
                          {1, "def", false, false},
                          {2, "def", false, true},
                          {3, "def", false, false},
                          {-1, "def", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(a->Get(c.index, "def"), c.get) << c.index;
        std::string text = "stale";
        EXPECT_EQ(a->Find(c.index, text), c.found) << c.index;
        // A failed Find empties the text, as the object's Find does.
        EXPECT_EQ(text, c.found ? c.get : "") << c.index;
        EXPECT_EQ(a->Get(c.index, EmptyJson()) != EmptyJson(), c.object) << c.index;
    }
    // High is Length minus one, so an empty array or object gives -1.
    EXPECT_EQ(a->High(), 2);
    EXPECT_EQ(d->Get("e", EmptyJsonArray())->High(), -1);
    EXPECT_EQ(d->High(), 1);
    EXPECT_EQ(EmptyJson()->High(), -1);
}

TEST(JsonDump, OneLineOnStandardOutput) {
    struct Case {
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"{ k: \"v\", n: [1, 2] }", "{ \"k\" : \"v\", \"n\" : [ 1, 2 ] }"},
        {"{}", "{  }"},
        {"{ a: [], b: {}, c: null, d: true, e: false, f: -12, g: bare }",
         "{ \"a\" : [  ], \"b\" : {  }, \"c\" : null, \"d\" : true, \"e\" : false, \"f\" : -12, "
         "\"g\" : \"bare\" }"},
        // Texts are escaped as the writer escapes them.
        {"{ \"q\\\"\" : \"a\\\\b\\\"c\" }", "{ \"q\\\"\" : \"a\\\\b\\\"c\" }"},
    };
    for (const Case& c : cases) {
        TDoc d = Doc(c.text);
        testing::internal::CaptureStdout();
        DumpJson(d.get());
        // DumpJson prints the same one-line form as the writer, with no newline after it.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.want) << c.text;
    }
    TDoc d = Doc("{ n: [1, [2], { x: \"y\" }] }");
    testing::internal::CaptureStdout();
    DumpJsonArray(d->Get("n", EmptyJsonArray()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ 1, [ 2 ], { \"x\" : \"y\" } ]");
}

} // namespace
