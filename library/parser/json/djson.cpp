#include "djson.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A document's first block holds its storage and a small document; blocks double
// from there, up to a size where the allocator maps them straight from the system.
constexpr size_t FIRST_BLOCK = 1024;
constexpr size_t MAX_BLOCK = size_t(1) << 20;

size_t RoundUp8(size_t size) {
    return (size + 7) & ~size_t(7);
}

void* AllocateOrThrow(size_t size) {
    void* memory = std::malloc(size);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

// Writes a text record (length, bytes, NUL) into memory of RecordSize(length) bytes.
size_t RecordSize(size_t length) {
    return RoundUp8(sizeof(uint64_t) + length + 1);
}

uint64_t WriteRecord(void* memory, const char* text, size_t length) {
    auto* header = static_cast<uint64_t*>(memory);
    *header = length;
    char* bytes = reinterpret_cast<char*>(header + 1);
    std::memcpy(bytes, text, length);
    bytes[length] = 0;
    return reinterpret_cast<uint64_t>(memory);
}

// "<noname>" does not fit inline; one static record serves every array enumerator.
struct alignas(8) TStaticRecord {
    uint64_t Length;
    char Bytes[16];
};
const TStaticRecord kNoname = {8, "<noname>"};

TJsonText NonameText() {
    TJsonText text;
    text.FBits = reinterpret_cast<uint64_t>(&kNoname);
    return text;
}

template <class TContainer> void ReleaseContainer(TContainer* container) {
    // A container of the document's own storage is emptied; one made with Create
    // (a document of its own that was added here) is freed. An item added as an
    // object or array may never have been given one.
    if (!container)
        return;
    if (container->IsDocument())
        TObject::Free(container);
    else
        container->ReleaseItems();
}

// Frees what a value owns, leaving the value as it is: a document being released
// has no use for writes to memory about to go.
void FreeOwned(const TJsonValue& value) {
    switch (value._Type) {
    case JSON_OBJECT:
        ReleaseContainer(value.O);
        break;
    case JSON_ARRAY:
        ReleaseContainer(value.A);
        break;
    default:
        if (value.HoldsText())
            TJsonText::FreeBits(value.FText);
        break;
    }
}

// A copy of the value whose text is kept in the storage; a nested object or array
// pointer is taken over as it is.
void CopyInto(TJsonValue& target, const TJsonValue& source, TJsonStorage* storage) {
    target.FText = source.FText;
    target._Type = source._Type;
    target.FFlags = source.FFlags;
    if (source.HoldsText()) {
        std::string_view text = TJsonText::ViewOf(source.FText);
        target.FText = storage->TextBits(text.data(), text.size());
    }
}

// Grows a list in the storage. The old array stays behind in the storage, so views
// into it (a name being added, say) stay readable until the document is released.
template <class T> void Grow(TJsonList<T>& list, TJsonStorage* storage) {
    if (list.FCapacity >= (uint32_t(1) << 31))
        throw std::bad_alloc();
    uint32_t capacity = std::max<uint32_t>(4, list.FCapacity * 2);
    auto* data = static_cast<T*>(storage->Allocate(size_t(capacity) * sizeof(T)));
    if (list.FLength)
        std::memcpy(static_cast<void*>(data), static_cast<const void*>(list.FData),
                    size_t(list.FLength) * sizeof(T));
    list.FData = data;
    list.FCapacity = capacity;
}

} // namespace

// ---------------------------------------------------------------------------
// Texts

uint64_t TJsonText::HeapBits(std::string_view text) {
    if (text.size() <= INLINE_MAX)
        return InlineBits(text.data(), text.size());
    void* memory = AllocateOrThrow(RecordSize(text.size()));
    return WriteRecord(memory, text.data(), text.size()) | OWNED;
}

uint64_t TJsonText::CopyBits(uint64_t bits) {
    return Owns(bits) ? HeapBits(ViewOf(bits)) : bits;
}

