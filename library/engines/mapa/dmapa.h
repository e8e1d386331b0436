// Maps of the mapa format: a JSON document (relaxed dialect) with includes,
// macros, objects, animations and the command that edits it. TMapa loads one
// with all its includes and textures, builds its objects, and reloads it when
// any file it read changes on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "DGraphTex.h"
#include "QuorTexMan.h"
#include "dhash.h"
#include "dhashmap.h"
#include "djson.h"
#include "dmapaobject.h"

class OEngine;

// Releases a library object (Done, then its memory) for unique_ptr.
struct FreeObject {
    void operator()(TObject* object) const { TObject::Free(object); }
};

// Reads an image file and uploads it with mipmaps through the manager's upload.
TGraphTex UploadFile(TMan& man, OEngine* engine, const std::string& fileName);

// The text printed by the viewer for --format and F2 (CR LF between lines).
extern const char* const MAPA_DOCUMENTATION;

// One file of a map and the stamp it had when the map was last loaded.
struct TFileTrigger {
    std::string FFileName;
    int64_t FTimeStamp = 0; // accepted at the last load
    int64_t FNewTS = 0;     // read by the last Check
    int64_t FSize = 0;
    int64_t FNewSize = 0;

    void Init(const std::string& fileName);
    // Reads the stamp; true when the file was written since the accepted one.
    // A rewrite within one tick of the file system's clock still changes the
    // size in practice, so a changed size at the same stamp counts too.
    bool Check();
    void Update();
};

enum TResourceType : int32_t { RT_TEXTURE = 0 };

// A texture of the map's objects, by file name.
struct TResource {
    TResourceType _Type = RT_TEXTURE;
    OEngine* Eng = nullptr;
    TGraphTex Texture;
    bool Missing = false; // the file did not exist: objects draw without it

    void Done(TMan& man);
};

using TResourceMap = THashMap<std::string, TResource, TStringHash>;

class TMapa {
public:
    // A stack of loaded documents; the top one is the current map. (Nested: the
    // JSON library has a list of its own by that name.)
    struct TJsonList {
        PJson Json = nullptr;
        TJsonList* Next = nullptr;
    };

    struct TDep {
        TFileTrigger Trigger;
        bool Actual = false; // read during the current load
    };

    TMapa() = default;
    ~TMapa() { Done(); }
    TMapa(const TMapa&) = delete;
    TMapa& operator=(const TMapa&) = delete;

    // Loads the map at once. A map that cannot be read or parsed now is fatal.
    void Init(OEngine* engine, const std::string& fileName, bool useStack);
    void Done();
    PJson GetJson();

    // With a name: loads that file. Without: loads again only when a file of the
    // map changed (false otherwise). After the first load a failure is not
    // fatal: its error is printed and the last good map stays.
    bool Reload(const std::string& fileName = "");
    bool LoadTo(const std::string& fileName, PJson& destination);
    bool ExecuteJson(PJson document);
    bool MergeJsonTo(PJson included, PJson destination);
    void ApplyMacros(PJson macros, PJson object);
    bool AddDepending(const std::string& fileName);
    bool CheckDeps();
    void UpdateDeps();
    void ResetDeps();
    void AfterLoad();
    void Render();

    // A texture file that could not be used is named once per load.
    void ReportMissing(const std::string& fileName);
    // The text of a fatal report, on standard error, for a failure survived.
    static void ReportFailure(const std::string& message);
    void Log(const std::string& message);

    OEngine* FEng = nullptr;
    std::vector<TDep> FDeps;
    TJsonList* FCurrent = nullptr;
    std::string FFileName;
    TResourceMap FResources;
    std::vector<TMapaObject> FObjects;
    PJson FAnimations = nullptr;
    bool FUseStack = false;
    TMan TexMan;
    // Set once a map has loaded: later failures are survived.
    bool FLoaded = false;

private:
    bool LoadGuarded(PJson& fresh);
    std::unordered_map<std::string, size_t> FDepIndex;
    // Textures of the load in progress; they replace FResources when it succeeds.
    TResourceMap* FLoading = nullptr;
    int32_t FUploads = 0;
    std::vector<std::string> FReported;
};
