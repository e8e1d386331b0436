#include "djsonmerge.h"

#include <cstdio>
#include <memory>

void CloneJsonValue(const TJsonValue& source, TJsonValue& destination) {
    TJsonValue v;
    v.S = source.S;
    v._Type = source._Type;
    switch (source._Type) {
    case JSON_OBJECT:
        v.O = CloneJson(source.O);
        break;
    case JSON_ARRAY:
        v.A = CloneJsonArray(source.A);
        break;
    case JSON_INT:
        v.I = source.I;
        break;
    case JSON_BOOLEAN:
        v.B = source.B;
        break;
    default:
        v.F = source.F;
        break;
    }
    destination = v;
}

PJson CloneJson(PJson json) {
    PJson copy = TJson::Create();
    copy->FItems.reserve(json->FItems.size());
    for (const TJsonItem& item : json->FItems) {
        TJsonItem& c = copy->FItems.emplace_back();
        c.Name = item.Name;
        CloneJsonValue(item.Value, c.Value);
    }
    return copy;
}

PJsonArray CloneJsonArray(PJsonArray array) {
    PJsonArray copy = TJsonArray::Create();
    copy->FItems.reserve(array->FItems.size());
    for (const TJsonValue& value : array->FItems)
        CloneJsonValue(value, copy->FItems.emplace_back());
    return copy;
}

int32_t JsonHigh(PJson json) {
    return json->Length() - 1;
}

int32_t JsonArrayHigh(PJsonArray array) {
    return array->Length() - 1;
}

void MergeJson(PJson json, PJson other) {
    if (json == other) {
        // Merging a document into itself: merge a snapshot, not a list that grows.
        std::unique_ptr<TJson, void (*)(TJson*)> copy(CloneJson(other),
                                                      [](TJson* j) { TObject::Free(j); });
        MergeJson(json, copy.get());
        return;
    }
    for (size_t i = 0; i < other->FItems.size(); ++i) {
        const TJsonItem& item = other->FItems[i];
        PJsonItem own = nullptr;
        if (json->Find(item.Name, own)) {
            MergeJsonValue(item.Value, own->Value);
        } else {
            TJsonItem copy;
            copy.Name = item.Name;
            CloneJsonValue(item.Value, copy.Value);
            json->FItems.push_back(std::move(copy));
        }
    }
}

void MergeJsonArray(PJsonArray array, PJsonArray other) {
    const size_t n = other->FItems.size(); // a self-merge appends each value once
    array->FItems.reserve(array->FItems.size() + n);
    for (size_t i = 0; i < n; ++i) {
        TJsonValue copy;
        CloneJsonValue(other->FItems[i], copy);
        array->FItems.push_back(std::move(copy));
    }
}

void MergeJsonValue(const TJsonValue& source, TJsonValue& destination) {
    if (source._Type == JSON_OBJECT && destination._Type == JSON_OBJECT)
        MergeJson(destination.O, source.O);
    else if (source._Type == JSON_ARRAY && destination._Type == JSON_ARRAY)
        MergeJsonArray(destination.A, source.A);
}

std::string JsonArrayGet(PJsonArray array, int32_t index, const std::string& defaultValue) {
    if (index < 0 || index >= array->Length() || array->FItems[size_t(index)]._Type != JSON_STRING)
        return defaultValue;
    return array->FItems[size_t(index)].S;
}

bool JsonArrayFind(PJsonArray array, int32_t index, std::string& text) {
    text.clear();
    if (index < 0 || index >= array->Length() || array->FItems[size_t(index)]._Type != JSON_STRING)
        return false;
    text = array->FItems[size_t(index)].S;
    return true;
}

PJson JsonArrayGet(PJsonArray array, int32_t index, PJson defaultValue) {
    if (index < 0 || index >= array->Length() || array->FItems[size_t(index)]._Type != JSON_OBJECT)
        return defaultValue;
    return array->FItems[size_t(index)].O;
}

namespace {

void Out(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

void DumpJson(PJson json) {
    Out(JsonToString(json));
}

void DumpJsonArray(PJsonArray array) {
    Out(JsonArrayToString(array));
}
