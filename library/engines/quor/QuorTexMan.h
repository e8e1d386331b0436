// The texture manager of the viewer build: textures shared by file, uploaded
// again only when the file has changed on disk.
#pragma once

#include <cstdint>
#include <string>

#include "DGraphTex.h"
#include "dresourcemanager.h"
#include "dstream.h"

class OEngine;
class TDraw;

// A file's last-modification time in nanoseconds since the epoch, -1 when it
// does not exist; its size goes to *size when asked (0 when missing). Finer than
// seconds, so two saves within one second read as two changes.
int64_t GetFileStamp(const std::string& fileName, int64_t* size = nullptr);

// The textures of one map. Upload and free go through replaceable functions,
// so the manager works without a GL context in tests.
class TMan : public dresourcemanager::TResourceManager<TGraphTex> {
public:
    using TUpload = TGraphTex (*)(TDraw* draw, TData data, bool mipmap);
    using TFree = void (*)(TDraw* draw, const TGraphTex& tex);

    TUpload FUpload;
    TFree FFree;

    TMan();
    // Frees the textures no resource uses any more.
    void Purge(TDraw* draw);
};

// A texture resource: uploads a file through the manager unless the manager
// already holds it in the same state. A failed upload (texture 0) is not kept:
// the resource then holds no texture.
class TTexRes : public dresourcemanager::TResource<TGraphTex> {
public:
    void Init(TMan* man, OEngine* engine);
    // Takes the data handle (its Done runs in every case).
    void Upload(TData data, bool mipmap);
    // The same for a file, opened only when the manager does not hold it in its
    // present state already (frames of one sheet open it once).
    void UploadFile(const std::string& fileName, bool mipmap);
    // "data <file> mipmap=<true|false> ts=<stamp> size=<bytes>".
    static std::string KeyOf(const std::string& fileName, bool mipmap);

    OEngine* FEng = nullptr;
    TMan* FTexMan = nullptr;

private:
    void Upload(TData data, bool mipmap, const std::string& key);
};
