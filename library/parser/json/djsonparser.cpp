#include <cstring>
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
// The character ReadPair returns when a container ended instead of a value.
constexpr char END_MARK = 1;

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsIdentChar(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_';
}

void FreeValue(TJsonValue& value) {
    if (value._Type == JSON_OBJECT)
        TObject::Free(value.O);
    else if (value._Type == JSON_ARRAY)
        TObject::Free(value.A);
    value._Type = JSON_NULL;
}

// The reading machinery of one parse. Characters come from a window of bytes:
// the memory stream's own block, chunks of a file, or (for other streams) one
// byte at a time through ReadBuffer, so the common cases cost no virtual call
// per character. Whatever was read ahead is given back when the parse ends.
class TReader {
public:
    TReader(TJsonParser& parser, PStream stream, bool strict, int32_t line, int32_t col)
        : FParser(parser), FStream(stream), FStrict(strict), FLine(line), FCol(col) {
        if (typeid(*stream) == typeid(TStreamMem)) {
            auto* mem = static_cast<TStreamMem*>(stream);
            if (mem->FBuffer && mem->FPosition >= 0 && mem->FPosition <= mem->FSize) {
                FMode = MODE_BLOCK;
                FMem = mem;
                FCur = mem->FBuffer + mem->FPosition;
                FEnd = mem->FBuffer + mem->FSize;
                return;
            }
        } else if (typeid(*stream) == typeid(TStreamFile)) {
            FMode = MODE_CHUNKS;
            FChunk.resize(1 << 16);
            return;
        }
        FMode = MODE_BYTES;
    }

    // Containers still on the stacks were not handed to a parent: an error unwound.
    ~TReader() {
        for (TJsonItem& item : FItemStack)
            FreeValue(item.Value);
        for (TJsonValue& value : FValueStack)
            FreeValue(value);
    }

    // Hands back what was read ahead, so the stream stands right behind the document.
    void Finish() {
        if (FMode == MODE_BLOCK)
            FMem->FPosition = FCur - FMem->FBuffer;
        else if (FMode == MODE_CHUNKS && FEnd > FCur)
            FStream->Seek(-(FEnd - FCur), SO_CURRENT);
        FCur = FEnd;
        SyncPosition();
    }

    void ReadDocument(TJson& json) {
        char c;
        SkipSpaces(c);
        if (c != '{')
            Error(1, "json object must be started with {");
        ReadObject(json, 1);
    }

private:
    enum TMode { MODE_BLOCK, MODE_CHUNKS, MODE_BYTES };

    [[noreturn]] void Error(int32_t code, const std::string& message) {
        SyncPosition();
        FParser.RaiseError(code, message);
    }

    void SyncPosition() {
        FParser.FLine = FLine;
        FParser.FCol = FCol;
    }

    bool Refill() {
        switch (FMode) {
        case MODE_BLOCK:
            return false;
        case MODE_CHUNKS: {
            int32_t n = FStream->Read(FChunk.data(), int32_t(FChunk.size()));
            if (n <= 0)
                return false;
            FCur = FChunk.data();
            FEnd = FCur + n;
            return true;
        }
        case MODE_BYTES:
            if (FStream->Eof())
                return false;
            FStream->ReadBuffer(&FByte, 1);
            FCur = &FByte;
            FEnd = FCur + 1;
            return true;
        }
        return false;
    }

    bool AtEnd() { return FCur == FEnd && !Refill(); }

    // Leaves c untouched at the end of the stream.
    bool ReadChar(char& c) {
        if (FCur == FEnd && !Refill())
            return false;
        c = char(*FCur++);
        ++FCol;
        if (c == '\n') {
            ++FLine;
            FCol = 0;
        }
        return true;
    }

    // The next non-blank character, or false with c = 0 when none is left.
    bool SkipSpaces(char& c) {
        for (;;) {
            if (FCur == FEnd && !Refill()) {
                c = 0;
                return false;
            }
            char next = char(*FCur++);
            ++FCol;
            if (next == '\n') {
                ++FLine;
                FCol = 0;
            } else if (!IsBlank(next)) {
                c = next;
                return true;
            }
        }
    }

