#include "djson.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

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

// Storages by id, so that a container living in one finds it from its info word.
// Slots come in chunks that are never freed or moved; a free slot holds the next
// free id, shifted, with bit 0 set. Everything here is trivially destructible, so
// documents released at exit still find it.
class TStorageTable {
public:
    uint32_t Add(TJsonStorage* storage) {
        std::lock_guard<std::mutex> lock(FLock);
        uint32_t id = FFree;
        if (id) {
            FFree = uint32_t(Slot(id).load(std::memory_order_relaxed) >> 1);
        } else {
            if (FNext >= (uint32_t(1) << ID_BITS))
                throw std::bad_alloc();
            id = FNext++;
            std::atomic<uintptr_t>*& chunk = FChunks[id >> CHUNK_BITS];
            if (!chunk) {
                chunk = static_cast<std::atomic<uintptr_t>*>(
                    std::calloc(size_t(1) << CHUNK_BITS, sizeof(std::atomic<uintptr_t>)));
                if (!chunk)
                    throw std::bad_alloc();
            }
        }
        Slot(id).store(reinterpret_cast<uintptr_t>(storage), std::memory_order_relaxed);
        return id;
    }
    void Remove(uint32_t id) {
        std::lock_guard<std::mutex> lock(FLock);
        Slot(id).store((uintptr_t(FFree) << 1) | 1, std::memory_order_relaxed);
        FFree = id;
    }
    // The id came with a container of the caller's, so the slot is settled for it.
    TJsonStorage* Get(uint32_t id) {
        return reinterpret_cast<TJsonStorage*>(Slot(id).load(std::memory_order_relaxed));
    }

private:
    static constexpr uint32_t ID_BITS = 24;
    static constexpr uint32_t CHUNK_BITS = 10;
    std::atomic<uintptr_t>& Slot(uint32_t id) {
        return FChunks[id >> CHUNK_BITS][id & ((uint32_t(1) << CHUNK_BITS) - 1)];
    }

    std::mutex FLock;
    std::atomic<uintptr_t>* FChunks[size_t(1) << (ID_BITS - CHUNK_BITS)] = {};
    uint32_t FFree = 0;
    uint32_t FNext = 1;
};
static_assert(std::is_trivially_destructible_v<TStorageTable>);
constinit TStorageTable gStorages;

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

// What a value owns outside its document's storage: its heap text, or a document of
// its own. Containers of the storage go with it (what their entries own is freed
// when they are visited themselves).
void FreeOutside(const TJsonValue& value) {
    switch (value._Type) {
    case JSON_OBJECT:
        if (value.O && value.O->IsDocument())
            TObject::Free(value.O);
        break;
    case JSON_ARRAY:
        if (value.A && value.A->IsDocument())
            TObject::Free(value.A);
        break;
    default:
        if (value.HoldsText())
            TJsonText::FreeBits(value.FText);
        break;
    }
}

void FreeOutside(const TJsonItem& item) {
    TJsonText::FreeBits(item.Name.FBits);
    FreeOutside(item.Value);
}

