#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <typeinfo>
#include <vector>

#include "dexception.h"
#include "djson.h"
#include "dstreamfile.h"
#include "dstreammem.h"
#include "dstrnum.h"

namespace {

// Deeper documents are an error rather than a stack overflow.
constexpr int32_t MAX_DEPTH = 512;
// The character ReadValue returns when a container ended instead of a value.
constexpr char END_MARK = 1;
// Chunks read from a file at a time.
constexpr int32_t CHUNK = 1 << 16;

enum : uint8_t { CLASS_DIGIT = 1, CLASS_LETTER = 2, CLASS_UNDERSCORE = 4 };

struct TCharClasses {
    uint8_t Of[256] = {};
    constexpr TCharClasses() {
        for (int c = '0'; c <= '9'; ++c)
            Of[c] = CLASS_DIGIT;
        for (int c = 'A'; c <= 'Z'; ++c)
            Of[c] = CLASS_LETTER;
        for (int c = 'a'; c <= 'z'; ++c)
            Of[c] = CLASS_LETTER;
        Of[int('_')] = CLASS_UNDERSCORE;
    }
};
constexpr TCharClasses kClasses;

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}
bool IsDigit(uint8_t c) {
    return uint8_t(c - '0') < 10;
}
bool IsLetter(char c) {
    return kClasses.Of[static_cast<unsigned char>(c)] == CLASS_LETTER;
}
bool IsIdentChar(uint8_t c) {
    return kClasses.Of[c] != 0;
}

// What the reader builds: the bytes of a TJsonValue and a TJsonItem. Nothing the
// reader makes owns heap memory (texts are inline or in the document's storage), so
// entries move into their containers as plain bytes.
struct TRawValue {
    uint64_t Payload;
    TJsonType Type;
    uint8_t Flags;
    uint8_t Pad[3];
};
struct TRawItem {
    uint64_t Name;
    TRawValue Value;
};
static_assert(sizeof(TRawValue) == sizeof(TJsonValue) && sizeof(TRawItem) == sizeof(TJsonItem));
static_assert(offsetof(TJsonValue, FText) == offsetof(TRawValue, Payload) &&
              offsetof(TJsonValue, _Type) == offsetof(TRawValue, Type) &&
              offsetof(TJsonValue, FFlags) == offsetof(TRawValue, Flags) &&
              offsetof(TJsonItem, Name) == offsetof(TRawItem, Name) &&
              offsetof(TJsonItem, Value) == offsetof(TRawItem, Value));

// A stack that starts inside the reader and moves to the heap when it outgrows that,
// so small documents cost no allocation for it.
template <class T, size_t N> class TStack {
public:
    TStack() = default;
    TStack(const TStack&) = delete;
    TStack& operator=(const TStack&) = delete;
    ~TStack() {
        if (FData != FLocal)
            std::free(FData);
    }
    void Push(const T& entry) {
        if (FSize == FCapacity)
            Grow();
        FData[FSize++] = entry;
    }
    size_t Size() const { return FSize; }
    const T* At(size_t index) const { return FData + index; }
    void Shrink(size_t size) { FSize = size; }

private:
    void Grow() {
        // realloc moves a large block by remapping it, so the pages written are about
        // those of the largest container rather than of every size it went through.
        size_t bytes = 2 * FCapacity * sizeof(T);
        T* data;
        if (FData == FLocal) {
            data = static_cast<T*>(std::malloc(bytes));
            if (data)
                std::memcpy(data, FData, FSize * sizeof(T));
        } else {
            data = static_cast<T*>(std::realloc(FData, bytes));
        }
        if (!data)
            throw std::bad_alloc();
        FData = data;
        FCapacity *= 2;
    }
    T FLocal[N];
    T* FData = FLocal;
    size_t FSize = 0;
    size_t FCapacity = N;
};

// The first double quote or backslash in [p, end), or end: where a text stops being
// a plain run of bytes. Sixteen bytes at a time where SSE2 is there.
const uint8_t* FindQuoteOrBackslash(const uint8_t* p, const uint8_t* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash))));
        if (mask)
            return p + std::countr_zero(mask);
        p += 16;
    }
#endif
    while (p != end && *p != '"' && *p != '\\')
        ++p;
    return p;
}

