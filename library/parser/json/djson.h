// The engine's JSON dialect: documents, typed lookups, the reader and the writer.
//
// Objects are ordered lists of named values (names may repeat; lookups find the
// first), arrays are lists of values, numbers are 32-bit integers. A container owns
// the objects and arrays its entries point to and frees them in Done.
//
// Memory. A document is an object or array that a caller made (by value with Init, or
// with Create). It keeps its items, values, nested containers and long texts in one
// TJsonStorage, bump-allocated in blocks and released as a whole by its Done (or its
// destructor). Containers that the reader or a storage made live in that storage and
// are never freed one by one; Free on one only empties it. A container made with
// Create and added to a document is freed by the document's Done, as it always was.
// Add copies names and texts into the document's storage, so values added after
// parsing live exactly as long as their document. An object or array of another
// document must be copied, not added: its memory goes with that other document.
//
// Release. A document whose values all live in its storage is released by freeing
// the storage's blocks, without visiting its values. Only an entry handed out for
// change (by Add, Find of an item, the item iterators or non-const FItems) can come
// to own something outside the storage (a text set in place, an object made with
// Create); its container is remembered by the storage the first time, and Done
// visits just the remembered containers' own entries.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

#include "dobjects.h"
#include "dstream.h"

static_assert(std::endian::native == std::endian::little, "texts keep short bytes inline");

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
struct TJsonValue;
class TJsonStorage;
using PJson = TJson*;
using PJsonArray = TJsonArray*;

// A text in eight bytes: up to 7 bytes inline, longer ones in a record (a 64-bit
// length, the bytes, a NUL). A record lives in a document's storage, or on the heap,
// owned by the text, when the text was set outside a storage. Copies share storage
// records and copy heap ones, so a copy lives as long as the document it came from.
class TJsonText {
public:
    static constexpr size_t INLINE_MAX = 7;

    TJsonText() = default;
    explicit TJsonText(std::string_view text) : FBits(HeapBits(text)) {}
    TJsonText(const TJsonText& other) : FBits(CopyBits(other.FBits)) {}
    TJsonText(TJsonText&& other) noexcept : FBits(other.FBits) { other.FBits = 0; }
    TJsonText& operator=(const TJsonText& other);
    TJsonText& operator=(TJsonText&& other) noexcept;
    TJsonText& operator=(std::string_view text);
    ~TJsonText() { FreeBits(FBits); }

    std::string_view View() const { return ViewOf(FBits); }
    const char* data() const { return View().data(); }
    size_t size() const { return View().size(); }
    bool empty() const { return FBits == 0; }
    char operator[](size_t i) const { return View()[i]; }
    operator std::string_view() const { return View(); }
    operator std::string() const { return std::string(View()); }

    friend bool operator==(const TJsonText& a, std::string_view b) { return a.View() == b; }
    friend std::ostream& operator<<(std::ostream& out, const TJsonText& text) {
        return out << text.View();
    }

    // The representation, shared with the text slot of TJsonValue. Texts of up to
    // INLINE_MAX bytes are always inline, so two short texts are equal exactly when
    // their bits are.
    static std::string_view ViewOf(const uint64_t& bits);
    static uint64_t InlineBits(const char* text, size_t length);
    // Inline, or a new heap record owned by the bits.
    static uint64_t HeapBits(std::string_view text);
    // A heap record is copied, anything else shared.
    static uint64_t CopyBits(uint64_t bits);
    // Frees a heap record; anything else belongs to someone else.
    static void FreeBits(uint64_t bits);
    static bool Owns(uint64_t bits) { return (bits & 7) == OWNED; }

    uint64_t FBits = 0;

private:
    static constexpr uint64_t OWNED = 2;
};

// The S field of a value, computed from it: the text of a JSON_STRING (or of a null
// whose S was set before its type), or the word a null or boolean was read from in
// relaxed mode; empty for anything else. The text shares the value's payload with I,
// F, B, O and A, which is what keeps a value in 16 bytes: setting S on a value of
// another kind replaces that payload.
class TJsonValueText {
public:
    TJsonValueText() = default;
    TJsonValueText(const TJsonValueText&) = delete;
    // Sets the text (a heap copy; Add moves it into a document's storage).
    TJsonValueText& operator=(std::string_view text);
    // Keeps the other text's representation: storage texts are shared.
    TJsonValueText& operator=(const TJsonText& text);
    TJsonValueText& operator=(const TJsonValueText& other);

    std::string_view View() const;
    const char* data() const { return View().data(); }
    size_t size() const { return View().size(); }
    bool empty() const { return View().empty(); }
    operator std::string_view() const { return View(); }
    operator std::string() const { return std::string(View()); }