    // Appends identifier characters; c ends as the character that stopped the word,
    // or the last one read when the stream ended inside it.
    void ReadIdentifier(std::string& word, char& c) {
        while (ReadChar(c) && IsIdentChar(c))
            word += c;
    }

    // After the opening quote; false when the stream ends before the closing one.
    bool ReadString(std::string& out) {
        for (;;) {
            // Copy the plain run up to the next quote or escape in one go.
            const uint8_t* start = FCur;
            const uint8_t* p = FCur;
            while (p != FEnd && *p != '"' && *p != '\\') {
                if (*p == '\n') {
                    ++FLine;
                    FCol = 0;
                } else {
                    ++FCol;
                }
                ++p;
            }
            out.append(reinterpret_cast<const char*>(start), size_t(p - start));
            FCur = p;
            char c;
            if (!ReadChar(c))
                return false;
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (!ReadChar(c))
                return false;
            switch (c) {
            case 'b':
                out += char(8);
                break;
            case 'f':
                out += char(12);
                break;
            case 'n':
                out += char(10);
                break;
            case 'r':
                out += char(13);
                break;
            case 't':
                out += char(9);
                break;
            case 'u': {
                std::string hex;
                for (int i = 0; i < 4; ++i) {
                    if (!ReadChar(c))
                        return false;
                    hex += c;
                }
                // One byte per escape: the code itself below 256, "?" above.
                uint32_t code = uint32_t(HexToInt(hex));
                out += code < 256 ? char(code) : '?';
                break;
            }
            default:
                out += c;
                break;
            }
        }
    }

    // c holds "-" or the first digit; on return the character that ended the number.
    // False (value unset) when the stream ends inside the digits.
    bool ReadNumber(char& c, int32_t& value) {
        bool negative = c == '-';
        uint32_t v = negative ? 0 : uint32_t(c - '0');
        char last = c;
        for (;;) {
            // Digits never end a line, so the run needs no per-character bookkeeping.
            const uint8_t* p = FCur;
            while (p != FEnd && IsDigit(char(*p))) {
                v = v * 10 + uint32_t(*p - '0');
                ++p;
            }
            if (p != FCur) {
                last = char(p[-1]);
                FCol += int32_t(p - FCur);
                FCur = p;
            }
            if (p != FEnd)
                break;
            if (!Refill()) {
                c = last;
                return false;
            }
        }
        ReadChar(c);
        if (c == '.')
            Error(9, "float numbers underconstruction, sorry :(");
        value = int32_t(negative ? 0u - v : v);
        return true;
    }

    void CheckDepth(int32_t depth) {
        if (depth > MAX_DEPTH)
            Error(11, "nesting deeper than " + IntToStr(MAX_DEPTH) + " levels");
    }