template <class TEntry> void FreeOutside(const TJsonList<TEntry>& list) {
    for (const TEntry& entry : list)
        FreeOutside(entry);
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

// Grows a list in the storage. The old entries stay behind in the storage, so views
// into them (a name being added, say) stay readable until the document is released.
template <class T> void Grow(TJsonList<T>& list, TJsonStorage* storage) {
    uint32_t capacity = list.Capacity();
    if (capacity >= (uint32_t(1) << 31))
        throw std::bad_alloc();
    capacity = std::max<uint32_t>(4, capacity * 2);
    auto* data = static_cast<T*>(storage->Allocate(size_t(capacity) * sizeof(T)));
    if (list.FLength)
        std::memcpy(static_cast<void*>(data), static_cast<const void*>(list.Raw()),
                    size_t(list.FLength) * sizeof(T));
    list.SetOut(data, list.FLength, capacity);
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
        Item.Value = std::as_const(JsonArray->FItems)[size_t(Index)];
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Storage

TJsonStorage* TJsonStorage::Create(size_t expectedBytes) {
    size_t first = std::clamp(expectedBytes, FIRST_BLOCK, MAX_BLOCK);
    auto* memory = static_cast<char*>(AllocateOrThrow(first));
    auto* block = new (memory) TBlock{nullptr};
    size_t used = RoundUp8(sizeof(TBlock));
    auto* storage = new (memory + used) TJsonStorage;
    used += RoundUp8(sizeof(TJsonStorage));
    storage->FBlocks = block;
    storage->FCur = memory + used;
    storage->FEnd = memory + first;
    storage->FNextBlock = std::min(2 * first, MAX_BLOCK);
    try {
        storage->FId = gStorages.Add(storage);
    } catch (...) {
        std::free(memory);
        throw;
    }
    return storage;
}

TJsonStorage* TJsonStorage::Of(uint32_t id) {
    return gStorages.Get(id);
}

void TJsonStorage::Release() {
    // Only entries handed out for change can own anything outside the blocks.
    for (TRemembered* r = FRemembered; r; r = r->Next) {
        if (r->List & 1)
            FreeOutside(*reinterpret_cast<TJsonList<TJsonItem>*>(r->List & ~uintptr_t(1)));
        else
            FreeOutside(*reinterpret_cast<TJsonList<TJsonValue>*>(r->List));
    }
    gStorages.Remove(FId);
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

namespace {

#if defined(MADV_POPULATE_WRITE)
bool Resident(uintptr_t page) {
    unsigned char state = 0;
    return mincore(reinterpret_cast<void*>(page), 1, &state) == 0 && (state & 1);
}
#endif

// Maps the pages of [memory, memory + size) now, where the system can: the blocks of
// a large document are written through at once, and a page fault apiece is what a
// fresh process pays most for them. Memory the allocator had already used (both ends
// mapped) is left as it is: walking its pages again costs more than it saves.
void MapPages(void* memory, size_t size) {
#if defined(MADV_POPULATE_WRITE)
    constexpr size_t MIN_BYTES = size_t(64) << 10; // below that, a call costs more than it saves
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t from = (reinterpret_cast<uintptr_t>(memory) + page - 1) & ~(page - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(memory) + size) & ~(page - 1);
    if (to <= from || to - from < MIN_BYTES || (Resident(from) && Resident(to - page)))
        return;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE); // a hint
#else
    (void)memory;
    (void)size;
#endif
}

} // namespace

void TJsonStorage::Prefault(size_t bytes) {
    FPrefault = bytes;
    if (bytes) {
        size_t rest = std::min(bytes, size_t(FEnd - FCur));
        MapPages(FCur, rest);
        FPrefault -= rest;
    }
}

void* TJsonStorage::AllocateBlock(size_t size) {
    size_t header = RoundUp8(sizeof(TBlock));
    // A large piece gets a block of its own, so the current block goes on serving
    // small ones.
    bool own = size > FNextBlock / 4;
    size_t total = own ? header + size : FNextBlock;
    auto* memory = static_cast<char*>(AllocateOrThrow(total));
    if (FPrefault) {
        size_t mapped = std::min(total, FPrefault);
        MapPages(memory, mapped);
        FPrefault -= mapped;
    }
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

void TJsonStorage::Remember(void* list, bool object) {
    auto* r = static_cast<TRemembered*>(Allocate(sizeof(TRemembered)));
    r->List = reinterpret_cast<uintptr_t>(list) | (object ? 1 : 0);
    r->Next = FRemembered;
    FRemembered = r;
}

namespace {

// An empty container with room for capacity entries behind it, in the storage.
template <class TContainer> TContainer* NewEmpty(TJsonStorage* storage, uint32_t capacity) {
    using TEntry = typename TContainer::TEntryType;
    auto* container = storage->NewFilled<TContainer>(0);
    if (capacity) {
        auto* data = static_cast<TEntry*>(storage->Allocate(size_t(capacity) * sizeof(TEntry)));
        container->FItems.SetOut(data, 0, capacity);
    }
    return container;
}

} // namespace

PJson TJsonStorage::NewObject(uint32_t capacity) {
    return NewEmpty<TJson>(this, capacity);
}

PJsonArray TJsonStorage::NewArray(uint32_t capacity) {
    return NewEmpty<TJsonArray>(this, capacity);
}

// ---------------------------------------------------------------------------
// Containers

static_assert(sizeof(TJson) == 32 && sizeof(TJsonArray) == 32,
              "a head of 16 bytes, then where grown entries went");

template <class T> void TJsonList<T>::TouchOnce() {
    // An empty list hands nothing out; what is added to it marks it then.
    if (FLength == 0)
        return;
    FInfo |= LIST_TOUCHED;
    // A document visits its own entries when it is done.
    if (!(FInfo & LIST_DOCUMENT))
        TJsonStorage::Of(StorageId())->Remember(this, std::is_same_v<T, TJsonItem>);
}

template struct TJsonList<TJsonItem>;
template struct TJsonList<TJsonValue>;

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
    if (!IsDocument()) {
        ReleaseItems();
        return;
    }
    const TJsonList<TEntry>& items = FItems;
    if (items.FInfo & TJsonList<TEntry>::LIST_TOUCHED)
        FreeOutside(items);
    if (uint32_t id = items.StorageId())
        TJsonStorage::Of(id)->Release();
    FItems = TJsonList<TEntry>();
}

template <class TEntry> TJsonStorage* TJsonContainer<TEntry>::Storage(size_t expectedBytes) {
    if (uint32_t id = FItems.StorageId())
        return TJsonStorage::Of(id);
    TJsonStorage* storage = TJsonStorage::Create(expectedBytes);
    FItems.FInfo |= storage->Id() << TJsonList<TEntry>::LIST_ID_SHIFT;
    return storage;
}

template <class TEntry> void TJsonContainer<TEntry>::ReleaseItems() {
    // Emptied once walked, so a container reached twice is released once.
    const TJsonList<TEntry>& items = FItems;
    for (const TEntry& entry : items)
        ReleaseEntry(entry);
    FItems.FLength = 0;
}

template <class TEntry> TEntry* TJsonContainer<TEntry>::AppendUntouched(TJsonStorage* storage) {
    if (FItems.FLength == FItems.Capacity())
        Grow(FItems, storage);
    return new (&FItems.Raw()[FItems.FLength++]) TEntry();
}

template <class TEntry> TEntry* TJsonContainer<TEntry>::Append() {
    TEntry* entry = AppendUntouched(Storage());
    FItems.Touch();
    return entry;
}

template struct TJsonContainer<TJsonItem>;
template struct TJsonContainer<TJsonValue>;

// ---------------------------------------------------------------------------
// Objects

namespace {

// The name is copied before the append, which may move the entries it came from.
PJsonItem AddItem(TJson& json, TJsonStorage* storage, std::string_view name) {
    uint64_t bits = storage->TextBits(name.data(), name.size());
    PJsonItem item = json.Append();
    item->Name.FBits = bits;
    return item;
}

} // namespace

PJsonItem TJson::Add(std::string_view name, TJsonType type) {
    PJsonItem item = AddItem(*this, Storage(), name);
    item->Value._Type = type;
    return item;
}

PJsonItem TJson::Add(std::string_view name, PJsonValue value) {
    TJsonStorage* storage = Storage();
    TJsonValue copy;
    CopyInto(copy, *value, storage); // the value may be an entry that the append moves
    PJsonItem item = AddItem(*this, storage, name);
    std::memcpy(static_cast<void*>(&item->Value), &copy, sizeof copy);
    copy.FFlags = 0; // the text is in the storage now, not the copy's
    return item;
}

PJson TJson::Add(std::string_view name, std::string_view text) {
    TJsonStorage* storage = Storage();
    uint64_t bits = storage->TextBits(text.data(), text.size());
    PJsonItem item = AddItem(*this, storage, name);
    item->Value._Type = JSON_STRING;
    item->Value.FText = bits;
    item->Value.FFlags = TJsonValue::FLAG_TEXT;
    return this;
}

PJson TJson::Add(std::string_view name, PJson obj) {
    PJsonItem item = Add(name, JSON_OBJECT);
    item->Value.O = obj;
    return this;
}

namespace {

// The first item of that name, for reading.
const TJsonItem* FirstItem(const TJsonList<TJsonItem>& items, std::string_view name) {
    if (name.size() <= TJsonText::INLINE_MAX) {
        // Short names are compared as their eight bytes.
        uint64_t key = TJsonText::InlineBits(name.data(), name.size());
        for (const TJsonItem& candidate : items)
            if (candidate.Name.FBits == key)
                return &candidate;
        return nullptr;
    }
    for (const TJsonItem& candidate : items)
        if (!(candidate.Name.FBits & 1) && candidate.Name.View() == name)
            return &candidate;
    return nullptr;
}

template <class T>
bool FindTyped(const TJsonList<TJsonItem>& items, std::string_view name, TJsonType type,
               T TJsonValue::*field, T& value) {
    const TJsonItem* item = FirstItem(items, name);
    if (!item || item->Value._Type != type)
        return false;
    value = item->Value.*field;
    return true;
}

} // namespace

const TJsonItem* TJson::FindItem(std::string_view name) const {
    return FirstItem(FItems, name);
}

bool TJson::Find(std::string_view name, PJsonItem& item) {
    const TJsonItem* found = FirstItem(FItems, name);
    if (!found)
        return false;
    FItems.Touch(); // handed out for change
    item = const_cast<PJsonItem>(found);
    return true;
}

bool TJson::Find(std::string_view name, int32_t& value) {
    return FindTyped(FItems, name, JSON_INT, &TJsonValue::I, value);
}

bool TJson::Find(std::string_view name, std::string& value) {
    value.clear();
    const TJsonItem* item = FirstItem(FItems, name);
    if (!item || item->Value._Type != JSON_STRING)
        return false;
    value = item->Value.S.View();
    return true;
}

bool TJson::Find(std::string_view name, PJson& value) {
    return FindTyped(FItems, name, JSON_OBJECT, &TJsonValue::O, value);
}

bool TJson::Find(std::string_view name, PJsonArray& value) {
    return FindTyped(FItems, name, JSON_ARRAY, &TJsonValue::A, value);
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
    TJsonValue copy;
    CopyInto(copy, *value, Storage()); // the value may be an entry that the append moves
    PJsonValue element = Append();
    std::memcpy(static_cast<void*>(element), &copy, sizeof copy);
    copy.FFlags = 0; // the text is in the storage now, not the copy's
    return element;
}

int32_t TJsonArray::Get(int32_t index, int32_t defaultValue) {
    if (index < 0 || index >= Length())
        return defaultValue;
    const TJsonValue& value = std::as_const(FItems)[size_t(index)];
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
        Item.Value = std::as_const(Array->FItems)[size_t(Index)];
}

TJsonArray::iterator& TJsonArray::iterator::operator++() {
    ++Index;
    if (Index < Array->Length())
        Item.Value = std::as_const(Array->FItems)[size_t(Index)];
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
