// Clone, merge and dump on documents read from arbitrary bytes (two documents cut
// at the first NUL byte): a clone dumps like its source, merging leaves the
// merged document unchanged, and every dump reads back as it was written.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "dexception.h"
#include "djson.h"
#include "djsonmerge.h"
#include "dstreammem.h"

namespace {

struct FreeJson {
    void operator()(TJson* j) const { TObject::Free(j); }
};
using TDoc = std::unique_ptr<TJson, FreeJson>;

TDoc Read(const std::string& text) {
    std::string copy = text;
    TStreamMem mem;
    mem.Init(copy.data(), int64_t(copy.size()) - 1, false);
    TDoc doc(TJson::Create());
    try {
        ParseJson(&mem, *doc, false);
    } catch (const EFatalError&) {
        return nullptr;
    }
    return doc;
}

void ReadsBack(PJson json) {
    const std::string line = JsonToString(json);
    TDoc again = Read(line);
    if (!again || JsonToString(again.get()) != line)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFatalTrap trap;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    TDoc a = Read(input.substr(0, cut));
    TDoc b = Read(cut == std::string::npos ? "{}" : input.substr(cut + 1));
    if (!a || !b)
        return 0;
    const std::string sa = JsonToString(a.get()), sb = JsonToString(b.get());

    TDoc c(a->Clone());
    if (JsonToString(c.get()) != sa)
        std::abort();
    c->Merge(b.get());
    if (JsonToString(a.get()) != sa || JsonToString(b.get()) != sb)
        std::abort();
    ReadsBack(c.get());
    // Merging a document into itself or into a part of itself ends.
    c->Merge(c.get());
    for (TJsonItem& item : c->FItems)
        MergeJsonValue(c->FItems[0].Value, item.Value);
    ReadsBack(c.get());
    return 0;
}