    // c is the separator on entry; returns the first significant character after the
    // value, or END_MARK when a container ended instead.
    // The value is read straight into its place on one of the stacks: slot() finds it
    // (again after a nested read, which may move the stack). Until its container
    // takes it, an unwinding error frees it with the rest of the stacks.
    template <class TSlot> char ReadPair(char c, TSlot slot, int32_t depth) {
        if (c != ':' && c != '=' && c != ',')
            Error(6, "missed \":\" (or \"=\" for unstricted json) after field name");
        bool comma = c == ',';
        if (!SkipSpaces(c))
            Error(9, "unexpected end of object");
        if (c == '"') {
            TJsonValue& value = slot();
            value._Type = JSON_STRING;
            if (!ReadString(value.S))
                Error(10, "error string value");
            SkipSpaces(c);
            return c;
        }
        if (c == '-' || IsDigit(c)) {
            int32_t number;
            if (!ReadNumber(c, number))
                return c;
            TJsonValue& value = slot();
            value._Type = JSON_INT;
            value.I = number;
            if (IsBlank(c))
                SkipSpaces(c);
            return c;
        }
        if (c == '{') {
            CheckDepth(depth + 1);
            PJson object = TJson::Create();
            slot().O = object;
            slot()._Type = JSON_OBJECT;
            ReadObject(*object, depth + 1);
            SkipSpaces(c);
            return c;
        }
        if (c == '[') {
            CheckDepth(depth + 1);
            PJsonArray array = TJsonArray::Create();
            slot().A = array;
            slot()._Type = JSON_ARRAY;
            ReadArray(*array, depth + 1);
            SkipSpaces(c);
            return c;
        }
        if (IsLetter(c)) {
            if (FStrict)
                Error(8, std::string("unknown value started with ") + c);
            TJsonValue& value = slot();
            std::string& word = value.S;
            word = c;
            ReadIdentifier(word, c);
            if (word == "null") {
                value._Type = JSON_NULL;
            } else if (word == "true") {
                value._Type = JSON_BOOLEAN;
                value.B = true;
            } else if (word == "false") {
                value._Type = JSON_BOOLEAN;
                value.B = false;
            } else {
                value._Type = JSON_STRING;
            }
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
        Error(8, std::string("unknown value started with ") + c);
    }

    // Items and elements collect on a stack shared by the whole parse and move into
    // their container once it is complete, with one allocation of the exact size.
    void ReadObject(TJson& json, int32_t depth) {
        size_t base = FItemStack.size();
        ReadItems(depth);
        json.FItems.reserve(json.FItems.size() + (FItemStack.size() - base));
        for (size_t i = base; i < FItemStack.size(); ++i)
            json.FItems.push_back(std::move(FItemStack[i]));
        FItemStack.resize(base);
    }

    void ReadArray(TJsonArray& array, int32_t depth) {
        size_t base = FValueStack.size();
        ReadElements(depth);
        array.FItems.reserve(array.FItems.size() + (FValueStack.size() - base));
        for (size_t i = base; i < FValueStack.size(); ++i)
            array.FItems.push_back(std::move(FValueStack[i]));
        FValueStack.resize(base);
    }

    void ReadItems(int32_t depth) {
        for (;;) {
            char c;
            if (!SkipSpaces(c))
                Error(4, "unexpected end of object");
            if (c == '}')
                return;
            // The item takes its place on the stack now; the name is read into it.
            size_t slot = FItemStack.size();
            std::string& name = FItemStack.emplace_back().Name;
            bool quoted;
            if (c == '"') {
                quoted = true;
                if (!ReadString(name))
                    Error(5, "incorrect string " + name);
                SkipSpaces(c);
            } else if (IsLetter(c) || c == '_') {
                if (FStrict)
                    Error(3, "you should use \" for field names or turn off strict mode");
                quoted = false;
                name = c;
                ReadIdentifier(name, c);
                if (IsBlank(c))
                    SkipSpaces(c);
            } else {
                Error(3, std::string("unknown char \"") + c + "\", expected field name or \"}\"");
            }
            char r = ReadPair(
                c, [this, slot]() -> TJsonValue& { return FItemStack[slot].Value; }, depth);
            if (r != ',' && r != '}') {
                if (quoted)
                    Error(3, std::string("unknown char \"") + r +
                                 "\", expected \":\", \"}\" or \",\"");
                Error(3, std::string("unknown char \"") + r + "\", expected \":\", \"}\", \",\"");
            }
            if (r == '}')
                return;
        }
    }

    void ReadElements(int32_t depth) {
        char separator = ':';
        for (;;) {
            if (AtEnd())
                Error(4, "unexpected end of object");
            size_t slot = FValueStack.size();
            FValueStack.emplace_back();
            char r = ReadPair(
                separator, [this, slot]() -> TJsonValue& { return FValueStack[slot]; }, depth);
            if (r == END_MARK) {
                FValueStack.pop_back();
                return;
            }
            if (r != ',' && r != ']')
                Error(3, std::string("unknown char \"") + r + "\", expected \"]\" or \",\"");
            if (r == ']')
                return;
            separator = ',';
        }
    }

    TJsonParser& FParser;
    PStream FStream;
    std::vector<TJsonItem> FItemStack;
    std::vector<TJsonValue> FValueStack;
    bool FStrict;
    int32_t FLine;
    int32_t FCol;
    TMode FMode = MODE_BYTES;
    TStreamMem* FMem = nullptr;
    std::vector<uint8_t> FChunk;
    uint8_t FByte = 0;
    const uint8_t* FCur = nullptr;
    const uint8_t* FEnd = nullptr;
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