    friend bool operator==(const TJsonValueText& a, std::string_view b) { return a.View() == b; }
    friend std::ostream& operator<<(std::ostream& out, const TJsonValueText& text) {
        return out << text.View();
    }

private:
    // Takes text bits that this value will own (or share, for a storage's text).
    TJsonValueText& Set(uint64_t bits);
    TJsonValue& Value();
    const TJsonValue& Value() const;
};

struct TJsonValue {
    // JSON_STRING text; in relaxed mode also the word of a bare identifier.
    [[no_unique_address]] TJsonValueText S;
    union { // read according to _Type
        int32_t I;
        double F;
        bool B;
        PJson O;
        PJsonArray A;
        uint64_t FText; // TJsonText bits of S, valid with FLAG_TEXT
    };
    TJsonType _Type = JSON_NULL;
    uint8_t FFlags = 0;

    static constexpr uint8_t FLAG_TEXT = 1; // FText holds S
    static constexpr uint8_t FLAG_WORD = 2; // a null or boolean read from a bare word

    TJsonValue() : FText(0) {}
    TJsonValue(const TJsonValue& other);
    TJsonValue(TJsonValue&& other) noexcept;
    TJsonValue& operator=(const TJsonValue& other);
    TJsonValue& operator=(TJsonValue&& other) noexcept;
    ~TJsonValue();

    // Whether FText is S's text (and owned by this value when it is a heap record).
    // A null may hold one too: S is often set before the type.
    bool HoldsText() const {
        return (FFlags & FLAG_TEXT) && (_Type == JSON_STRING || _Type == JSON_NULL);
    }
    // Releases what the value owns (its heap text; a nested object or array, as the
    // container's Done would) and makes it a JSON_NULL.
    void Release();
};
using PJsonValue = TJsonValue*;

struct TJsonItem {
    TJsonText Name;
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

static_assert(sizeof(TJsonValue) == 16 && sizeof(TJsonItem) == 24, "keep documents compact");
static_assert(std::is_standard_layout_v<TJsonValue> && offsetof(TJsonValue, S) == 0,
              "S finds its value at its own address");

// The entries behind a container's FItems, in its document's storage. A container
// living in a storage keeps them right behind its 16-byte head (table pointer,
// length, info word) until it grows; a document and a container that grew keep them
// elsewhere and say where in the two fields after the info word, which then take
// the room of the first entry.
//
// Non-const access hands entries out for change and so marks the list as handed
// out (see Release above); reading through a const list does not.
template <class T> struct TJsonList {
    uint32_t FLength = 0;
    uint32_t FInfo = LIST_DOCUMENT | LIST_OUT; // storage id << LIST_ID_SHIFT | flags

    static constexpr uint32_t LIST_DOCUMENT = 1; // a caller's document, not in a storage
    static constexpr uint32_t LIST_OUT = 2;      // entries at FData (FCapacity of them)
    static constexpr uint32_t LIST_TOUCHED = 4;  // handed out for change
    static constexpr uint32_t LIST_ID_SHIFT = 3;

    T& operator[](size_t index) { return begin()[index]; }
    const T& operator[](size_t index) const { return Raw()[index]; }
    T* begin() {
        Touch();
        return Raw();
    }
    T* end() { return Raw() + FLength; }
    const T* begin() const { return Raw(); }
    const T* end() const { return Raw() + FLength; }
    size_t size() const { return FLength; }
    bool empty() const { return FLength == 0; }
    T* data() { return begin(); }

    // The entries without marking them handed out: for reading, and for the library's
    // own writes that keep everything in the storage.
    T* Raw() const { return FInfo & LIST_OUT ? FData : reinterpret_cast<T*>(InlineRoom()); }
    uint32_t Capacity() const { return FInfo & LIST_OUT ? FCapacity : FLength; }
    uint32_t StorageId() const { return FInfo >> LIST_ID_SHIFT; }
    // Entries elsewhere from now on.
    void SetOut(T* data, uint32_t length, uint32_t capacity) {
        FData = data;
        FLength = length;
        FCapacity = capacity;
        FInfo |= LIST_OUT;
    }
    // Where the entries of a container that has not grown begin.
    void* InlineRoom() const { return const_cast<T**>(&FData); }
    void Touch() {
        if (!(FInfo & LIST_TOUCHED))
            TouchOnce();
    }

private:
    void TouchOnce();

    T* FData = nullptr;     // with LIST_OUT, else the first entry's room
    uint32_t FCapacity = 0; // with LIST_OUT
};

// What objects and arrays share: their entries, kept in their document's storage,
// and the life of a document.
template <class TEntry> struct TJsonContainer : TObject {
    using TEntryType = TEntry;
    TJsonList<TEntry> FItems;

    TJsonContainer() = default;
    TJsonContainer(const TJsonContainer&) = delete;
    TJsonContainer& operator=(const TJsonContainer&) = delete;
    ~TJsonContainer() override;
    // A document on the heap is freed; a container living in a storage is only
    // emptied (by Done) and goes with its document.
    void operator delete(TJsonContainer* container, std::destroying_delete_t);

    // Empty; whatever it held is released first.
    void Init();
    // A document frees what its entries own and its storage. A container living in a
    // storage is emptied, with the containers nested in it.
    void Done() override;
    int32_t Length() const { return int32_t(FItems.FLength); }

    // The storage of this container's document (made on first use by a document,
    // with a first block for the bytes expected). Clones and merges put the
    // containers and texts they make there.
    TJsonStorage* Storage(size_t expectedBytes = 0);
    // True for a document: a container a caller made, not one living in a storage.
    bool IsDocument() const { return FItems.FInfo & TJsonList<TEntry>::LIST_DOCUMENT; }
    // Frees what the entries own and empties them (nested containers of the storage
    // too), leaving the storage alone.
    void ReleaseItems();
    // Room for one more entry at the end, constructed empty and handed out.
    TEntry* Append();
    // The same for the library's own copies, which keep everything in the storage.
    TEntry* AppendUntouched(TJsonStorage* storage);
};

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

struct TJson : TJsonContainer<TJsonItem> {
    // Appends an item of that type (other fields zero) for filling in. Names and
    // texts given to Add are copied into this object's document.
    PJsonItem Add(std::string_view name, TJsonType type);
    // Appends a copy of the value; a nested object or array moves into this object
    // (one made with Create, or by this document's storage).
    PJsonItem Add(std::string_view name, PJsonValue value);
    // Appends a JSON_STRING; returns this object for chaining.
    PJson Add(std::string_view name, std::string_view text);
    PJson Add(std::string_view name, const char* text) { return Add(name, std::string_view(text)); }
    PJson Add(std::string_view name, const std::string& text) {
        return Add(name, std::string_view(text));
    }
    // Appends a JSON_OBJECT that takes ownership of obj; returns this object.
    PJson Add(std::string_view name, PJson obj);

