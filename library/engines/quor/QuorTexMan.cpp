#include "QuorTexMan.h"

#include <sys/stat.h>

#include "Quor.h"
#include "dhash.h"
#include "dstrhex.h"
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

uint32_t TTexRes::CalcHash(const std::string& text) {
    return HashJenkins(text.data(), text.size());
}

std::string TTexRes::KeyOf(const std::string& fileName, bool mipmap) {
    return "data " + fileName + " mipmap=" + ToStr(mipmap) +
           " ts=" + std::to_string(GetFileStamp(fileName));
}

void TTexRes::Upload(TData data, bool mipmap) {
    const std::string key = KeyOf(data.FStream ? data.FStream->FName : std::string(), mipmap);
    const uint32_t h = CalcHash(key);
    // The name is compared too: two keys of one hash must not share a texture.
    if (Check(h) && FName == key) {
        data.Done();
        return;
    }
    Done();
    UpdateName(key, h);
    if (FEng)
        FEng->Log("DE", ToHex(h) + " \"" + key + "\"");
    TGraphTex* ref = nullptr;
    if (FTexMan->GetResource(h, key, ref))
        data.Done();
    else
        *ref = FTexMan->FUpload(FEng ? FEng->FDraw : nullptr, data, mipmap);
    Value = *ref;
}
