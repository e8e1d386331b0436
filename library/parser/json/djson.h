// The engine's JSON dialect: documents, typed lookups, the reader and the writer.
//
// Objects are ordered lists of named values (names may repeat; lookups find the
// first), arrays are lists of values, numbers are 32-bit integers. A container owns
// the objects and arrays its entries point to and frees them in Done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dobjects.h"
#include "dstream.h"

enum TJsonType : int32_t {
    JSON_NULL = 0,
    JSON_INT = 1,
    JSON_FLOAT = 2,
    JSON_STRING = 3,
    JSON_BOOLEAN = 4,
    JSON_ARRAY = 5,
    JSON_OBJECT = 6,
};

struct TJson;
struct TJsonArray;
using PJson = TJson*;
using PJsonArray = TJsonArray*;

struct TJsonValue {
    std::string S; // JSON_STRING text; in relaxed mode also the word of a bare identifier
    TJsonType _Type = JSON_NULL;
    union { // read according to _Type
        int32_t I;
        double F;
        bool B;
        PJson O;
        PJsonArray A;
    };

    TJsonValue() : F(0) {}
};
using PJsonValue = TJsonValue*;

struct TJsonItem {
    std::string Name;
    TJsonValue Value;

    // Value.S of a JSON_STRING, else the default.
    std::string Get(const std::string& defaultValue) const;
    std::string Get(const char* defaultValue) const { return Get(std::string(defaultValue)); }
    // Value.O of a JSON_OBJECT, else the default.
    PJson Get(PJson defaultValue) const;

    // The item's name and a deep copy of its value, releasing this item's value
    // first (djsonmerge.cpp).
    void CloneFrom(const TJsonItem& item);
};
using PJsonItem = TJsonItem*;

// For-each over an object's items: for (PJsonItem item : *json).
struct TJsonEnumerator {
    PJson Json = nullptr;
    int32_t Index = -1;
    PJsonItem Item = nullptr;

    bool MoveNext();
    PJsonItem GetCurrent() const { return Item; }
};

// For-each over an array's values, each seen as an item named "<noname>" holding a
// copy of the element: for (PJsonItem item : *array).
struct TJsonArrayEnumerator {
    PJsonArray JsonArray = nullptr;
    int32_t Index = -1;
    TJsonItem Item;

    bool MoveNext();
    PJsonItem GetItem() { return &Item; }
    PJsonItem GetCurrent() { return &Item; }
};

struct TJson : TObject {
    std::vector<TJsonItem> FItems;

    void Init();
    // Frees nested objects and arrays, then empties the item list.
    void Done() override;
    int32_t Length() const;

    // Appends an item of that type (other fields zero) for filling in.
    PJsonItem Add(const std::string& name, TJsonType type);
    // Appends a copy of the value; a nested object or array moves into this object.
    PJsonItem Add(const std::string& name, PJsonValue value);
    // Appends a JSON_STRING; returns this object for chaining.
    PJson Add(const std::string& name, const std::string& text);
    PJson Add(const std::string& name, const char* text) { return Add(name, std::string(text)); }
    // Appends a JSON_OBJECT that takes ownership of obj; returns this object.
    PJson Add(const std::string& name, PJson obj);

    // Exact, case-sensitive; the first match wins.
    bool Find(const std::string& name, PJsonItem& item);
    // Typed finds: true only for an item of the expected type.
    bool Find(const std::string& name, int32_t& value);
    bool Find(const std::string& name, std::string& value); // value emptied first
    bool Find(const std::string& name, PJson& value);
    bool Find(const std::string& name, PJsonArray& value);

    // The default for a missing field and for a field of another type.
    int32_t Get(const std::string& name, int32_t defaultValue);
    std::string Get(const std::string& name, const std::string& defaultValue);
    std::string Get(const std::string& name, const char* defaultValue) {
        return Get(name, std::string(defaultValue));
    }
    PJson Get(const std::string& name, PJson defaultValue);
    PJsonArray Get(const std::string& name, PJsonArray defaultValue);

    TJsonEnumerator GetEnumerator();

    struct iterator {
        TJson* Json;
        int32_t Index;
        PJsonItem operator*() const { return &Json->FItems[size_t(Index)]; }
        iterator& operator++() {
            ++Index;
            return *this;
        }
        bool operator!=(const iterator& other) const { return Index != other.Index; }
    };
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, Length()}; }

    // Heap object, already initialised.
    static PJson Create();

    // Clone and merge of the viewer build (djsonmerge.cpp). Clone: a new document,
    // the caller's, with deep copies of all items in order. Merge: each item of
    // other merges into this object's item of that name (MergeJsonValue), or a
    // deep copy is appended; other is not changed.
    PJson Clone();
    void Merge(PJson other);
    // Index of the last item, -1 when empty.
    int32_t High() const;
    // Appends the item as it is: its nested object or array now belongs here.
    PJsonItem Add(const TJsonItem& item);
};

struct TJsonArray : TObject {
    std::vector<TJsonValue> FItems;

    void Init();
    void Done() override;
    int32_t Length() const;

    // Appends a copy of the value and returns the new element.
    PJsonValue Add(PJsonValue value);
    // The element's I when it is a JSON_INT, else the default (also out of range).
    int32_t Get(int32_t index, int32_t defaultValue);

    TJsonArrayEnumerator GetEnumerator();

    struct iterator {
        TJsonArray* Array;
        int32_t Index;
        TJsonItem Item;
        iterator(TJsonArray* array, int32_t index);
        PJsonItem operator*() { return &Item; }
        iterator& operator++();
        bool operator!=(const iterator& other) const { return Index != other.Index; }
    };
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, Length()); }

    static PJsonArray Create();

    // Clone, merge and typed access of the viewer build (djsonmerge.cpp). Merge
    // appends deep copies of all of other's values. Outside 0..High the getters
    // answer the default and Find false.
    PJsonArray Clone();
    void Merge(PJsonArray other);
    int32_t High() const;
    std::string Get(int32_t index, const std::string& defaultValue);
    std::string Get(int32_t index, const char* defaultValue) {
        return Get(index, std::string(defaultValue));
    }
    bool Find(int32_t index, std::string& text); // text emptied first
    PJson Get(int32_t index, PJson defaultValue);
};

// Shared empty defaults for chained lookups; never modify them.
PJson EmptyJson();
PJsonArray EmptyJsonArray();

// Reader. Strict mode demands quoted names and rejects bare words; relaxed mode
// takes unquoted names and bare words (null, true, false, or a text). Every syntax
// error is fatal: "TJsonParser: (code) line,col: message".
struct TJsonParser {
    PStream FStream = nullptr;
    PJson FJson = nullptr;
    PJsonArray FJsonArray = nullptr;
    bool FStrict = false;
    int32_t FCol = 0;
    int32_t FLine = 0;
    std::string FError;

    bool Parse(PStream stream, TJson& json, bool strict, int32_t line = 0, int32_t col = 0);
    [[noreturn]] void RaiseError(int32_t code, const std::string& message);
};

// The target is reset to empty first (its items are dropped, not freed: pass an
// empty or finished object). False only when the stream is not ready.
bool ParseJson(PStream stream, TJson& json, bool strict);
// The same on the handle's stream; the handle's Done runs afterwards.
bool ParseJson(TData data, TJson& json, bool strict);

// Writer: one line, "{ " ... " }", items as "name" : value joined by ", ".
// Quotes and backslashes in texts are escaped so the line reads back unchanged.
std::string JsonToString(PJson json);
std::string JsonArrayToString(PJsonArray array);
std::string BooleanToString(bool b);