    // Exact, case-sensitive; the first match wins.
    bool Find(std::string_view name, PJsonItem& item);
    // The same for reading only (nullptr when missing): nothing is handed out.
    const TJsonItem* FindItem(std::string_view name) const;
    // Typed finds: true only for an item of the expected type.
    bool Find(std::string_view name, int32_t& value);
    bool Find(std::string_view name, std::string& value); // value emptied first
    bool Find(std::string_view name, PJson& value);
    bool Find(std::string_view name, PJsonArray& value);

    // The default for a missing field and for a field of another type.
    int32_t Get(std::string_view name, int32_t defaultValue);
    std::string Get(std::string_view name, const std::string& defaultValue);
    std::string Get(std::string_view name, const char* defaultValue) {
        return Get(name, std::string(defaultValue));
    }
    PJson Get(std::string_view name, PJson defaultValue);
    PJsonArray Get(std::string_view name, PJsonArray defaultValue);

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

    // Heap object, already initialised: a document of its own.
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

struct TJsonArray : TJsonContainer<TJsonValue> {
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

// The memory of one document: blocks that grow as the document does, handed out
// front to back and freed together when the document is done with them.
class TJsonStorage {
public:
    // Made by a document for itself; the first block is sized for the bytes
    // expected, if known.
    static TJsonStorage* Create(size_t expectedBytes = 0);
    // The storage with that id (of a container's info word).
    static TJsonStorage* Of(uint32_t id);
    // Frees what the entries of the containers handed out for change own outside,
    // then every block, this storage included.
    void Release();
    uint32_t Id() const { return FId; }

    // 8-byte aligned memory that lives until Release.
    void* Allocate(size_t size) {
        size = (size + 7) & ~size_t(7);
        if (size_t(FEnd - FCur) < size)
            return AllocateBlock(size);
        void* memory = FCur;
        FCur += size;
        return memory;
    }
    // Blocks from now on aim at this many bytes (within limits): a reader that
    // knows its input's size asks for fewer, larger blocks.
    void ExpectBytes(size_t bytes);

    // The next this many bytes of blocks are about to be filled front to back (by a
    // reader that knows its input's size): their pages are mapped in one go as each
    // block is made, which costs far less than a fault per page. 0 stops it.
    void Prefault(size_t bytes);

