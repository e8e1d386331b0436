/*
 * Loads a map document with its includes, macros and object textures, and reloads it when a file
 * it read changes on disk. Reload runs LoadGuarded, which traps fatal reports around LoadTo.
 * LoadTo parses one file, and ExecuteJson then follows its includes back through LoadTo, applies
 * macros to its objects and uploads their textures into the resource map of the load in progress.
 * An included file is merged into its includer key by key by MergeJsonTo. Every file read becomes
 * a dependency with a stamp, and CheckDeps compares those stamps to decide whether a Reload
 * without a name does anything. New textures replace the live ones only when the whole load
 * succeeds, and FValues limits how much a load may read and copy.
 */
#include "dmapa.h"

#include <GL/gl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <memory>

#include "DDraw.h"
#include "Quor.h"
#include "dexception.h"
#include "djsonmerge.h"
#include "dstreamfile.h"

const char* const MAPA_DOCUMENTATION =
    "Mapa file represents as object in json format.\r\n"
    "\r\n"
    "Mapa fields: \r\n"
    "  includes : [string, string, ...]\r\n"
    "    First of all mapa reads all including files and merge it to current\r\n"
    "  macros : { macro1 : {...}, macro2 : {...}, ...}\r\n"
    "    Macros maps macro name to a json object\r\n"
    "    On the second stage macros aplies to all objects.\r\n"
    "  objects : [{...}, {...}, {...}, ...]\r\n"
    "    Represents list of mapa objects\r\n"
    "  edit : { ... }\r\n"
    "    Describes edit features. Possible subfields:\r\n"
    "      launch : [\"executable\", \"argument1\", \"argument2\", ...]\r\n"
    "        which command call when on F9\r\n"
    "\r\n"
    "Mapa object fields:\r\n"
    "  macro : [ \"macro1\", \"macro2\", \"macro3\", ...]\r\n"
    "    List of all macros that needed to be applied to this object\r\n"
    "    on the second stage.\r\n"
    "  sub : [ {...}, {...}, {...}, ...]\r\n"
    "    List of subobjects of this object.\r\n"
    "  x: integer\r\n"
    "  y: integer\r\n"
    "    Object coordinates.\r\n"
    "  shape: { ... }\r\n"
    "    Shape of the object. Now supports:\r\n"
    "      shape : { type : \"circle\", radius : integer, color: \"8c0045ff\" }\r\n"
    "      shape : { type : \"triangle\", color : \"8c0045ff\",\r\n"
    "                x1 : -20, y1 : 0, x2 : 20, y2 : 0, x3 : 0, y3 : -50}\r\n"
    "  bounds : [left, right, top, bottom]\r\n"
    "    Bounds of object relative to (x,y).\r\n"
    "\r\n";

