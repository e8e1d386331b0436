#include "djsonmerge.h"

#include <cstdio>
#include <memory>

namespace {

void Out(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

void CloneJsonValue(const TJsonValue& source, TJsonValue& destination) {
    TJsonValue copy;
    copy.S = source.S;
    copy._Type = source._Type;
    switch (source._Type) {
    case JSON_OBJECT:
        copy.O = source.O->Clone();
        break;
    case JSON_ARRAY:
        copy.A = source.A->Clone();
        break;
    case JSON_INT:
        copy.I = source.I;
        break;
    case JSON_BOOLEAN:
        copy.B = source.B;
        break;
    default:
        copy.F = source.F;
        break;
    }
    destination = copy;
}

void MergeJsonValue(const TJsonValue& source, TJsonValue& destination) {
    if (source._Type == JSON_OBJECT && destination._Type == JSON_OBJECT)
        destination.O->Merge(source.O);
    else if (source._Type == JSON_ARRAY && destination._Type == JSON_ARRAY)
        destination.A->Merge(source.A);
}

void TJsonItem::CloneFrom(const TJsonItem& item) {
    if (Value._Type == JSON_OBJECT)
        TObject::Free(Value.O);
    else if (Value._Type == JSON_ARRAY)
        TObject::Free(Value.A);
    Value._Type = JSON_NULL;
    Name = item.Name;
    CloneJsonValue(item.Value, Value);
}

PJson TJson::Clone() {
    PJson copy = Create();
    copy->FItems.reserve(FItems.size());
    for (const TJsonItem& item : FItems) {
        TJsonItem& c = copy->FItems.emplace_back();
        c.Name = item.Name;
        CloneJsonValue(item.Value, c.Value);
    }
    return copy;
}

void TJson::Merge(PJson other) {
    if (other == this) {
        // Into itself: merge a snapshot, not a list that grows while it is read.
        std::unique_ptr<TJson, void (*)(TJson*)> copy(Clone(),
                                                      [](TJson* json) { TObject::Free(json); });
        Merge(copy.get());
        return;
    }
    for (size_t i = 0; i < other->FItems.size(); ++i) {
        PJsonItem own = nullptr;
        if (Find(other->FItems[i].Name, own)) {
            MergeJsonValue(other->FItems[i].Value, own->Value);
            continue;
        }
        TJsonItem copy;
        copy.Name = other->FItems[i].Name;
        CloneJsonValue(other->FItems[i].Value, copy.Value);
        FItems.push_back(std::move(copy));
    }
}

int32_t TJson::High() const {
    return Length() - 1;
}

PJsonItem TJson::Add(const TJsonItem& item) {
    FItems.push_back(item);
    return &FItems.back();
}

PJsonArray TJsonArray::Clone() {
    PJsonArray copy = Create();
    copy->FItems.reserve(FItems.size());
    for (const TJsonValue& value : FItems)
        CloneJsonValue(value, copy->FItems.emplace_back());
    return copy;
}

void TJsonArray::Merge(PJsonArray other) {
    // Counted first: into itself, each value is appended once.
    const size_t n = other->FItems.size();
    FItems.reserve(FItems.size() + n);
    for (size_t i = 0; i < n; ++i) {
        TJsonValue copy;
        CloneJsonValue(other->FItems[i], copy);
        FItems.push_back(std::move(copy));
    }
}

int32_t TJsonArray::High() const {
    return Length() - 1;
}

std::string TJsonArray::Get(int32_t index, const std::string& defaultValue) {
    if (index < 0 || index > High() || FItems[size_t(index)]._Type != JSON_STRING)
        return defaultValue;
    return FItems[size_t(index)].S;
}

bool TJsonArray::Find(int32_t index, std::string& text) {
    text.clear();
    if (index < 0 || index > High() || FItems[size_t(index)]._Type != JSON_STRING)
        return false;
    text = FItems[size_t(index)].S;
    return true;
}

PJson TJsonArray::Get(int32_t index, PJson defaultValue) {
    if (index < 0 || index > High() || FItems[size_t(index)]._Type != JSON_OBJECT)
        return defaultValue;
    return FItems[size_t(index)].O;
}

void DumpJson(PJson json) {
    Out(JsonToString(json));
}

void DumpJsonArray(PJsonArray array) {
    Out(JsonArrayToString(array));
}