    // An empty object or array living here, for a value of this document, with room
    // for capacity entries. It is released with the document and never freed on its
    // own.
    PJson NewObject(uint32_t capacity = 0);
    PJsonArray NewArray(uint32_t capacity = 0);
    // An object or array of count entries right behind its head: copies of the
    // entries given (the reader's, as plain bytes), or zeroed ones for a copy to fill.
    template <class TContainer>
    TContainer* NewFilled(uint32_t count, const void* entries = nullptr);
    // A copy of the text kept here (inline when short).
    TJsonText Text(std::string_view text) {
        TJsonText result;
        result.FBits = TextBits(text.data(), text.size());
        return result;
    }
    uint64_t TextBits(const char* text, size_t length);

    // A list of this storage handed out for change: Release visits its entries.
    void Remember(void* list, bool object);

private:
    struct TBlock {
        TBlock* Next;
    };
    struct TRemembered {
        uintptr_t List; // the list's address; bit 0 set for an object's
        TRemembered* Next;
    };
    void* AllocateBlock(size_t size);

    char* FCur = nullptr;
    char* FEnd = nullptr;
    TBlock* FBlocks = nullptr;
    TRemembered* FRemembered = nullptr;
    size_t FNextBlock = 0;
    size_t FPrefault = 0;
    uint32_t FId = 0;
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
    int32_t FCol = 0; // where an error was found (worked out when one is reported)
    int32_t FLine = 0;
    std::string FError;

    bool Parse(PStream stream, TJson& json, bool strict, int32_t line = 0, int32_t col = 0);
    [[noreturn]] void RaiseError(int32_t code, const std::string& message);
};

// The target is reset to empty first (what it held is released). False only when
// the stream is not ready. The stream is left right behind the document's closing
// brace; nothing behind it is consumed, so a pipe keeps the rest for its next reader.
bool ParseJson(PStream stream, TJson& json, bool strict);
// The same on the handle's stream; the handle's Done runs afterwards.
bool ParseJson(TData data, TJson& json, bool strict);

// Writer: one line, "{ " ... " }", items as "name" : value joined by ", ".
// Quotes and backslashes in texts are escaped so the line reads back unchanged.
std::string JsonToString(PJson json);
std::string JsonArrayToString(PJsonArray array);
std::string BooleanToString(bool b);

// ---------------------------------------------------------------------------
// Inline parts of the value's text.

inline TJsonValue& TJsonValueText::Value() {
    // S is the value's first member and takes no room: it sits at the value's address.
    return *reinterpret_cast<TJsonValue*>(this);
}

inline const TJsonValue& TJsonValueText::Value() const {
    return *reinterpret_cast<const TJsonValue*>(this);
}

inline std::string_view TJsonValueText::View() const {
    const TJsonValue& value = Value();
    if (value.HoldsText())
        return TJsonText::ViewOf(value.FText);
    if (value.FFlags & TJsonValue::FLAG_WORD) {
        if (value._Type == JSON_NULL)
            return "null";
        if (value._Type == JSON_BOOLEAN)
            return value.B ? "true" : "false";
    }
    return {};
}

inline std::string_view TJsonText::ViewOf(const uint64_t& bits) {
    if (bits & 1)
        return {reinterpret_cast<const char*>(&bits) + 1, size_t(bits & 0xff) >> 1};
    if (bits == 0)
        return {};
    const auto* length = reinterpret_cast<const uint64_t*>(bits & ~uint64_t(7));
    return {reinterpret_cast<const char*>(length + 1), size_t(*length)};
}

inline uint64_t TJsonText::InlineBits(const char* text, size_t length) {
    uint64_t bits = 0;
    if (length == 0)
        return 0;
    std::memcpy(reinterpret_cast<char*>(&bits) + 1, text, length);
    return bits | (uint64_t(length) << 1) | 1;
}

template <class TContainer>
TContainer* TJsonStorage::NewFilled(uint32_t count, const void* entries) {
    using TEntry = typename TContainer::TEntryType;
    // The head takes 16 bytes; the entries' room also holds where they went once
    // the container grows, so it is never smaller than that.
    constexpr size_t HEAD = sizeof(void*) + 2 * sizeof(uint32_t);
    size_t room = std::max(size_t(count) * sizeof(TEntry), sizeof(TContainer) - HEAD);
    void* memory = Allocate(HEAD + room);
    auto* container = new (memory) TContainer;
    container->FItems.FInfo = FId << TJsonList<TEntry>::LIST_ID_SHIFT;
    container->FItems.FLength = count;
    if (entries)
        std::memcpy(container->FItems.InlineRoom(), entries, size_t(count) * sizeof(TEntry));
    else
        std::memset(container->FItems.InlineRoom(), 0, room);
    return container;
}
