#include "QuorTexMan.h"

#include <sys/stat.h>

#include <memory>

#include "Quor.h"
#include "dstrhex.h"
#include "dstreamfile.h"
#include "dstrings.h"

int64_t GetFileStamp(const std::string& fileName, int64_t* size) {
    struct stat st {};
    if (fileName.empty() || stat(fileName.c_str(), &st) != 0) {
        if (size)
            *size = 0;
        return -1;
    }
    if (size)
        *size = int64_t(st.st_size);
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
}

namespace {

TGraphTex DefaultUpload(TDraw* draw, TData data, bool mipmap) {
    return UploadTex(draw, data, mipmap);
}

} // namespace

TMan::TMan() : FUpload(&DefaultUpload), FFree(&FreeTex) {}

void TMan::Purge(TDraw* draw) {
    TResourceManager::Purge([&](TGraphTex& tex) { FFree(draw, tex); });
}

void TTexRes::Init(TMan* man, OEngine* engine) {
    TResource::Init(man);
    FTexMan = man;
    FEng = engine;
}

std::string TTexRes::KeyOf(const std::string& fileName, bool mipmap) {
    // What a map's reload trigger compares: a file rewritten within one tick of
    // the file system's clock has the same stamp but, in practice, another size.
    int64_t size = 0;
    const int64_t stamp = GetFileStamp(fileName, &size);
    return "data " + fileName + " mipmap=" + ToStr(mipmap) + " ts=" + std::to_string(stamp) +
           " size=" + std::to_string(size);
}

void TTexRes::UploadFile(const std::string& fileName, bool mipmap) {
    const std::string key = KeyOf(fileName, mipmap);
    const uint32_t h = CalcHash(key);
    if ((Check(h) && FName == key) || FTexMan->Find(h, key)) {
        // Held already: Upload finds it without reading the data.
        Upload(TData(), mipmap, key);
        return;
    }
    std::unique_ptr<TStreamFile, void (*)(TStreamFile*)> stream(
        TStreamFile::Create(fileName, FM_READ), [](TStreamFile* s) { TObject::Free(s); });
    Upload(TData(stream.get(), false), mipmap, key);
}

void TTexRes::Upload(TData data, bool mipmap) {
    Upload(data, mipmap, KeyOf(data.FStream ? data.FStream->FName : std::string(), mipmap));
}

void TTexRes::Upload(TData data, bool mipmap, const std::string& key) {
    const uint32_t h = CalcHash(key);
    // The name is compared too: two keys of one hash must not share a texture.
    if (Check(h) && FName == key) {
        data.Done();
        return;
    }
    Done();
    Value = TGraphTex{};
    if (FEng)
        FEng->Log("DE", ToHex(h) + " \"" + key + "\"");
    TGraphTex* ref = nullptr;
    if (FTexMan->Find(h, key)) {
        FTexMan->GetResource(h, key, ref);
        data.Done();
    } else {
        // Uploaded before the entry is made: an upload that fails (texture 0, or a
        // fatal report caught by a reload) leaves no entry, and this resource holds
        // nothing, so the next upload of the file tries again.
        const TGraphTex tex = FTexMan->FUpload(FEng ? FEng->FDraw : nullptr, data, mipmap);
        if (tex.Id == 0)
            return;
        FTexMan->GetResource(h, key, ref);
        *ref = tex;
    }
    UpdateName(key, h);
    Value = *ref;
}
