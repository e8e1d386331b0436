#include "djsonmerge.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace {

void Out(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void CloneValue(TJsonValue& target, const TJsonValue& source, TJsonStorage* storage);

void CloneEntry(TJsonItem& target, const TJsonItem& source, TJsonStorage* storage) {
    std::string_view name = source.Name.View();
    target.Name.FBits = storage->TextBits(name.data(), name.size());
    CloneValue(target.Value, source.Value, storage);
}

void CloneEntry(TJsonValue& target, const TJsonValue& source, TJsonStorage* storage) {
    CloneValue(target, source, storage);
}

// A new container of the storage holding copies of source's entries.
template <class TContainer>
TContainer* CloneContainer(const TContainer& source, TJsonStorage* storage) {
    const uint32_t n = source.FItems.FLength;
    auto* copy = storage->NewFilled<TContainer>(n);
    auto* entries = copy->FItems.Raw();
    for (uint32_t i = 0; i < n; ++i)
        CloneEntry(entries[i], std::as_const(source.FItems)[i], storage);
    return copy;
}

// target is an empty entry of a container whose document keeps its memory in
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
        target.O = source.O ? CloneContainer(*source.O, storage) : nullptr;
        break;
    case JSON_ARRAY:
        target.A = source.A ? CloneContainer(*source.A, storage) : nullptr;
        break;
    default:
        target.FText = source.FText; // the scalar's bits, whichever member holds them
        break;
    }
}

// Appends a copy of the entry. What is copied lives in the storage, so the target
// is not marked as handed out. The copy is made before the append, which may move
// the entries (the source may be one of them).
template <class TContainer>
void AppendCopy(TContainer& target, const typename TContainer::TEntryType& source,
                TJsonStorage* storage) {
    typename TContainer::TEntryType copy{};
    CloneEntry(copy, source, storage);
    auto* entry = target.AppendUntouched(storage);
    std::memcpy(static_cast<void*>(entry), static_cast<const void*>(&copy), sizeof copy);
    std::memset(static_cast<void*>(&copy), 0, sizeof copy); // the storage's now
}

// Appends copies of all of source's entries. The count is taken first and entries
// are read by index, so a container copied into itself (or into one of its own
// nested containers) gets each entry once, and a list that grows stays readable.
template <class TContainer> void AppendCopies(TContainer& target, const TContainer& source) {
    TJsonStorage* storage = target.Storage();
    const uint32_t n = source.FItems.FLength;
    for (uint32_t i = 0; i < n; ++i)
        AppendCopy(target, std::as_const(source.FItems)[i], storage);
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

namespace {

// A document of its own holding copies of all of source's entries.
template <class TContainer> TContainer* CloneDocument(const TContainer& source) {
    using TEntry = typename TContainer::TEntryType;
    auto* copy = new TContainer;
    const uint32_t n = source.FItems.FLength;
    if (n) {
        TJsonStorage* storage = copy->Storage();
        auto* entries = static_cast<TEntry*>(storage->Allocate(size_t(n) * sizeof(TEntry)));
        std::memset(static_cast<void*>(entries), 0, size_t(n) * sizeof(TEntry));
        for (uint32_t i = 0; i < n; ++i)
            CloneEntry(entries[i], std::as_const(source.FItems)[i], storage);
        copy->FItems.SetOut(entries, n, n);
    }
    return copy;
}

} // namespace

PJson TJson::Clone() {
    return CloneDocument(*this);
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
        const TJsonItem& theirs = std::as_const(other->FItems)[size_t(i)];
        // The merge keeps everything in the storage, so the item is not handed out.
        if (const TJsonItem* own = FindItem(theirs.Name.View()))
            MergeJsonValue(theirs.Value, const_cast<TJsonItem*>(own)->Value);
        else
            AppendCopy(*this, theirs, Storage());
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
    return CloneDocument(*this);
}

void TJsonArray::Merge(PJsonArray other) {
    AppendCopies(*this, *other);
}

int32_t TJsonArray::High() const {
    return Length() - 1;
}

std::string TJsonArray::Get(int32_t index, const std::string& defaultValue) {
    const TJsonList<TJsonValue>& items = FItems;
    if (index < 0 || index > High() || items[size_t(index)]._Type != JSON_STRING)
        return defaultValue;
    return std::string(items[size_t(index)].S.View());
}

bool TJsonArray::Find(int32_t index, std::string& text) {
    text.clear();
    const TJsonList<TJsonValue>& items = FItems;
    if (index < 0 || index > High() || items[size_t(index)]._Type != JSON_STRING)
        return false;
    text = items[size_t(index)].S.View();
    return true;
}

PJson TJsonArray::Get(int32_t index, PJson defaultValue) {
    const TJsonList<TJsonValue>& items = FItems;
    if (index < 0 || index > High() || items[size_t(index)]._Type != JSON_OBJECT)
        return defaultValue;
    return items[size_t(index)].O;
}

void DumpJson(PJson json) {
    Out(JsonToString(json));
}

void DumpJsonArray(PJsonArray array) {
    Out(JsonArrayToString(array));
}