void TJsonText::FreeBits(uint64_t bits) {
    if (Owns(bits))
        std::free(reinterpret_cast<void*>(bits & ~uint64_t(7)));
}

TJsonText& TJsonText::operator=(const TJsonText& other) {
    if (this != &other) {
        uint64_t bits = CopyBits(other.FBits);
        FreeBits(FBits);
        FBits = bits;
    }
    return *this;
}

TJsonText& TJsonText::operator=(TJsonText&& other) noexcept {
    if (this != &other) {
        FreeBits(FBits);
        FBits = other.FBits;
        other.FBits = 0;
    }
    return *this;
}

TJsonText& TJsonText::operator=(std::string_view text) {
    uint64_t bits = HeapBits(text); // the text may be this one's own bytes
    FreeBits(FBits);
    FBits = bits;
    return *this;
}

// ---------------------------------------------------------------------------
// Values

TJsonValueText& TJsonValueText::operator=(std::string_view text) {
    return Set(TJsonText::HeapBits(text));
}

TJsonValueText& TJsonValueText::operator=(const TJsonText& text) {
    return Set(TJsonText::CopyBits(text.FBits));
}

TJsonValueText& TJsonValueText::Set(uint64_t bits) {
    TJsonValue& value = Value();
    if (value.HoldsText())
        TJsonText::FreeBits(value.FText);
    value.FText = bits;
    value.FFlags = uint8_t((value.FFlags | TJsonValue::FLAG_TEXT) & ~TJsonValue::FLAG_WORD);
    return *this;
}

TJsonValueText& TJsonValueText::operator=(const TJsonValueText& other) {
    if (this == &other)
        return *this;
    const TJsonValue& source = other.Value();
    if (source.HoldsText()) {
        TJsonText text;
        text.FBits = source.FText;
        *this = text;
        text.FBits = 0; // still the other value's
        return *this;
    }
    return *this = other.View();
}

TJsonValue::TJsonValue(const TJsonValue& other)
    : FText(other.FText), _Type(other._Type), FFlags(other.FFlags) {
    if (HoldsText())
        FText = TJsonText::CopyBits(FText);
}

TJsonValue::TJsonValue(TJsonValue&& other) noexcept
    : FText(other.FText), _Type(other._Type), FFlags(other.FFlags) {
    other.FFlags &= uint8_t(~FLAG_TEXT);
}

TJsonValue& TJsonValue::operator=(const TJsonValue& other) {
    if (this != &other) {
        uint64_t bits = other.HoldsText() ? TJsonText::CopyBits(other.FText) : other.FText;
        if (HoldsText())
            TJsonText::FreeBits(FText);
        FText = bits;
        _Type = other._Type;
        FFlags = other.FFlags;
    }
    return *this;
}

TJsonValue& TJsonValue::operator=(TJsonValue&& other) noexcept {
    if (this != &other) {
        if (HoldsText())
            TJsonText::FreeBits(FText);
        FText = other.FText;
        _Type = other._Type;
        FFlags = other.FFlags;
        other.FFlags &= uint8_t(~FLAG_TEXT);
    }
    return *this;
}

TJsonValue::~TJsonValue() {
    if (HoldsText())
        TJsonText::FreeBits(FText);
}

void TJsonValue::Release() {
    FreeOwned(*this);
    FText = 0;
    _Type = JSON_NULL;
    FFlags = 0;
}

