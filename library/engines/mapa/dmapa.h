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

// Only regular files are read as files of a map: a device or a pipe named as an
// include or a texture would never end (or never start). Anything else that
// exists is refused with a fatal report ("File <name> is not a regular file").
void RequireRegularFile(const std::string& fileName);

// The text with control bytes written as \xNN, so a broken file's bytes quoted
// in an error cannot upset the terminal.
std::string EscapeControls(const std::string& text);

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
    // Values a load may read and copy: every JSON value read from a file of the
    // map and every value an include or a macro copies in counts once. A map of
    // 5,000 objects with includes and macros counts under 200,000; macros applied
    // again by each includer grow exponentially and would take gigabytes.
    static constexpr int64_t MAX_VALUES = 2000000;
    // A failed reload is reported once the map's files have stayed unchanged this
    // long (in ms) and the load still fails: editors save by truncating and
    // writing, and a reload in between is no error.
    static constexpr int32_t SETTLE_MS = 200;
    // Milliseconds of a monotonic clock; tests replace it.
    using TClock = int64_t (*)();
    static int64_t MonotonicMs();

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
    // fatal: the last good map stays, and the error is printed once the files
    // have settled (SETTLE_MS unchanged) and a load of them still fails.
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
    // A failure of the load in progress that the map survives (the first one
    // counts): reported by Reload once the files have settled.
    void NoteFailure(const std::string& fileName, const std::string& message);
    // The report of a failure on standard error: a line naming the file, then the
    // fatal report's own line; control bytes escaped.
    static void ReportFailure(const std::string& fileName, const std::string& message);
    // The first load has no map to fall back on: its failure is fatal, in the
    // words of its own report, after the line naming the file.
    [[noreturn]] static void RaiseFailure(const std::string& fileName, const std::string& message);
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
    TClock FClock = &MonotonicMs;
    // Values read and copied by the load in progress (or the last one).
    int64_t FValues = 0;

    // The first failure of the last load, waiting for the files to settle.
    struct TFailure {
        bool Set = false;
        std::string File;
        std::string Message;
    };
    TFailure FFailure;
    int64_t FFailedAt = 0;

private:
    bool LoadGuarded(PJson& fresh);
    // Counts values into FValues; past MAX_VALUES the load ends with a fatal report.
    void AddValues(int64_t count);
    // Files being read by the load in progress, the innermost last: the one a
    // failure names.
    std::vector<std::string> FReading;
    std::unordered_map<std::string, size_t> FDepIndex;
    // Textures of the load in progress; they replace FResources when it succeeds.
    TResourceMap* FLoading = nullptr;
    int32_t FUploads = 0;
    std::vector<std::string> FReported;
};
