#include "djson.h"

namespace {

void FreeValue(TJsonValue& value) {
    if (value._Type == JSON_OBJECT)
        TObject::Free(value.O);
    else if (value._Type == JSON_ARRAY)
        TObject::Free(value.A);
}

} // namespace

std::string TJsonItem::Get(const std::string& defaultValue) const {
    return Value._Type == JSON_STRING ? Value.S : defaultValue;
}

PJson TJsonItem::Get(PJson defaultValue) const {
    return Value._Type == JSON_OBJECT ? Value.O : defaultValue;
}

bool TJsonEnumerator::MoveNext() {
    ++Index;
    if (Index < Json->Length()) {
        Item = &Json->FItems[size_t(Index)];
        return true;
    }
    return false;
}

bool TJsonArrayEnumerator::MoveNext() {
    ++Index;
    if (Index < JsonArray->Length()) {
        Item.Name = "<noname>";
        Item.Value = JsonArray->FItems[size_t(Index)];
        return true;
    }
    return false;
}

void TJson::Init() {
    FItems.clear();
}

void TJson::Done() {
    for (TJsonItem& item : FItems)
        FreeValue(item.Value);
    FItems.clear();
}

int32_t TJson::Length() const {
    return int32_t(FItems.size());
}

PJsonItem TJson::Add(const std::string& name, TJsonType type) {
    TJsonItem& item = FItems.emplace_back();
    item.Name = name;
    item.Value._Type = type;
    return &item;
}

PJsonItem TJson::Add(const std::string& name, PJsonValue value) {
    TJsonItem& item = FItems.emplace_back();
    item.Name = name;
    item.Value = *value;
    return &item;
}

PJson TJson::Add(const std::string& name, const std::string& text) {
    PJsonItem item = Add(name, JSON_STRING);
    item->Value.S = text;
    return this;
}

PJson TJson::Add(const std::string& name, PJson obj) {
    PJsonItem item = Add(name, JSON_OBJECT);
    item->Value.O = obj;
    return this;
}

bool TJson::Find(const std::string& name, PJsonItem& item) {
    for (TJsonItem& candidate : FItems)
        if (candidate.Name == name) {
            item = &candidate;
            return true;
        }
    return false;
}

bool TJson::Find(const std::string& name, int32_t& value) {
    PJsonItem item;
    if (!Find(name, item) || item->Value._Type != JSON_INT)
        return false;
    value = item->Value.I;
    return true;
}

bool TJson::Find(const std::string& name, std::string& value) {
    value.clear();
    PJsonItem item;
    if (!Find(name, item) || item->Value._Type != JSON_STRING)
        return false;
    value = item->Value.S;
    return true;
}

bool TJson::Find(const std::string& name, PJson& value) {
    PJsonItem item;
    if (!Find(name, item) || item->Value._Type != JSON_OBJECT)
        return false;
    value = item->Value.O;
    return true;
}

bool TJson::Find(const std::string& name, PJsonArray& value) {
    PJsonItem item;
    if (!Find(name, item) || item->Value._Type != JSON_ARRAY)
        return false;
    value = item->Value.A;
    return true;
}

int32_t TJson::Get(const std::string& name, int32_t defaultValue) {
    int32_t value;
    return Find(name, value) ? value : defaultValue;
}

std::string TJson::Get(const std::string& name, const std::string& defaultValue) {
    std::string value;
    return Find(name, value) ? value : defaultValue;
}

PJson TJson::Get(const std::string& name, PJson defaultValue) {
    PJson value;
    return Find(name, value) ? value : defaultValue;
}

PJsonArray TJson::Get(const std::string& name, PJsonArray defaultValue) {
    PJsonArray value;
    return Find(name, value) ? value : defaultValue;
}

TJsonEnumerator TJson::GetEnumerator() {
    TJsonEnumerator e;
    e.Json = this;
    return e;
}

PJson TJson::Create() {
    auto* json = new TJson;
    json->Init();
    return json;
}

void TJsonArray::Init() {
    FItems.clear();
}

void TJsonArray::Done() {
    for (TJsonValue& value : FItems)
        FreeValue(value);
    FItems.clear();
}

int32_t TJsonArray::Length() const {
    return int32_t(FItems.size());
}

PJsonValue TJsonArray::Add(PJsonValue value) {
    return &FItems.emplace_back(*value);
}

int32_t TJsonArray::Get(int32_t index, int32_t defaultValue) {
    if (index < 0 || index >= Length())
        return defaultValue;
    const TJsonValue& value = FItems[size_t(index)];
    return value._Type == JSON_INT ? value.I : defaultValue;
}

TJsonArrayEnumerator TJsonArray::GetEnumerator() {
    TJsonArrayEnumerator e;
    e.JsonArray = this;
    return e;
}

TJsonArray::iterator::iterator(TJsonArray* array, int32_t index) : Array(array), Index(index) {
    Item.Name = "<noname>";
    if (Index < Array->Length())
        Item.Value = Array->FItems[size_t(Index)];
}

TJsonArray::iterator& TJsonArray::iterator::operator++() {
    ++Index;
    if (Index < Array->Length())
        Item.Value = Array->FItems[size_t(Index)];
    return *this;
}

PJsonArray TJsonArray::Create() {
    auto* array = new TJsonArray;
    array->Init();
    return array;
}

PJson EmptyJson() {
    static TJson empty;
    return &empty;
}

PJsonArray EmptyJsonArray() {
    static TJsonArray empty;
    return &empty;
}
