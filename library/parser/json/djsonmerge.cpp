#include "djsonmerge.h"

#include <cstdio>
#include <memory>

namespace {

void Out(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

template <class TContainer> void CloneEntries(TContainer& target, const TContainer& source);

// target is a fresh entry of a container whose document keeps its memory in
// storage: the copy's texts and nested containers go there too, so the copy lives
// exactly as long as that document and shares nothing with the source.
void CloneValue(TJsonValue& target, const TJsonValue& source, TJsonStorage* storage) {
    target._Type = source._Type;
    target.FFlags = source.FFlags;
    if (source.HoldsText()) {
        std::string_view text = TJsonText::ViewOf(source.FText);
        target.FText = storage->TextBits(text.data(), text.size());
        return;
    }
    switch (source._Type) {
    case JSON_OBJECT:
        target.O = nullptr;
        if (source.O) {
            target.O = storage->NewObject(uint32_t(source.O->Length()));
            CloneEntries(*target.O, *source.O);
        }
        break;
    case JSON_ARRAY:
        target.A = nullptr;
        if (source.A) {
            target.A = storage->NewArray(uint32_t(source.A->Length()));
            CloneEntries(*target.A, *source.A);
        }
        break;
    default:
        target.FText = source.FText; // the scalar's bits, whichever member holds them
        break;
    }
}

void CloneEntry(TJson& target, const TJsonItem& item) {
    // The name is read before the append: appending may move target's entries.
    std::string_view name = item.Name.View();
    PJsonItem copy = target.Append();
    TJsonStorage* storage = target.Storage();
    copy->Name.FBits = storage->TextBits(name.data(), name.size());
    CloneValue(copy->Value, item.Value, storage);
}

void CloneEntry(TJsonArray& target, const TJsonValue& value) {
    PJsonValue copy = target.Append();
    CloneValue(*copy, value, target.Storage());
}

// Appends copies of all of source's entries. The count is taken first and entries
// are read by index, so a container copied into itself (or into one of its own
// nested containers) gets each entry once, and a list that grows stays readable.
template <class TContainer> void CloneEntries(TContainer& target, const TContainer& source) {
    const int32_t n = source.Length();
    for (int32_t i = 0; i < n; ++i)
        CloneEntry(target, source.FItems[size_t(i)]);
}

// A value outside any document: its text is a heap copy it owns, its nested object
// or array a document of its own, freed by the container the value is put in.
TJsonValue DetachedCopy(const TJsonValue& source) {
    TJsonValue copy;
    copy._Type = source._Type;
    copy.FFlags = source.FFlags;
    if (source.HoldsText()) {
        copy.FText = TJsonText::HeapBits(TJsonText::ViewOf(source.FText));
        return copy;
    }
    switch (source._Type) {
    case JSON_OBJECT:
        copy.O = source.O ? source.O->Clone() : nullptr;
        break;
    case JSON_ARRAY:
        copy.A = source.A ? source.A->Clone() : nullptr;
        break;
    default:
        copy.FText = source.FText;
        break;
    }
    return copy;
}

} // namespace

void CloneJsonValue(const TJsonValue& source, TJsonValue& destination) {
    // Copied before the destination changes: the source may be inside it.
    TJsonValue copy = DetachedCopy(source);
    destination = std::move(copy);
}

void MergeJsonValue(const TJsonValue& source, TJsonValue& destination) {
    if (source._Type == JSON_OBJECT && destination._Type == JSON_OBJECT && source.O &&
        destination.O)
        destination.O->Merge(source.O);
    else if (source._Type == JSON_ARRAY && destination._Type == JSON_ARRAY && source.A &&
             destination.A)
        destination.A->Merge(source.A);
}

void TJsonItem::CloneFrom(const TJsonItem& item) {
    if (&item == this)
        return;
    TJsonValue copy = DetachedCopy(item.Value);
    // A heap copy of the name: the item's may live in another document's storage.
    TJsonText name(item.Name.View());
    Value.Release();
    Value = std::move(copy);
    Name = std::move(name);
}

PJson TJson::Clone() {
    PJson copy = Create();
    if (FItems.FLength) {
        copy->FItems.FData = static_cast<TJsonItem*>(
            copy->Storage()->Allocate(size_t(FItems.FLength) * sizeof(TJsonItem)));
        copy->FItems.FCapacity = FItems.FLength;
    }
    CloneEntries(*copy, *this);
    return copy;
}

void TJson::Merge(PJson other) {
    if (other == this) {
        // Into itself: merge a snapshot, not an object that changes while it is read.
        std::unique_ptr<TJson, void (*)(TJson*)> copy(Clone(),
                                                      [](TJson* json) { TObject::Free(json); });
        Merge(copy.get());
        return;
    }
    const int32_t n = other->Length();
    for (int32_t i = 0; i < n; ++i) {
        const TJsonItem& theirs = other->FItems[size_t(i)];
        PJsonItem own = nullptr;
        if (Find(theirs.Name.View(), own))
            MergeJsonValue(theirs.Value, own->Value);
        else
            CloneEntry(*this, theirs);
    }
}

int32_t TJson::High() const {
    return Length() - 1;
}

PJsonItem TJson::Add(const TJsonItem& item) {
    // The value's text is copied into this document; its nested object or array
    // is taken over as it is.
    return Add(item.Name.View(), const_cast<PJsonValue>(&item.Value));
}

PJsonArray TJsonArray::Clone() {
    PJsonArray copy = Create();
    if (FItems.FLength) {
        copy->FItems.FData = static_cast<TJsonValue*>(
            copy->Storage()->Allocate(size_t(FItems.FLength) * sizeof(TJsonValue)));
        copy->FItems.FCapacity = FItems.FLength;
    }
    CloneEntries(*copy, *this);
    return copy;
}

void TJsonArray::Merge(PJsonArray other) {
    CloneEntries(*this, *other);
}

int32_t TJsonArray::High() const {
    return Length() - 1;
}

std::string TJsonArray::Get(int32_t index, const std::string& defaultValue) {
    if (index < 0 || index > High() || FItems[size_t(index)]._Type != JSON_STRING)
        return defaultValue;
    return std::string(FItems[size_t(index)].S.View());
}

bool TJsonArray::Find(int32_t index, std::string& text) {
    text.clear();
    if (index < 0 || index > High() || FItems[size_t(index)]._Type != JSON_STRING)
        return false;
    text = FItems[size_t(index)].S.View();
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