std::string TJsonItem::Get(const std::string& defaultValue) const {
    return Value._Type == JSON_STRING ? std::string(Value.S.View()) : defaultValue;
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
        Item.Name = NonameText();
        Item.Value = JsonArray->FItems[size_t(Index)];
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Storage

TJsonStorage* TJsonStorage::Create(TObject* root, size_t expectedBytes) {
    size_t first = std::clamp(expectedBytes, FIRST_BLOCK, MAX_BLOCK);
    auto* memory = static_cast<char*>(AllocateOrThrow(first));
    auto* block = new (memory) TBlock{nullptr};
    size_t used = RoundUp8(sizeof(TBlock));
    auto* storage = new (memory + used) TJsonStorage;
    used += RoundUp8(sizeof(TJsonStorage));
    storage->FRoot = root;
    storage->FBlocks = block;
    storage->FCur = memory + used;
    storage->FEnd = memory + first;
    storage->FNextBlock = std::min(2 * first, MAX_BLOCK);
    return storage;
}

void TJsonStorage::Release() {
    // This storage lives in its first block, the last of the list.
    TBlock* block = FBlocks;
    while (block) {
        TBlock* next = block->Next;
        std::free(block);
        block = next;
    }
}

void TJsonStorage::ExpectBytes(size_t bytes) {
    FNextBlock = std::max(FNextBlock, std::min(bytes, MAX_BLOCK));
}

void* TJsonStorage::AllocateBlock(size_t size) {
    size_t header = RoundUp8(sizeof(TBlock));
    // A large piece gets a block of its own, so the current block goes on serving
    // small ones.
    bool own = size > FNextBlock / 4;
    size_t total = own ? header + size : FNextBlock;
    auto* memory = static_cast<char*>(AllocateOrThrow(total));
    FBlocks = new (memory) TBlock{FBlocks};
    if (!own) {
        FCur = memory + header + size;
        FEnd = memory + total;
        FNextBlock = std::max(FNextBlock, std::min(FNextBlock * 2, MAX_BLOCK));
    }
    return memory + header;
}

uint64_t TJsonStorage::TextBits(const char* text, size_t length) {
    if (length <= TJsonText::INLINE_MAX)
        return TJsonText::InlineBits(text, length);
    return WriteRecord(Allocate(RecordSize(length)), text, length);
}

namespace {

// A container with room for capacity entries right behind it, in the storage.
template <class TContainer> TContainer* NewContainer(TJsonStorage* storage, uint32_t capacity) {
    using TEntry = typename TContainer::TEntryType;
    void* memory = storage->Allocate(sizeof(TContainer) + size_t(capacity) * sizeof(TEntry));
    auto* container = new (memory) TContainer;
    container->FStorage = storage;
    if (capacity) {
        container->FItems.FData = reinterpret_cast<TEntry*>(container + 1);
        container->FItems.FCapacity = capacity;
    }
    return container;
}

} // namespace

PJson TJsonStorage::NewObject(uint32_t capacity) {
    return NewContainer<TJson>(this, capacity);
}

PJsonArray TJsonStorage::NewArray(uint32_t capacity) {
    return NewContainer<TJsonArray>(this, capacity);
}

// ---------------------------------------------------------------------------
// Containers

namespace {

void ReleaseEntry(const TJsonItem& item) {
    TJsonText::FreeBits(item.Name.FBits);
    FreeOwned(item.Value);
}

void ReleaseEntry(const TJsonValue& value) {
    FreeOwned(value);
}

} // namespace

template <class TEntry> TJsonContainer<TEntry>::~TJsonContainer() {
    if (IsDocument())
        TJsonContainer::Done();
}

template <class TEntry>
void TJsonContainer<TEntry>::operator delete(TJsonContainer* container, std::destroying_delete_t) {
    if (!container->IsDocument())
        return;
    container->~TJsonContainer();
    ::operator delete(container);
}

template <class TEntry> void TJsonContainer<TEntry>::Init() {
    TJsonContainer::Done();
}

template <class TEntry> void TJsonContainer<TEntry>::Done() {
    ReleaseItems();
    if (IsDocument()) {
        if (FStorage)
            FStorage->Release();
        FStorage = nullptr;
        FItems = {};
    }
}

template <class TEntry> TJsonStorage* TJsonContainer<TEntry>::Storage() {
    if (!FStorage)
        FStorage = TJsonStorage::Create(this);
    return FStorage;
}

template <class TEntry> void TJsonContainer<TEntry>::ReleaseItems() {
    // Emptied once walked, so a container reached twice is released once.
    for (const TEntry& entry : FItems)
        ReleaseEntry(entry);
    FItems.FLength = 0;
}

template <class TEntry> TEntry* TJsonContainer<TEntry>::Append() {
    if (FItems.FLength == FItems.FCapacity)
        Grow(FItems, Storage());
    return new (&FItems.FData[FItems.FLength++]) TEntry();
}

template struct TJsonContainer<TJsonItem>;
template struct TJsonContainer<TJsonValue>;

// ---------------------------------------------------------------------------
// Objects

PJsonItem TJson::Add(std::string_view name, TJsonType type) {
    PJsonItem item = Append();
    item->Name.FBits = Storage()->TextBits(name.data(), name.size());
    item->Value._Type = type;
    return item;
}

PJsonItem TJson::Add(std::string_view name, PJsonValue value) {
    PJsonItem item = Add(name, JSON_NULL);
    CopyInto(item->Value, *value, FStorage);
    return item;
}

PJson TJson::Add(std::string_view name, std::string_view text) {
    PJsonItem item = Add(name, JSON_STRING);
    item->Value.FText = FStorage->TextBits(text.data(), text.size());
    item->Value.FFlags = TJsonValue::FLAG_TEXT;
    return this;
}

PJson TJson::Add(std::string_view name, PJson obj) {
    PJsonItem item = Add(name, JSON_OBJECT);
    item->Value.O = obj;
    return this;
}

bool TJson::Find(std::string_view name, PJsonItem& item) {
    if (name.size() <= TJsonText::INLINE_MAX) {
        // Short names are compared as their eight bytes.
        uint64_t key = TJsonText::InlineBits(name.data(), name.size());
        for (TJsonItem& candidate : FItems)
            if (candidate.Name.FBits == key) {
                item = &candidate;
                return true;
            }
        return false;
    }
    for (TJsonItem& candidate : FItems)
        if (!(candidate.Name.FBits & 1) && candidate.Name.View() == name) {
            item = &candidate;
            return true;
        }
    return false;
}

bool TJson::Find(std::string_view name, int32_t& value) {
    PJsonItem item;
    if (!Find(name, item) || item->Value._Type != JSON_INT)
        return false;
    value = item->Value.I;
    return true;
}

bool TJson::Find(std::string_view name, std::string& value) {
    value.clear();
    PJsonItem item;
    if (!Find(name, item) || item->Value._Type != JSON_STRING)
        return false;
    value = item->Value.S.View();
    return true;
}

bool TJson::Find(std::string_view name, PJson& value) {
    PJsonItem item;
    if (!Find(name, item) || item->Value._Type != JSON_OBJECT)
        return false;
    value = item->Value.O;
    return true;
}

bool TJson::Find(std::string_view name, PJsonArray& value) {
    PJsonItem item;
    if (!Find(name, item) || item->Value._Type != JSON_ARRAY)
        return false;
    value = item->Value.A;
    return true;
}

int32_t TJson::Get(std::string_view name, int32_t defaultValue) {
    int32_t value;
    return Find(name, value) ? value : defaultValue;
}

std::string TJson::Get(std::string_view name, const std::string& defaultValue) {
    std::string value;
    return Find(name, value) ? value : defaultValue;
}

PJson TJson::Get(std::string_view name, PJson defaultValue) {
    PJson value;
    return Find(name, value) ? value : defaultValue;
}

PJsonArray TJson::Get(std::string_view name, PJsonArray defaultValue) {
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

// ---------------------------------------------------------------------------
// Arrays

PJsonValue TJsonArray::Add(PJsonValue value) {
    PJsonValue element = Append();
    CopyInto(*element, *value, FStorage);
    return element;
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
    Item.Name = NonameText();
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
