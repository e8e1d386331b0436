/*
 * Tests for the JSON document types: typed Get and Find with defaults, duplicate names,
 * enumeration of objects and arrays, and who frees what once a document has been changed. Most
 * tests make a TJson on the stack with Init, fill it by Add or by ParseText over a memory stream,
 * change it in place, and end with Done. Many of them assert little beyond the values they read
 * back. They leave leaks and double frees to be reported by ASan and LeakSanitizer, so the steps
 * they take matter more than the checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "djson.h"
#include "djsonmerge.h"
#include "dstreammem.h"

namespace {

// Sets the tag and then the matching member by hand, as the tests fill records; callers pass the
// address to an object's or an array's Add.
TJsonValue IntValue(int32_t i) {
    TJsonValue v;
    v._Type = JSON_INT;
    v.I = i;
    return v;
}

// The text counterpart of IntValue: tag JSON_STRING, text in S.
TJsonValue TextValue(const std::string& s) {
    TJsonValue v;
    v._Type = JSON_STRING;
    v.S = s;
    return v;
}

// The type of the default decides which kind of value Get looks for. An item of another kind
// answers with the default.
TEST(DJson, TypedGetReturnsDefaultForMissingOrOtherType) {
    TJson json;
    json.Init();
    TJsonValue speed = TextValue("300");
    json.Add("speed", &speed);
    TJsonValue lives = IntValue(3);
    json.Add("lives", &lives);
    PJson sub = TJson::Create();
    sub->Add("name", "inner");
    // Add with an object returns the receiver, not the added object, so "title" lands in json
    // beside "sub"; that is why Length is 4 below.
    json.Add("sub", sub)->Add("title", "Maze");

    EXPECT_EQ(json.Get("speed", 256), 256); // digits in a string are still a string
    EXPECT_EQ(json.Get("lives", 0), 3);
    EXPECT_EQ(json.Get("lives", "none"), "none");
    EXPECT_EQ(json.Get("title", "x"), "Maze");
    EXPECT_EQ(json.Get("Title", "x"), "x"); // case-sensitive
    // Get of an object hands back the very pointer that was added, not a copy.
    EXPECT_EQ(json.Get("sub", EmptyJson()), sub);
    // An object asked for as an array gives the array default.
    EXPECT_EQ(json.Get("sub", EmptyJsonArray()), EmptyJsonArray());
    EXPECT_EQ(json.Get("sub", EmptyJson())->Get("name", ""), "inner");
    // Chained lookups through a missing object end on the shared empty one.
    PJson missing = json.Get("nothing", EmptyJson());
    EXPECT_EQ(missing, EmptyJson());
    EXPECT_EQ(missing->Get("deeper", EmptyJson())->Get("x", 5), 5);
    EXPECT_EQ(EmptyJson()->Length(), 0);
    EXPECT_EQ(EmptyJsonArray()->Length(), 0);
    EXPECT_EQ(json.Length(), 4);
    json.Done();
    // Done leaves the object empty rather than unusable.
    EXPECT_EQ(json.Length(), 0);
}

TEST(DJson, FindReportsPresenceAndType) {
    TJson json;
    json.Init();
    json.Add("a", "text");
    TJsonValue one = IntValue(1);
    json.Add("n", &one);
    std::string text = "stale";
    EXPECT_FALSE(json.Find("missing", text));
    EXPECT_EQ(text, ""); // emptied even on failure
    text = "stale";
    EXPECT_FALSE(json.Find("n", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(json.Find("a", text));
    EXPECT_EQ(text, "text");
    // Unlike the text overload, a failed integer Find leaves its output alone, so the -1 survives.
    int32_t n = -1;
    EXPECT_FALSE(json.Find("a", n));
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(json.Find("n", n));
    EXPECT_EQ(n, 1);
    PJson obj = nullptr;
    PJsonArray arr = nullptr;
    EXPECT_FALSE(json.Find("a", obj));
    EXPECT_FALSE(json.Find("a", arr));
    PJsonItem item = nullptr;
    ASSERT_TRUE(json.Find("a", item));
    // An item's own Get takes only a default, and its type picks the kind, as with the object's
    // Get.
    EXPECT_EQ(item->Get("d"), "text");
    EXPECT_EQ(item->Get(EmptyJson()), EmptyJson());
    // Add with a bare type makes an item of that type with a zeroed value: false for a boolean.
    PJsonItem typed = json.Add("t", JSON_BOOLEAN);
    EXPECT_EQ(typed->Value._Type, JSON_BOOLEAN);
    EXPECT_FALSE(typed->Value.B);
    EXPECT_EQ(typed->Name, "t");
    json.Done();
}

TEST(DJson, DuplicateNamesAnswerFromTheFirst) {
    TJson json;
    json.Init();
    json.Add("k", "first")->Add("k", "second");
    TJsonValue i = IntValue(9);
    json.Add("k", &i);
    // Add never replaces an item of the same name; all three are kept in order.
    EXPECT_EQ(json.Length(), 3);
    EXPECT_EQ(json.Get("k", ""), "first");
    EXPECT_EQ(json.Get("k", 0), 0); // the first "k" is not an integer
    json.Done();
}

TEST(DJson, DoneFreesNestedContainersOnce) {
    // An object holding an array of objects and an object holding an array:
    // ASan reports anything leaked or freed twice.
    TJson json;
    json.Init();
    PJsonArray list = TJsonArray::Create();
    for (int k = 0; k < 3; ++k) {
        TJsonValue v;
        v._Type = JSON_OBJECT;
        v.O = TJson::Create();
        v.O->Add("k", "v");
        PJsonArray inner = TJsonArray::Create();
        TJsonValue one = IntValue(k);
        inner->Add(&one);
        // Add with a container type returns the new item, whose A is filled in afterwards.
        TJsonItem* item = v.O->Add("inner", JSON_ARRAY);
        item->Value.A = inner;
        // v is a fresh local on each pass, but its O pointer is what the array keeps, so all three
        // objects must be freed once by Done.
        list->Add(&v);
    }
    PJsonItem item = json.Add("list", JSON_ARRAY);
    item->Value.A = list;
    json.Add("obj", TJson::Create());
    EXPECT_EQ(json.Get("list", EmptyJsonArray())->Length(), 3);
    json.Done();
    json.Done(); // a finished object has nothing left to free
}

TEST(DJsonArray, GetAndEnumerate) {
    TJsonArray array;
    array.Init();
    // The loop body runs only if an empty array yields an item.
    for ([[maybe_unused]] PJsonItem item : array)
        FAIL() << "an empty array yields nothing";
    TJsonValue i = IntValue(42);
    TJsonValue s = TextValue("two");
    PJsonValue added = array.Add(&i);
    EXPECT_EQ(added->I, 42);
    array.Add(&s);
    EXPECT_EQ(array.Get(0, -1), 42);
    // Element 1 holds a string, so asking for an integer gives the default, as an index past
    // either end does.
    EXPECT_EQ(array.Get(1, -1), -1);
    EXPECT_EQ(array.Get(2, -1), -1); // outside the array: the default
    EXPECT_EQ(array.Get(-1, -1), -1);

    std::vector<std::pair<std::string, TJsonType>> seen;
    // Ranging over an array wraps each element as an item whose name is "<noname>".
    for (PJsonItem item : array)
        seen.emplace_back(item->Name, item->Value._Type);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("<noname>"), JSON_INT));
    EXPECT_EQ(seen[1], std::make_pair(std::string("<noname>"), JSON_STRING));

    // The enumerator starts before the first element, so MoveNext must be called before each
    // GetItem.
    TJsonArrayEnumerator e = array.GetEnumerator();
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.GetItem()->Value.I, 42);
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.GetItem()->Get("d"), "two");
    EXPECT_FALSE(e.MoveNext());
    array.Done();
}

TEST(DJson, EnumeratesItemsInOrder) {
    TJson json;
    json.Init();
    // Add with a text returns the object, so items chain in the order written, duplicate "a"
    // included.
    json.Add("a", "1")->Add("b", "2")->Add("a", "3");
    std::string names, values;
    for (PJsonItem item : json) {
        names += item->Name;
        values += item->Get("");
    }
    EXPECT_EQ(names, "aba");
    EXPECT_EQ(values, "123");
    TJsonEnumerator e = json.GetEnumerator();
    // Index starts at -1, so the first MoveNext lands on item 0.
    EXPECT_EQ(e.Index, -1);
    ASSERT_TRUE(e.MoveNext());
    // Item points into FItems itself, so changes through it reach the document.
    EXPECT_EQ(e.Item, &json.FItems[0]);
    json.Done();
}

// Documents made by the reader and changed afterwards: what is added lives as long as
// the document, whatever happens to the texts it came from. ASan checks the rest.
PJson ParseText(std::string text, TJson& json) {
    // text is a by-value copy that dies when this returns. Each test that reads the document
    // afterwards therefore relies on the parsed tree holding none of its bytes.
    TStreamMem stream;
    stream.Init(text.data(), int64_t(text.size()), false);
    // The third argument false selects relaxed mode, which the callers need for unquoted names and
    // bare words.
    EXPECT_TRUE(ParseJson(&stream, json, false));
    stream.Done();
    return &json;
}

TEST(DJsonDocument, AddedAfterParsingLivesWithTheDocument) {
    TJson json;
    json.Init();
    // Relaxed syntax: the names are unquoted.
    ParseText("{obj: {a: 1}, arr: [1], s: \"a text longer than seven\"}", json);
    PJson obj = json.Get("obj", EmptyJson());
    PJsonArray arr = json.Get("arr", EmptyJsonArray());
    for (int i = 0; i < 20; ++i) {
        std::string name = "a long name number " + std::to_string(i);
        obj->Add(name, "value " + std::string(i, '*')); // both texts die right after
    }
    // Elements 2 to 100 after the parsed 1, so the array reaches 100 elements and index 99 holds
    // 100.
    for (int i = 2; i <= 100; ++i) {
        TJsonValue v = IntValue(i);
        arr->Add(&v);
    }
    {
        TJsonValue text;
        text._Type = JSON_STRING;
        text.S = "a heap text that the document copies";
        obj->Add("copied", &text);
    }
    PJson own = TJson::Create(); // a document of its own, freed by json.Done
    own->Add("inner", "an inner text, also long");
    json.Add("own", own);

    // 22 is the parsed "a" plus the 20 added names plus "copied".
    EXPECT_EQ(obj->Length(), 22);
    EXPECT_EQ(obj->Get("a", 0), 1);
    EXPECT_EQ(obj->Get("a long name number 19", ""), "value " + std::string(19, '*'));
    EXPECT_EQ(obj->Get("copied", ""), "a heap text that the document copies");
    ASSERT_EQ(arr->Length(), 100);
    EXPECT_EQ(arr->Get(99, 0), 100);
    EXPECT_EQ(json.Get("s", ""), "a text longer than seven");
    std::string line = JsonToString(&json);
    // The writer separates name and value by " : ", and the long names and texts come out intact
    // after their sources were freed.
    EXPECT_NE(line.find("\"a long name number 7\" : \"value *******\""), std::string::npos);
    EXPECT_NE(line.find("\"own\" : { \"inner\" : \"an inner text, also long\" }"),
              std::string::npos);
    json.Done();
}

TEST(DJsonDocument, TextsSetInPlaceAreFreedWithTheDocument) {
    TJson json;
    json.Init();
    ParseText("{first: \"x\", second: {deep: [\"y\"]}}", json);
    PJsonItem item;
    ASSERT_TRUE(json.Find("first", item));
    // Assigning to a parsed item's Name and S replaces the texts in place; the new ones must go
    // with the document.
    item->Name = "renamed to something long";
    item->Value.S = "replaced by a text of some length";
    PJsonArray deep = json.Get("second", EmptyJson())->Get("deep", EmptyJsonArray());
    // Array elements are values themselves, so S is set directly on FItems[0].
    deep->FItems[0].S = "replaced deep inside as well";
    EXPECT_EQ(json.Get("renamed to something long", ""), "replaced by a text of some length");
    EXPECT_EQ(std::string(deep->FItems[0].S), "replaced deep inside as well");
    json.Done(); // LeakSanitizer reports any of the three left behind
}

TEST(DJsonValue, CopiesKeepTheirTexts) {
    TJsonValue copy;
    {
        TJsonValue original = TextValue("a text on the heap, not short");
        // Copy assignment gives the copy its own text: changing or destroying the original leaves
        // it alone.
        copy = original;
        original.S = "changed afterwards";
    }
    EXPECT_EQ(copy.S, "a text on the heap, not short");
    TJsonValue moved(std::move(copy));
    EXPECT_EQ(moved.S, "a text on the heap, not short");

    // S set before the type, as records are often filled.
    TJsonValue later;
    later.S = "set before its type was";
    later._Type = JSON_STRING;
    EXPECT_EQ(later.S, "set before its type was");
    TJsonValue number = IntValue(5);
    // Reading S of a number gives an empty text.
    EXPECT_EQ(number.S, ""); // a number has no text

    // Release returns a value to JSON_NULL with an empty text.
    later.Release();
    EXPECT_EQ(later._Type, JSON_NULL);
    EXPECT_EQ(later.S, "");
}

TEST(DJsonValue, BareWordsKeepTheirWord) {
    TJson json;
    json.Init();
    ParseText("{a: null, b: true, c: false, d: word}", json);
    const std::pair<const char*, TJsonType> expected[] = {{"null", JSON_NULL},
                                                          {"true", JSON_BOOLEAN},
                                                          {"false", JSON_BOOLEAN},
                                                          {"word", JSON_STRING}};
    ASSERT_EQ(json.Length(), 4);
    for (int i = 0; i < 4; ++i) {
        // Each bare word keeps its spelling in S, while the type comes from the word: null, true
        // and false get their own types, and anything else is a string.
        EXPECT_EQ(json.FItems[size_t(i)].Value.S, expected[i].first);
        EXPECT_EQ(json.FItems[size_t(i)].Value._Type, expected[i].second);
    }
    json.Done();
}

TEST(DJsonDocument, FreeingANestedContainerOnlyEmptiesIt) {
    TJson json;
    json.Init();
    ParseText("{a: {b: [1, {c: 2}]}, n: 3}", json);
    PJson a = json.Get("a", EmptyJson());
    TObject::Free(a); // it lives in the document's storage: emptied, not freed
    // The emptied object keeps its place in the document, and its sibling "n" is untouched.
    EXPECT_EQ(json.Get("a", EmptyJson()), a);
    EXPECT_EQ(a->Length(), 0);
    EXPECT_EQ(json.Get("n", 0), 3);
    a->Add("again", "usable after being emptied");
    EXPECT_EQ(a->Get("again", ""), "usable after being emptied");

    PJsonItem item = json.Add("own", JSON_OBJECT);
    item->Value.O = TJson::Create();
    item->Value.O->Add("x", "y");
    // Unlike a container in the document's storage, an object of its own is freed by Release,
    // which also resets the tag.
    item->Value.Release(); // a document of its own is freed
    EXPECT_EQ(item->Value._Type, JSON_NULL);
    // These items are typed as containers but never given one, and Done runs over them as well.
    json.Add("never filled", JSON_OBJECT);
    json.Add("nor this", JSON_ARRAY);
    json.Done();
}

// A parsed document is released by freeing its storage, without visiting its values;
// whatever a value comes to own outside the storage after parsing is still freed with
// it. Every way of reaching a value inside the document for change, times every kind
// of value that lives outside; LeakSanitizer reports whatever is left behind.
TEST(DJsonDocument, ValuesOutsideTheStorageAreFreedWithTheDocument) {
    const char* text = "{list: [1, 2, [3]], obj: {k: 1, deep: {x: 2}}, empty: [], none: {}}";
    using TReach = std::function<PJsonValue(TJson&)>;
    // Each entry reaches a value inside a freshly parsed document by a different route and returns
    // its address, or null if the route found nothing.
    const std::pair<const char*, TReach> reaches[] = {
        {"found item",
         [](TJson& json) {
             PJsonItem item = nullptr;
             EXPECT_TRUE(json.Get("obj", EmptyJson())->Find("k", item));
             return &item->Value;
         }},
        {"object iterator",
         [](TJson& json) {
             // Returns the first item of "deep", which is x.
             for (PJsonItem item : *json.Get("obj", EmptyJson())->Get("deep", EmptyJson()))
                 return &item->Value;
             return PJsonValue(nullptr);
         }},
        {"object enumerator",
         [](TJson& json) {
             TJsonEnumerator e = json.Get("obj", EmptyJson())->GetEnumerator();
             EXPECT_TRUE(e.MoveNext() && e.MoveNext()); // "deep", an object
             return &e.Item->Value;
         }},
        {"array entries",
         [](TJson& json) { return &json.Get("list", EmptyJsonArray())->FItems[2]; }},
        {"array added to",
         [](TJson& json) {
             TJsonValue null;
             // An array's Add returns the address of the stored element, not of null.
             return json.Get("empty", EmptyJsonArray())->Add(&null);
         }},
        {"object added to",
         [](TJson& json) { return &json.Get("none", EmptyJson())->Add("n", JSON_NULL)->Value; }},
    };
    using TPut = std::function<void(TJsonValue&)>;
    // Each entry fills a value with something living outside the storage, paired with the text the
    // writer must show for it.
    const std::pair<TPut, const char*> puts[] = {
        {[](TJsonValue& v) {
             v._Type = JSON_STRING;
             v.S = "a text long enough for the heap";
         },
         "\"a text long enough for the heap\""},
        {[](TJsonValue& v) {
             v._Type = JSON_OBJECT;
             v.O = TJson::Create();
             v.O->Add("inner", "a text of an object of its own");
         },
         "{ \"inner\" : \"a text of an object of its own\" }"},
        {[](TJsonValue& v) {
             v._Type = JSON_ARRAY;
             v.A = TJsonArray::Create();
             TJsonValue element = TextValue("a text of an array of its own");
             v.A->Add(&element);
         },
         "[ \"a text of an array of its own\" ]"},
        {[](TJsonValue& v) {
             TJson source;
             source.Init();
             source.Add("copied", "a text of a copy, long enough")->Add("more", TJson::Create());
             TJsonValue value;
             value._Type = JSON_OBJECT;
             value.O = &source;
             // Deep-copies the stack document into v, so v owns nothing of source, which is done
             // right after.
             CloneJsonValue(value, v);
             value._Type = JSON_NULL; // source is not the value's to free
             source.Done();
         },
         "{ \"copied\" : \"a text of a copy, long enough\", \"more\" : {  } }"},
    };
    // 6 routes times 4 fillings: 24 documents, each parsed afresh so no case sees another's
    // changes.
    for (const auto& [how, reach] : reaches)
        for (const auto& [put, shown] : puts) {
            TJson json;
            json.Init();
            ParseText(text, json);
            PJsonValue value = reach(json);
            ASSERT_NE(value, nullptr) << how;
            value->Release(); // whatever it held goes with the document
            put(*value);
            // The filling must be visible through the document, which proves the route reached a
            // value inside it.
            EXPECT_NE(JsonToString(&json).find(shown), std::string::npos) << how << ": " << shown;
            json.Done();
        }
}

TEST(DJsonDocument, ItemsRenamedOrReplacedAreFreedWithTheDocument) {
    TJson json;
    json.Init();
    ParseText("{obj: {a: 1, b: {c: [2]}}, other: {name: \"a name's value\"}}", json);
    TJson source;
    source.Init();
    // Add returns source, so "x" is added to source itself beside the item, not to the new object;
    // the clone below therefore shows an empty object.
    source.Add("a source item with a long name", TJson::Create())->Add("x", "y");
    for (PJsonItem item : *json.Get("obj", EmptyJson())) {
        // "a" is renamed in place; "b", the only other item, is overwritten by a deep copy of
        // source's item.
        if (item->Name == "a")
            item->Name = "renamed to a name of some length";
        else
            item->CloneFrom(source.FItems[0]);
    }
    EXPECT_EQ(JsonToString(json.Get("obj", EmptyJson())),
              "{ \"renamed to a name of some length\" : 1, "
              "\"a source item with a long name\" : {  } }");
    source.Done();
    json.Done();
}

TEST(DJsonDocument, FreeingAChangedNestedContainerFreesOnce) {
    // Emptied on its own first, then released with the document: nothing is freed twice.
    TJson json;
    json.Init();
    ParseText("{obj: {deep: {x: 1, y: [1, 2]}}, n: 3}", json);
    PJson obj = json.Get("obj", EmptyJson());
    PJson deep = obj->Get("deep", EmptyJson());
    PJsonItem item = nullptr;
    ASSERT_TRUE(deep->Find("x", item));
    // x turns from a parsed integer into an object of its own by setting tag and pointer.
    item->Value._Type = JSON_OBJECT;
    item->Value.O = TJson::Create();
    item->Value.O->Add("k", "a text inside an object of its own");
    PJsonArray y = deep->Get("y", EmptyJsonArray());
    y->FItems[0]._Type = JSON_STRING;
    y->FItems[0].S = "a text set in place, long enough";
    // Freeing the nested object empties it and the containers under it, deep and y with the texts
    // set in them.
    TObject::Free(obj);
    EXPECT_EQ(obj->Length(), 0);
    EXPECT_EQ(deep->Length(), 0); // nested containers are emptied with it
    EXPECT_EQ(y->Length(), 0);
    EXPECT_EQ(json.Get("n", 0), 3);
    // Done then passes over containers already emptied and must not free them again.
    json.Done();
}

TEST(DJsonDocument, EmptyContainersGrow) {
    TJson json;
    json.Init();
    // Every container here parses empty, including the two nested in c.
    ParseText("{a: [], b: {}, c: [[], {}]}", json);
    PJsonArray a = json.Get("a", EmptyJsonArray());
    PJson b = json.Get("b", EmptyJson());
    for (int i = 0; i < 10; ++i) {
        TJsonValue v = IntValue(i);
        a->Add(&v);
        b->Add("n" + std::to_string(i), &v);
    }
    // The array writer's form: elements separated by ", " inside "[ " and " ]".
    EXPECT_EQ(JsonArrayToString(a), "[ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 ]");
    EXPECT_EQ(b->Get("n9", -1), 9);
    EXPECT_EQ(JsonArrayToString(json.Get("c", EmptyJsonArray())), "[ [  ], {  } ]");
    json.Done();
}

TEST(DJsonDocument, ManyDocumentsAtOnce) {
    // Containers find their document's storage by a number; numbers of released
    // documents are given out again.
    std::vector<PJson> documents;
    std::mt19937 random(7);
    for (int round = 0; round < 2; ++round) {
        // The first round parses 2500 documents. The second tops the 1250 survivors up to 2500
        // again, so numbers freed in round 0 are handed out again.
        while (documents.size() < 2500) {
            PJson json = TJson::Create();
            ParseText("{sub: {}}", *json);
            documents.push_back(json);
        }
        const std::string name = "round " + std::to_string(round);
        for (size_t i = 0; i < documents.size(); ++i)
            documents[i]->Get("sub", EmptyJson())->Add(name, std::to_string(i) + " of them");
        for (size_t i = 0; i < documents.size(); ++i)
            ASSERT_EQ(documents[i]->Get("sub", EmptyJson())->Get(name, ""),
                      std::to_string(i) + " of them");
        std::shuffle(documents.begin(), documents.end(), random);
        // After the shuffle the first half is a random half, freed in scattered order.
        for (size_t i = 0; i < documents.size() / 2; ++i)
            TObject::Free(documents[i]);
        documents.erase(documents.begin(), documents.begin() + long(documents.size() / 2));
    }
    for (PJson json : documents)
        TObject::Free(json);
}

TEST(DJsonDocument, ParsingAgainReleasesTheOldTree) {
    TJson json;
    json.Init();
    ParseText("{old: {list: [1, 2, 3], text: \"an old text, long enough\"}}", json);
    json.Get("old", EmptyJson())->Add("more", TJson::Create());
    // Reading into the same json again, without Done, must release the old tree, including the
    // object added to it.
    ParseText("{fresh: 1}", json); // no Done in between
    EXPECT_EQ(json.Length(), 1);
    EXPECT_EQ(json.Get("fresh", 0), 1);
    // The old name is gone, so Get falls back to the shared empty object.
    EXPECT_EQ(json.Get("old", EmptyJson()), EmptyJson());
    // No Done at all: the destructor releases the document.
}

TEST(DJsonDocument, NamesAroundTheInlineLimit) {
    // Names of 0, 1, 7 and 8 bytes and a long one, on both sides of the limit in the test's name.
    const char* names[] = {"", "a", "seven77", "eight888", "a name much longer than that"};
    TJson json;
    json.Init();
    for (int i = 0; i < 5; ++i) {
        TJsonValue v = IntValue(i);
        json.Add(names[i], &v);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(json.Get(names[i], -1), i) << '"' << names[i] << '"';
    // Each miss differs from a stored name by one byte, or by the case of its last letter.
    for (const char* missing : {"seven7", "eight88", "eight8888", "a name much longer than thaT"})
        EXPECT_EQ(json.Get(missing, -1), -1) << missing;
    std::string line = JsonToString(&json);
    TJson back;
    back.Init();
    ParseText(line, back);
    // Writing, reading and writing again must give the same line.
    EXPECT_EQ(JsonToString(&back), line);
    back.Done();
    json.Done();
}

TEST(DJsonStorage, ContainersAndTextsMadeForADocument) {
    // How a copy is built into a document: containers and texts from its storage.
    TJson json;
    json.Init();
    // The storage makes containers and texts that belong to the document, like the ones the reader
    // makes.
    TJsonStorage* storage = json.Storage();
    PJson child = storage->NewObject();
    child->Add("k", "a text of more than seven bytes");
    // Made with room for 2; the five Adds below must grow it.
    PJsonArray list = storage->NewArray(2);
    for (int i = 0; i < 5; ++i) { // past the capacity it was made with
        TJsonValue v = IntValue(i);
        list->Add(&v);
    }
    TJsonValue value;
    value._Type = JSON_OBJECT;
    value.O = child;
    json.Add("child", &value);
    PJsonItem item = json.Add("list", JSON_ARRAY);
    item->Value.A = list;
    // A text made by the storage can be used as an item's name directly.
    TJsonText shared = storage->Text("a long name from the storage");
    json.Add(shared, JSON_NULL);
    EXPECT_EQ(JsonToString(&json),
              "{ \"child\" : { \"k\" : \"a text of more than seven bytes\" }, "
              "\"list\" : [ 0, 1, 2, 3, 4 ], \"a long name from the storage\" : null }");
    json.Done(); // the storage's own containers go with it: no double free
}

} // namespace