// A name that stat cannot reach passes this check, so the open that follows reports the missing
// file in its own words; only a file that exists and is not regular is refused here.
void RequireRegularFile(const std::string& fileName) {
    struct stat st {};
    if (stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        RaiseException("File " + fileName + " is not a regular file");
}

// Each byte below 0x20, and 0x7F, becomes four characters. For example, a tab (0x09) becomes
// "\x09": the high nibble 0 and the low nibble 9 each index HEX. Bytes from 0x80 up pass
// unchanged, so UTF-8 names stay readable.
std::string EscapeControls(const std::string& text) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += HEX[b >> 4];
            out += HEX[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// TFileTrigger

void TFileTrigger::Init(const std::string& fileName) {
    // These zeros do not last: AddDepending calls Check and then Update right after Init, so a new
    // dependency starts out as unchanged at its current stamp and size.
    FFileName = fileName;
    FTimeStamp = 0;
    FNewTS = 0;
    FSize = 0;
    FNewSize = 0;
}

// Stores the fresh stamp and size without accepting them; only Update accepts them. Example: with
// stamp 100 and size 40 accepted, a file now at stamp 100 and size 52 gives true, while a file at
// stamp 99 gives false, because only a newer stamp counts.
bool TFileTrigger::Check() {
    FNewTS = GetFileStamp(FFileName, &FNewSize);
    return FTimeStamp < FNewTS || (FTimeStamp == FNewTS && FSize != FNewSize);
}

// Accepts whatever the last Check read; two Updates with no Check between accept the same values
// twice.
void TFileTrigger::Update() {
    FTimeStamp = FNewTS;
    FSize = FNewSize;
}

// ---------------------------------------------------------------------------
// TResource

void TResource::Done(TMan& man) {
    // Only a texture with a nonzero id goes back to the manager. The resource is then cleared, so
    // a second Done frees nothing.
    if (_Type == RT_TEXTURE && Texture.Id != 0)
        man.FFree(Eng ? Eng->FDraw : nullptr, Texture);
    Texture = TGraphTex{};
}

namespace {

// Used both for the live textures and for the textures of a load that is thrown away; the map ends
// empty.
void ReleaseAll(TResourceMap& map, TMan& man) {
    for (auto& node : map)
        node.Value.Done(man);
    map.Clear();
}

using TJsonHolder = std::unique_ptr<TJson, FreeObject>;

// Values of a document, each object, array and scalar once (the nesting is
// bounded by the reader, and merges nest no deeper than what they copy).
int64_t CountValues(const TJsonValue& value);

// Counts the values inside an object but not the object itself, so callers add one for it (see
// LoadTo).
int64_t CountItems(PJson json) {
    int64_t n = 0;
    for (PJsonItem item : *json)
        n += CountValues(item->Value);
    return n;
}

// Example: {"a":[1,2]} counts 4, one for the object, one for the array and one for each scalar. An
// object or array with a null body counts as a single value.
int64_t CountValues(const TJsonValue& value) {
    if (value._Type == JSON_OBJECT && value.O)
        return 1 + CountItems(value.O);
    if (value._Type == JSON_ARRAY && value.A) {
        int64_t n = 1;
        for (const TJsonValue& v : value.A->FItems)
            n += CountValues(v);
        return n;
    }
    return 1;
}

// The name is escaped as well, because a file name can carry control bytes.
std::string FileLine(const std::string& fileName) {
    return "Error: cannot load \"" + EscapeControls(fileName) + "\":\n";
}

// A document read from a file in the relaxed dialect; a file that does not open
// or a syntax error is fatal. Null when the reader reports a false result.
TJsonHolder ReadDocument(const std::string& fileName) {
    // The holder frees the document on every way out, including a fatal report from the parser
    // that unwinds to LoadGuarded.
    TJsonHolder doc(TJson::Create());
    if (!ParseJson(TData(fileName), *doc, false))
        return nullptr;
    return doc;
}

} // namespace

TGraphTex UploadFile(TMan& man, OEngine* engine, const std::string& fileName) {
    // The stream stays ours until the upload has finished, so it is closed also
    // when the fatal report of a broken image is caught by a reload.
    std::unique_ptr<TStreamFile, FreeObject> stream(TStreamFile::Create(fileName, FM_READ));
    return man.FUpload(engine ? engine->FDraw : nullptr, TData(stream.get(), false), true);
}

// ---------------------------------------------------------------------------
// TMapa

int64_t TMapa::MonotonicMs() {
    // Example: 3 s and 250,000,000 ns give 3250 ms. The clock is monotonic, so a change of the
    // wall clock cannot upset the settling delay.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Without an engine, messages are dropped.
void TMapa::Log(const std::string& message) {
    if (FEng)
        FEng->Log("G", message);
}

// The stack starts with one empty document, so GetJson and a non-stacking Reload always have a top
// entry to read or replace. FLoaded is false, so a failure of the Reload below is fatal.
void TMapa::Init(OEngine* engine, const std::string& fileName, bool useStack) {
    FEng = engine;
    FUseStack = useStack;
    FCurrent = new TJsonList{TJson::Create(), nullptr};
    FResources.Init();
    FAnimations = EmptyJson();
    FLoaded = false;
    Reload(fileName);
}

// Objects are released before the documents because they read them. Then every stacked document is
// freed, the textures are released and the manager purged. FCurrent ends null, so GetJson
// afterwards gives the empty document.
void TMapa::Done() {
    for (TMapaObject& o : FObjects)
        o.Done();
    FObjects.clear();
    while (FCurrent) {
        TJsonList* next = FCurrent->Next;
        TObject::Free(FCurrent->Json);
        delete FCurrent;
        FCurrent = next;
    }
    ReleaseAll(FResources, TexMan);
    TexMan.Purge(FEng ? FEng->FDraw : nullptr);
    FAnimations = nullptr;
}

PJson TMapa::GetJson() {
    return FCurrent ? FCurrent->Json : EmptyJson();
}

// Per-load state is cleared first, and textures are collected into a local map reached through
// FLoading. On success the old textures are released and the new ones swapped in; on failure the
// new ones are discarded. Only a raised failure before any map has loaded is fatal here; a false
// result with no raise just returns false.
bool TMapa::LoadGuarded(PJson& fresh) {
    TResourceMap loading;
    FLoading = &loading;
    FReported.clear();
    FReading.clear();
    FValues = 0;
    FFailure = TFailure{};
    bool ok = false;
    bool raised = false;
    {
        // An editor saves by truncating and rewriting, so a reload can meet a
        // half-written file: it is noted, and the last good map stays.
        TFatalTrap trap;
        try {
            ok = LoadTo(FFileName, fresh);
        } catch (const EFatalError& e) {
            // FReading still holds the entries that the unwinding skipped popping, so its last
            // entry is the file that was being read when the report came. When it is empty, the
            // main file is named.
            NoteFailure(FReading.empty() ? FFileName : FReading.back(), e.Message());
            ok = false;
            raised = true;
        }
    }
    // From here on, ExecuteJson called outside a load puts textures straight into FResources.
    FLoading = nullptr;
    if (ok) {
        ReleaseAll(FResources, TexMan);
        FResources.Swap(loading);
    } else {
        ReleaseAll(loading, TexMan);
    }
    if (raised && !FLoaded)
        RaiseFailure(FFailure.File, FFailure.Message);
    return ok;
}

// Without a name, this returns false unless a file changed or a noted failure has waited
// SETTLE_MS. Example: a failure noted at 1000 ms gives false at a check at 1150 ms; at 1210 ms the
// map is loaded again with settled set, and a failure still there is printed. Once a load has been
// tried, the result is true whether it worked or not.
bool TMapa::Reload(const std::string& fileName) {
    Log("Reloading");
    bool settled = false;
    if (fileName.empty() && !CheckDeps()) {
        // Nothing changed. A failed load is tried once more when its files have
        // been left alone for a while, and reported only if it still fails.
        if (!FFailure.Set || FClock() - FFailedAt < SETTLE_MS) {
            Log("Reload failed");
            return false;
        }
        settled = true;
    }
    // Clears Actual on every dependency, so each file can be read once in this load; AddDepending
    // refuses a second read, which ends include cycles.
    ResetDeps();
    if (!fileName.empty())
        FFileName = fileName;
    Log("LoadTo");
    // The main file's LoadTo replaces fresh with the parsed document. TRelease frees whatever
    // fresh holds at the end, which is why fresh is set to null once FCurrent owns it.
    PJson fresh = TJson::Create();
    // Released also when a fatal report of the first load is trapped.
    struct TRelease {
        PJson& Json;
        ~TRelease() { TObject::Free(Json); }
    } release{fresh};
    const bool ok = LoadGuarded(fresh);
    if (ok) {
        Log("FUseStack");
        if (FUseStack) {
            // The new document goes on top and the older ones stay beneath it; AfterLoad rebuilds
            // the objects from the top one.
            FCurrent = new TJsonList{fresh, FCurrent};
        } else {
            // The objects read the old document: release them with it.
            for (TMapaObject& o : FObjects)
                o.Done();
            FObjects.clear();
            TObject::Free(FCurrent->Json);
            FCurrent->Json = fresh;
        }
        fresh = nullptr;
        Log("UpdateDeps");
        // Accepts the stamps read by the last checks, so the same change does not start another
        // reload.
        UpdateDeps();
        Log("AfterLoad");
        AfterLoad();
        Log("AfterLoad End");
        FLoaded = true;
    } else {
        // Seen: the next try waits for the next change of a file, or for the
        // files to settle.
        UpdateDeps();
    }
    // A noted failure is printed only on a settled retry, and then cleared. Otherwise its time is
    // recorded, so that Reload waits SETTLE_MS of unchanged files before trying again.
    if (FFailure.Set) {
        if (settled) {
            ReportFailure(FFailure.File, FFailure.Message);
            FFailure = TFailure{};
        } else {
            FFailedAt = FClock();
        }
    }
    Log("Reload ok");
    return true;
}

// An empty name, or a file already read in this load, counts as success with nothing read. For
// example, when a includes b and b includes a, the second a is skipped. The main file replaces the
// destination outright. Any other file first runs its own includes and textures, then is merged
// into the destination.
bool TMapa::LoadTo(const std::string& fileName, PJson& destination) {
    Log("LoadTo check for filename");
    if (fileName.empty())
        return true;
    Log("LoadTo AddDepending");
    if (!AddDepending(fileName))
        return true;
    Log("LoadTo ParseJson");
    FReading.push_back(fileName);
    // Checked after the push, so a refusal names this file.
    RequireRegularFile(fileName);
    TJsonHolder local = ReadDocument(fileName);
    // A false result from the reader is noted, not raised. Nothing unwinds here, so the entry is
    // popped by hand.
    if (!local) {
        NoteFailure(fileName, "File " + fileName + " could not be read");
        FReading.pop_back();
        return false;
    }
    // Counts one for the document object itself, plus everything inside it.
    AddValues(1 + CountItems(local.get()));
    bool ok = false;
    if (fileName != FFileName) {
        Log("LoadTo included file");
        ok = ExecuteJson(local.get()) && MergeJsonTo(local.get(), destination);
        Log(ok ? "LoadTo all done" : "LoadTo included file exit");
    } else {
        Log("LoadTo Main file");
        ok = ExecuteJson(local.get());
        if (ok) {
            // Frees the document held so far (the empty one Reload created), then takes ownership
            // of the parsed one.
            TObject::Free(destination);
            destination = local.release();
        }
        Log(ok ? "LoadTo all done" : "LoadTo Main file exit");
    }
    FReading.pop_back();
    return ok;
}

// Runs three passes in order. Includes are merged in first, so their macros and objects take part
// in the later passes. Next, macros are applied to each entry of the top-level "objects" array
// (sub-objects are not visited). Last, each texture name is uploaded once per load into the load's
// resource map.
bool TMapa::ExecuteJson(PJson document) {
    Log("ExecuteJson includes");
    // Looked up again for every include: merging into the document may move it.
    for (int32_t i = 0; i < document->Get("includes", EmptyJsonArray())->Length(); ++i) {
        const std::string name = document->Get("includes", EmptyJsonArray())->Get(i, "");
        // A failed include fails the whole document.
        if (!LoadTo(name, document))
            return false;
    }

    Log("ExecuteJson macros");
    PJson macros = nullptr;
    if (document->Find("macros", macros)) {
        PJsonArray objects = document->Get("objects", EmptyJsonArray());
        for (int32_t i = 0; i < objects->Length(); ++i)
            if (PJson object = objects->Get(i, PJson(nullptr)))
                ApplyMacros(macros, object);
    }

    Log("ExecuteJson objects");
    PJsonArray objects = document->Get("objects", EmptyJsonArray());
    // Outside a guarded load, textures go straight into the live map.
    TResourceMap& resources = FLoading ? *FLoading : FResources;
    for (int32_t i = 0; i < objects->Length(); ++i) {
        PJson object = objects->Get(i, PJson(nullptr));
        if (!object)
            continue;
        Log("ExecuteJson check for object is object");
        Log("ExecuteJson texture");
        std::string name;
        // "texture" is preferred over "tex".
        if (!object->Find("texture", name))
            object->Find("tex", name);
        if (name.empty())
            continue;
        Log("ExecuteJson get resource");
        TResource* res = nullptr;
        // A name already in the map is not uploaded again. Otherwise the lookup has made a new
        // entry, which the lines below fill.
        if (resources.Get(name, res))
            continue;
        res->_Type = RT_TEXTURE;
        res->Eng = FEng;
        Log("ExecuteJson add depending texture");
        // The texture file becomes a dependency, so editing the image triggers a reload.
        AddDepending(name);
        Log("ExecuteJson upload texture " + std::to_string(++FUploads));
        // A missing texture is no failure: the entry is marked Missing, and the name is logged
        // once per load.
        if (GetFileStamp(name) < 0) {
            res->Missing = true;
            ReportMissing(name);
            continue;
        }
        // Pushed so that a broken image is reported under the texture's name.
        FReading.push_back(name);
        RequireRegularFile(name);
        res->Texture = UploadFile(TexMan, FEng, name);
        FReading.pop_back();
    }
    Log("ExecuteJson all done");
    return true;
}

// Only five keys are merged, and only when both documents have the key with the expected type:
// "objects" must be an array and the rest objects. A key found only in the included file is not
// copied. The values are counted before merging, so an oversized merge raises before it copies.
// The result is always true.
bool TMapa::MergeJsonTo(PJson included, PJson destination) {
    static const char* const KEYS[] = {"macros", "edit", "objects", "global", "animations"};
    for (const char* key : KEYS) {
        PJsonItem own = nullptr;
        PJsonItem theirs = nullptr;
        if (!destination->Find(key, own) || !included->Find(key, theirs))
            continue;
        const TJsonType want = std::string(key) == "objects" ? JSON_ARRAY : JSON_OBJECT;
        if (own->Value._Type == want && theirs->Value._Type == want) {
            AddValues(CountValues(theirs->Value));
            MergeJsonValue(theirs->Value, own->Value);
        }
    }
    return true;
}

// Each name in the object's "macro" list that exists in macros is merged into the object, in list
// order; unknown names are skipped.
void TMapa::ApplyMacros(PJson macros, PJson object) {
    PJsonArray list = nullptr;
    if (!object->Find("macro", list))
        return;
    // The count is taken first: a macro that brings "macro" items of its own
    // grows the list, and those are not applied (nor looped on).
    const int32_t n = list->Length();
    for (int32_t i = 0; i < n; ++i) {
        std::string name;
        // Fetched again on each step, because merging a macro may replace the object's "macro"
        // array.
        PJsonArray current = object->Get("macro", EmptyJsonArray());
        if (!current->Find(i, name))
            continue;
        PJson macro = nullptr;
        if (macros->Find(name, macro)) {
            AddValues(CountItems(macro));
            object->Merge(macro);
        }
    }
}

// Returns true when the file may be read now: either it was never seen (a new trigger is created
// at the current stamp), or it has not been read in this load yet. FDepIndex holds positions in
// FDeps, and these stay valid when the vector grows.
bool TMapa::AddDepending(const std::string& fileName) {
    auto found = FDepIndex.find(fileName);
    if (found != FDepIndex.end()) {
        TDep& dep = FDeps[found->second];
        if (dep.Actual)
            return false;
        dep.Actual = true;
        return true;
    }
    TDep& dep = FDeps.emplace_back();
    dep.Trigger.Init(fileName);
    dep.Trigger.Check();
    dep.Trigger.Update();
    dep.Actual = true;
    FDepIndex.emplace(fileName, FDeps.size() - 1);
    return true;
}

// Stops at the first change, so the triggers after it are not checked this time.
bool TMapa::CheckDeps() {
    for (TDep& dep : FDeps)
        if (dep.Trigger.Check())
            return true;
    return false;
}

void TMapa::UpdateDeps() {
    for (TDep& dep : FDeps)
        dep.Trigger.Update();
}

void TMapa::ResetDeps() {
    // Textures stay until a load succeeds (see LoadGuarded).
    for (TDep& dep : FDeps)
        dep.Actual = false;
}

// The test is strictly greater, so exactly MAX_VALUES values are allowed. The raise is a fatal
// report, which LoadGuarded's trap turns into a failure of the load.
void TMapa::AddValues(int64_t count) {
    FValues += count;
    if (FValues > MAX_VALUES)
        RaiseException("Map " + FFileName + " grows past " + std::to_string(MAX_VALUES) +
                       " values with its includes and macros");
}

// Only the first failure of a load is kept; later ones are ignored.
void TMapa::NoteFailure(const std::string& fileName, const std::string& message) {
    if (!FFailure.Set)
        FFailure = TFailure{true, fileName, message};
}

// The line naming the file goes to standard error before the raise, so it comes just ahead of the
// fatal report's own line.
void TMapa::RaiseFailure(const std::string& fileName, const std::string& message) {
    const std::string line = FileLine(fileName);
    std::fwrite(line.data(), 1, line.size(), stderr);
    RaiseException(EscapeControls(message));
}

// Flushed at once, because the program goes on running after this report.
void TMapa::ReportFailure(const std::string& fileName, const std::string& message) {
    const std::string text = FileLine(fileName) + "Error: " + EscapeControls(message) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// A linear search over the names already logged in this load; LoadGuarded clears the list.
void TMapa::ReportMissing(const std::string& fileName) {
    for (const std::string& f : FReported)
        if (f == fileName)
            return;
    FReported.push_back(fileName);
    Log("Missing texture file " + fileName);
}

// FAnimations is set before the objects are built, because TMapaObject::Init looks up its
// animation there. The vector is sized first, so each object is initialized in its final place.
void TMapa::AfterLoad() {
    Log("JsonObjects");
    PJsonArray objects = GetJson()->Get("objects", EmptyJsonArray());
    Log("Animations");
    FAnimations = GetJson()->Get("animations", EmptyJson());
    for (TMapaObject& o : FObjects)
        o.Done();
    FObjects.clear();
    FObjects.resize(size_t(objects->Length()));
    Log("Init Objects");
    for (int32_t i = 0; i < objects->Length(); ++i) {
        Log("Init Object " + std::to_string(i));
        FObjects[size_t(i)].Init(this, objects->Get(i, EmptyJson()));
    }
    // Textures of the animations of the previous load that nothing uses now.
    TexMan.Purge(FEng ? FEng->FDraw : nullptr);
    Log("AfterLoad done");
}

// Nothing is drawn without an engine and its drawer. Alpha blending and white are set first, and
// each object then sets its own color.
void TMapa::Render() {
    if (!FEng || !FEng->FDraw)
        return;
    FEng->FDraw->BlendMode(BM_ALPHA);
    glColor4ub(255, 255, 255, 255);
    for (TMapaObject& o : FObjects)
        o.Render();
}
