// Feeds arbitrary bytes to the JSON reader. The first byte picks the mode and the
// kind of stream; reader errors are trapped (they would end the process), and every
// document that reads must come back unchanged through the writer. The document is
// then grown where the reader left it (each object gets a copy of its first scalar
// item, each array one more element) and must again read back as written.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dexception.h"
#include "djson.h"
#include "dstreammem.h"
#include "dstreamrewinder.h"

namespace {

// Reads text; false when the reader reported an error.
bool Read(const std::string& text, TJson& json, bool strict, bool byteWise) {
    // The memory stream covers one byte behind its size: give one less, so the
    // reader sees exactly the text.
    auto* data = const_cast<char*>(text.data());
    PStream stream = TStreamMem::Create(data, int64_t(text.size()) - 1, false);
    if (byteWise)
        stream = TStreamRewinder::Create(stream, true);
    try {
        ParseJson(TData(stream, true), json, strict);
        return true;
    } catch (const EFatalError&) {
        return false;
    }
}

void Grow(PJsonArray array);

void Grow(PJson json) {
    for (PJsonItem item : *json) {
        if (item->Value._Type == JSON_OBJECT)
            Grow(item->Value.O);
        else if (item->Value._Type == JSON_ARRAY)
            Grow(item->Value.A);
    }
    if (json->Length() > 0 && json->FItems[0].Value._Type < JSON_ARRAY) {
        // The name and value are read from the item being copied while the items move.
        PJsonItem first = &json->FItems[0];
        json->Add(first->Name, &first->Value);
    }
}

void Grow(PJsonArray array) {
    for (TJsonValue& value : array->FItems) {
        if (value._Type == JSON_OBJECT)
            Grow(value.O);
        else if (value._Type == JSON_ARRAY)
            Grow(value.A);
    }
    TJsonValue value;
    value._Type = JSON_STRING;
    value.S = "an element added after parsing";
    array->Add(&value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static TFatalTrap trap;
    bool strict = data[0] & 1;
    bool byteWise = data[0] & 2;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    TJson json;
    json.Init();
    if (Read(text, json, strict, byteWise)) {
        for (int round = 0; round < 2; ++round) {
            std::string line = JsonToString(&json);
            TJson again;
            again.Init();
            // Bare null, true and false are only read back in relaxed mode.
            if (!Read(line, again, false, false) || JsonToString(&again) != line)
                std::abort();
            again.Done();
            Grow(&json);
        }
    }
    json.Done();
    return 0;
}