bool IsRegularFile(TStreamFile* file) {
    struct stat info;
    return file->F && fstat(fileno(file->F), &info) == 0 && S_ISREG(info.st_mode);
}

// The reading machinery of one parse. Characters come from a window of bytes: the
// memory stream's own block, chunks of a regular file, or (for other streams: pipes,
// terminals, rewinders) one byte at a time through Read, so the common cases cost
// no virtual call per character. What was read ahead of a file is given back at the
// end; a stream that cannot seek is never read ahead. The line and column are
// worked out from the bytes when an error needs them, not counted per character.
class TReader {
public:
    TReader(TJsonParser& parser, PStream stream, bool strict, int32_t line, int32_t col)
        : FParser(parser), FStream(stream), FStrict(strict), FLine(line), FCol(col) {
        if (typeid(*stream) == typeid(TStreamMem)) {
            auto* mem = static_cast<TStreamMem*>(stream);
            if (mem->FBuffer && mem->FPosition >= 0 && mem->FPosition <= mem->FSize) {
                FMode = MODE_BLOCK;
                FMem = mem;
                FCur = FWindow = mem->FBuffer + mem->FPosition;
                FEnd = mem->FBuffer + mem->FSize;
                FExpected = size_t(FEnd - FCur);
            }
        } else if (typeid(*stream) == typeid(TStreamFile) &&
                   IsRegularFile(static_cast<TStreamFile*>(stream))) {
            FMode = MODE_CHUNKS;
            FChunk.resize(CHUNK);
            int64_t rest = stream->GetSize() - stream->GetPosition();
            FExpected = rest > 0 ? size_t(rest) : 0;
        }
    }

    void ReadDocument(TJson& json) {
        // Integer-heavy documents take three to four times their text as a tree.
        size_t expected = FExpected * 4;
        FStorage = json.Storage(expected);
        FStorage->ExpectBytes(expected);
        FStorage->Prefault(expected);
        char c;
        SkipSpaces(c);
        if (c != '{')
            Error(1, "json object must be started with {");
        ReadItems(1);
        size_t count = FItems.Size();
        if (count) {
            void* items = FStorage->Allocate(count * sizeof(TRawItem));
            std::memcpy(items, FItems.At(0), count * sizeof(TRawItem));
            json.FItems.SetOut(static_cast<TJsonItem*>(items), uint32_t(count), uint32_t(count));
        }
        FStorage->Prefault(0);
    }

    // Hands back what was read ahead, so the stream stands right behind the document.
    void Finish() {
        if (FMode == MODE_BLOCK)
            FMem->FPosition = FCur - FMem->FBuffer;
        else if (FMode == MODE_CHUNKS && FEnd > FCur)
            FStream->Seek(-(FEnd - FCur), SO_CURRENT);
    }

private:
    enum TMode { MODE_BLOCK, MODE_CHUNKS, MODE_BYTES };

