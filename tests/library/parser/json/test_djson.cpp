#include <gtest/gtest.h>

#include "djson.h"

namespace {

TJsonValue IntValue(int32_t i) {
    TJsonValue v;
    v._Type = JSON_INT;
    v.I = i;
    return v;
}

TJsonValue TextValue(const std::string& s) {
    TJsonValue v;
    v._Type = JSON_STRING;
    v.S = s;
    return v;
}

TEST(DJson, TypedGetReturnsDefaultForMissingOrOtherType) {
    TJson json;
    json.Init();
    TJsonValue speed = TextValue("300");
    json.Add("speed", &speed);
    TJsonValue lives = IntValue(3);
    json.Add("lives", &lives);
    PJson sub = TJson::Create();
    sub->Add("name", "inner");
    json.Add("sub", sub)->Add("title", "Maze");

    EXPECT_EQ(json.Get("speed", 256), 256); // digits in a string are still a string
    EXPECT_EQ(json.Get("lives", 0), 3);
    EXPECT_EQ(json.Get("lives", "none"), "none");
    EXPECT_EQ(json.Get("title", "x"), "Maze");
    EXPECT_EQ(json.Get("Title", "x"), "x"); // case-sensitive
    EXPECT_EQ(json.Get("sub", EmptyJson()), sub);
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
    EXPECT_EQ(item->Get("d"), "text");
    EXPECT_EQ(item->Get(EmptyJson()), EmptyJson());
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
        TJsonItem* item = v.O->Add("inner", JSON_ARRAY);
        item->Value.A = inner;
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
    for ([[maybe_unused]] PJsonItem item : array)
        FAIL() << "an empty array yields nothing";
    TJsonValue i = IntValue(42);
    TJsonValue s = TextValue("two");
    PJsonValue added = array.Add(&i);
    EXPECT_EQ(added->I, 42);
    array.Add(&s);
    EXPECT_EQ(array.Get(0, -1), 42);
    EXPECT_EQ(array.Get(1, -1), -1);
    EXPECT_EQ(array.Get(2, -1), -1); // outside the array: the default
    EXPECT_EQ(array.Get(-1, -1), -1);

    std::vector<std::pair<std::string, TJsonType>> seen;
    for (PJsonItem item : array)
        seen.emplace_back(item->Name, item->Value._Type);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("<noname>"), JSON_INT));
    EXPECT_EQ(seen[1], std::make_pair(std::string("<noname>"), JSON_STRING));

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
    json.Add("a", "1")->Add("b", "2")->Add("a", "3");
    std::string names, values;
    for (PJsonItem item : json) {
        names += item->Name;
        values += item->Get("");
    }
    EXPECT_EQ(names, "aba");
    EXPECT_EQ(values, "123");
    TJsonEnumerator e = json.GetEnumerator();
    EXPECT_EQ(e.Index, -1);
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.Item, &json.FItems[0]);
    json.Done();
}

} // namespace