    // Errors are built out of line, which keeps the reading code small: a first parse
    // in a fresh process pays for every cache line of code it runs.
    [[noreturn, gnu::cold, gnu::noinline]] void Error(int32_t code, const char* message) {
        Error(code, std::string(message));
    }
    [[noreturn, gnu::cold, gnu::noinline]] void Error(int32_t code, const char* prefix, char c,
                                                      const char* suffix = "") {
        Error(code, prefix + std::string(1, c) + suffix);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void Error(int32_t code, const char* prefix,
                                                      const std::string& rest) {
        Error(code, prefix + rest);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void Error(int32_t code, const std::string& message) {
        Advance(FWindow, FCur);
        FWindow = FCur;
        FParser.FLine = int32_t(FLine);
        FParser.FCol = int32_t(FCol);
        FParser.RaiseError(code, message);
    }

    // Moves the position over bytes read: a line feed starts a new line, anything
    // else (a carriage return too) is one more column.
    void Advance(const uint8_t* from, const uint8_t* to) {
        const uint8_t* lineStart = nullptr;
        for (const uint8_t* p = from; p != to;) {
            auto* lf = static_cast<const uint8_t*>(std::memchr(p, '\n', size_t(to - p)));
            if (!lf)
                break;
            ++FLine;
            lineStart = p = lf + 1;
        }
        if (lineStart)
            FCol = to - lineStart;
        else
            FCol += to - from;
    }

    // Out of line: it is called from every reading loop but rarely runs.
    [[gnu::noinline]] bool Refill() {
        if (FMode == MODE_BLOCK)
            return false;
        Advance(FWindow, FEnd);
        FWindow = FCur = FEnd;
        int32_t n;
        if (FMode == MODE_CHUNKS) {
            n = FStream->Read(FChunk.data(), CHUNK);
            FWindow = FCur = FChunk.data();
        } else {
            n = FStream->Read(&FByte, 1);
            FWindow = FCur = &FByte;
        }
        FEnd = FCur + (n > 0 ? n : 0);
        return n > 0;
    }

    bool AtEnd() { return FCur == FEnd && !Refill(); }

    // Leaves c untouched at the end of the stream.
    bool ReadChar(char& c) {
        if (FCur == FEnd && !Refill())
            return false;
        c = char(*FCur++);
        return true;
    }

    // The next non-blank character, or false with c = 0 when none is left.
    bool SkipSpaces(char& c) {
        for (;;) {
            while (FCur != FEnd) {
                uint8_t next = *FCur++;
                if (next > 32) {
                    c = char(next);
                    return true;
                }
            }
            if (!Refill()) {
                c = 0;
                return false;
            }
        }
    }

    uint64_t Text(const std::string& text) { return FStorage->TextBits(text.data(), text.size()); }

    // c holds the first character of a word; FScratch gets the word. c ends as the
    // character that stopped it, or the last one read when the stream ended inside it.
    void ReadWord(char& c) {
        FScratch.assign(1, c);
        for (;;) {
            const uint8_t* p = FCur;
            while (p != FEnd && IsIdentChar(*p))
                ++p;
            FScratch.append(reinterpret_cast<const char*>(FCur), size_t(p - FCur));
            if (p != FEnd) {
                c = char(*p);
                FCur = p + 1;
                return;
            }
            FCur = p;
            if (!Refill()) {
                c = FScratch.back();
                return;
            }
        }
    }

    // After the opening quote: the text, inline or in the storage. False when the
    // stream ends before the closing quote; FScratch then holds what was read.
    bool ReadString(uint64_t& bits) {
        // Most texts have no escape and end inside the window: no copy but the last.
        const uint8_t* p = FindQuoteOrBackslash(FCur, FEnd);
        if (p != FEnd && *p == '"') {
            size_t length = size_t(p - FCur);
            if (length <= TJsonText::INLINE_MAX && FEnd - FCur >= 8) {
                // Eight bytes at once, the ones behind the text masked off.
                uint64_t bytes;
                std::memcpy(&bytes, FCur, 8);
                uint64_t keep =
                    length == 7 ? ~uint64_t(0) : (uint64_t(1) << (8 * (length + 1))) - 1;
                bits = length ? ((bytes << 8) & keep) | (length << 1) | 1 : 0;
            } else {
                bits = FStorage->TextBits(reinterpret_cast<const char*>(FCur), length);
            }
            FCur = p + 1;
            return true;
        }
        FScratch.assign(reinterpret_cast<const char*>(FCur), size_t(p - FCur));
        FCur = p;
        if (!ReadEscapedString())
            return false;
        bits = Text(FScratch);
        return true;
    }

    // The byte an escape stands for; e is the character after the backslash, hex the
    // four after a "u".
    static char Unescape(char e, const uint8_t* hex) {
        switch (e) {
        case 'b':
            return char(8);
        case 'f':
            return char(12);
        case 'n':
            return char(10);
        case 'r':
            return char(13);
        case 't':
            return char(9);
        case 'u': {
            uint32_t code = 0;
            for (int i = 0; i < 4; ++i)
                code = code * 16 + HexDigitToInt(char(hex[i]));
            // One byte per escape: the code itself below 256, "?" above.
            return code < 256 ? char(code) : '?';
        }
        default:
            return e;
        }
    }

    bool ReadEscapedString() {
        for (;;) {
            const uint8_t* p = FindQuoteOrBackslash(FCur, FEnd);
            FScratch.append(reinterpret_cast<const char*>(FCur), size_t(p - FCur));
            if (FEnd - p >= 6 && *p == '\\') {
                // The whole escape is in the window.
                FScratch += Unescape(char(p[1]), p + 2);
                FCur = p + (p[1] == 'u' ? 6 : 2);
                continue;
            }
            FCur = p;
            char c;
            if (!ReadChar(c))
                return false;
            if (c == '"')
                return true;
            if (c != '\\') { // the window ended inside a run
                FScratch += c;
                continue;
            }
            if (!ReadChar(c))
                return false;
            uint8_t hex[4] = {};
            if (c == 'u')
                for (uint8_t& digit : hex) {
                    char h;
                    if (!ReadChar(h))
                        return false;
                    digit = uint8_t(h);
                }
            FScratch += Unescape(c, hex);
        }
    }

    // c holds "-" or the first digit; on return the character that ended the number.
    // False (value unset) when the stream ends inside the digits.
    bool ReadNumber(char& c, int32_t& value) {
        bool negative = c == '-';
        uint32_t v = negative ? 0 : uint32_t(c - '0');
        char last = c;
        for (;;) {
            const uint8_t* p = FCur;
            while (p != FEnd && IsDigit(*p)) {
                v = v * 10 + uint32_t(*p - '0');
                ++p;
            }
            if (p != FCur) {
                last = char(p[-1]);
                FCur = p;
            }
            if (p != FEnd)
                break;
            if (!Refill()) {
                c = last;
                return false;
            }
        }
        c = char(*FCur++);
        if (c == '.')
            Error(9, "float numbers underconstruction, sorry :(");
        value = int32_t(negative ? 0u - v : v);
        return true;
    }

    void CheckDepth(int32_t depth) {
        if (depth > MAX_DEPTH)
            Error(11, "nesting deeper than ", IntToStr(MAX_DEPTH) + " levels");
    }

    // c is the separator on entry; returns the first significant character after the
    // value, or END_MARK when a container ended instead.
    char ReadValue(char c, TRawValue& value, int32_t depth) {
        if (c != ':' && c != '=' && c != ',')
            Error(6, "missed \":\" (or \"=\" for unstricted json) after field name");
        bool comma = c == ',';
        if (!SkipSpaces(c))
            Error(9, "unexpected end of object");
        if (c == '-' || IsDigit(uint8_t(c))) {
            int32_t number;
            if (!ReadNumber(c, number))
                return c;
            value.Type = JSON_INT;
            value.Payload = uint32_t(number);
            if (IsBlank(c))
                SkipSpaces(c);
            return c;
        }
        if (c == '"') {
            value.Type = JSON_STRING;
            value.Flags = TJsonValue::FLAG_TEXT;
            if (!ReadString(value.Payload))
                Error(10, "error string value");
            SkipSpaces(c);
            return c;
        }
        if (c == '{') {
            CheckDepth(depth + 1);
            value.Payload = reinterpret_cast<uint64_t>(ReadObject(depth + 1));
            value.Type = JSON_OBJECT;
            SkipSpaces(c);
            return c;
        }
        if (c == '[') {
            CheckDepth(depth + 1);
            value.Payload = reinterpret_cast<uint64_t>(ReadArray(depth + 1));
            value.Type = JSON_ARRAY;
            SkipSpaces(c);
            return c;
        }
        if (IsLetter(c)) {
            if (FStrict)
                Error(8, "unknown value started with ", c);
            ReadBareWord(c, value);
            if (IsBlank(c))
                SkipSpaces(c);
            return c;
        }
        if (c == ']')
            return END_MARK;
        if (c == '}') {
            if (!FStrict && comma)
                return END_MARK;
            c = ']';
        }
        Error(8, "unknown value started with ", c);
    }

    // Relaxed mode: null, true, false, or any other word as a text.
    [[gnu::noinline]] void ReadBareWord(char& c, TRawValue& value) {
        ReadWord(c);
        if (FScratch == "null") {
            value.Type = JSON_NULL;
            value.Flags = TJsonValue::FLAG_WORD;
        } else if (FScratch == "true" || FScratch == "false") {
            value.Type = JSON_BOOLEAN;
            value.Flags = TJsonValue::FLAG_WORD;
            value.Payload = FScratch[0] == 't';
        } else {
            value.Type = JSON_STRING;
            value.Flags = TJsonValue::FLAG_TEXT;
            value.Payload = Text(FScratch);
        }
    }

    // Items and elements collect on stacks shared by the whole parse and move into
    // their container, allocated at its exact size, once it is complete.
    [[gnu::noinline]] PJson ReadObject(int32_t depth) {
        size_t base = FItems.Size();
        ReadItems(depth);
        return MoveInto<TJson>(FItems, base);
    }

    [[gnu::noinline]] PJsonArray ReadArray(int32_t depth) {
        size_t base = FValues.Size();
        ReadElements(depth);
        return MoveInto<TJsonArray>(FValues, base);
    }

    // Moves the entries from base up into a container made for them.
    template <class TContainer, class TRaw, size_t N>
    TContainer* MoveInto(TStack<TRaw, N>& stack, size_t base) {
        size_t count = stack.Size() - base;
        auto* container =
            FStorage->NewFilled<TContainer>(uint32_t(count), count ? stack.At(base) : nullptr);
        stack.Shrink(base);
        return container;
    }

    void ReadItems(int32_t depth) {
        for (;;) {
            char c;
            if (!SkipSpaces(c))
                Error(4, "unexpected end of object");
            if (c == '}')
                return;
            uint64_t name;
            bool quoted;
            if (c == '"') {
                quoted = true;
                if (!ReadString(name))
                    Error(5, "incorrect string ", FScratch);
                SkipSpaces(c);
            } else if (IsLetter(c) || c == '_') {
                if (FStrict)
                    Error(3, "you should use \" for field names or turn off strict mode");
                quoted = false;
                ReadWord(c);
                name = Text(FScratch);
                if (IsBlank(c))
                    SkipSpaces(c);
            } else {
                Error(3, "unknown char \"", c, "\", expected field name or \"}\"");
            }
            TRawValue value{};
            char r = ReadValue(c, value, depth);
            if (r != ',' && r != '}') {
                if (quoted)
                    Error(3, "unknown char \"", r, "\", expected \":\", \"}\" or \",\"");
                Error(3, "unknown char \"", r, "\", expected \":\", \"}\", \",\"");
            }
            FItems.Push({name, value});
            if (r == '}')
                return;
        }
    }

    void ReadElements(int32_t depth) {
        char separator = ':';
        for (;;) {
            if (AtEnd())
                Error(4, "unexpected end of object");
            TRawValue value{};
            char r = ReadValue(separator, value, depth);
            if (r == END_MARK)
                return;
            if (r != ',' && r != ']')
                Error(3, "unknown char \"", r, "\", expected \"]\" or \",\"");
            FValues.Push(value);
            if (r == ']')
                return;
            separator = ',';
        }
    }

    TJsonParser& FParser;
    PStream FStream;
    bool FStrict;
    TMode FMode = MODE_BYTES;
    TStreamMem* FMem = nullptr;
    // The window of bytes being read; the line and column stand for its start.
    const uint8_t* FCur = nullptr;
    const uint8_t* FEnd = nullptr;
    const uint8_t* FWindow = nullptr;
    int64_t FLine;
    int64_t FCol;
    std::vector<uint8_t> FChunk;
    uint8_t FByte = 0;
    size_t FExpected = 0;
    TJsonStorage* FStorage = nullptr;
    TStack<TRawItem, 32> FItems;
    TStack<TRawValue, 64> FValues;
    std::string FScratch;
};

} // namespace

bool TJsonParser::Parse(PStream stream, TJson& json, bool strict, int32_t line, int32_t col) {
    FStream = stream;
    FJson = &json;
    FJsonArray = nullptr;
    FStrict = strict;
    FLine = line;
    FCol = col;
    FError.clear();
    json.Init();
    TReader reader(*this, stream, strict, line, col);
    reader.ReadDocument(json);
    reader.Finish();
    return true;
}

void TJsonParser::RaiseError(int32_t code, const std::string& message) {
    FError = IntToStr(FLine + 1) + "," + IntToStr(FCol + 1) + ": " + message;
    RaiseException("TJsonParser: (" + IntToStr(code) + ") " + FError);
}

bool ParseJson(PStream stream, TJson& json, bool strict) {
    json.Init();
    if (!stream || !stream->FReady)
        return false;
    TJsonParser parser;
    return parser.Parse(stream, json, strict, 0, 0);
}

bool ParseJson(TData data, TJson& json, bool strict) {
    // Done also runs when a fatal report unwinds (tests and fuzzing trap it).
    struct TDone {
        TData& Data;
        ~TDone() { Data.Done(); }
    } done{data};
    return ParseJson(data.FStream, json, strict);
}
