// A generic manager of shared resources: entries are found by hash and name and
// counted by their users. Entries whose count drops to 0 stay until Purge, so a
// user made again right after (a map rebuilding its objects) finds its resource.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "dhash.h"

namespace dresourcemanager {

template <class T> class TResourceManager {
public:
    struct TEntry {
        uint32_t Hash = 0;
        std::string Name;
        T Value{};
        int32_t Ref = 0;
    };

    // The first entry with that hash and name gets one more user and true.
    // Otherwise a new entry (count 1, empty value) is made and the answer is
    // false: the caller fills the value in.
    bool GetResource(uint32_t hash, const std::string& name, T*& ref) {
        if (TEntry* e = Find(hash, name)) {
            ++e->Ref;
            ref = &e->Value;
            return true;
        }
        FResources.push_back(TEntry{hash, name, T{}, 1});
        ref = &FResources.back().Value;
        return false;
    }

    // One user fewer; the entry stays, also at 0.
    void DelResource(uint32_t hash, const std::string& name) {
        if (TEntry* e = Find(hash, name))
            --e->Ref;
    }

    TEntry* Find(uint32_t hash, const std::string& name) {
        for (TEntry& e : FResources)
            if (e.Hash == hash && e.Name == name)
                return &e;
        return nullptr;
    }

    // Drops the entries nobody uses, handing each value to release first.
    template <class F> void Purge(F&& release) {
        std::deque<TEntry> kept;
        for (TEntry& e : FResources) {
            if (e.Ref > 0)
                kept.push_back(std::move(e));
            else
                release(e.Value);
        }
        FResources.swap(kept);
    }

    // A deque: values handed out by GetResource stay where they are while
    // entries are appended.
    std::deque<TEntry> FResources;
};

// One user's hold on a managed resource: the hash and name of what it uses and a
// copy of the value. Moving hands the hold on; copies are not allowed.
template <class T> class TResource {
public:
    TResource() = default;
    virtual ~TResource() { Release(); }
    TResource(const TResource&) = delete;
    TResource& operator=(const TResource&) = delete;
    TResource(TResource&& o) noexcept { *this = std::move(o); }
    TResource& operator=(TResource&& o) noexcept {
        if (this != &o) {
            Release();
            FMan = o.FMan;
            FHash = o.FHash;
            FName = std::move(o.FName);
            FRef = o.FRef;
            Value = o.Value;
            o.FName.clear();
        }
        return *this;
    }

    void Init(TResourceManager<T>* man) {
        Release();
        FMan = man;
        FName.clear();
    }
    // Gives the resource back to the manager (once).
    virtual void Done() { Release(); }

    bool Check(uint32_t hash) const { return FHash == hash; }
    // Jenkins' hash of the text's bytes.
    static uint32_t CalcHash(const std::string& text) {
        return HashJenkins(text.data(), text.size());
    }
    void UpdateName(const std::string& name, uint32_t hash) {
        FName = name;
        FHash = hash;
    }

    TResourceManager<T>* FMan = nullptr;
    uint32_t FHash = 0;
    std::string FName;
    int32_t FRef = 0;
    T Value{};

protected:
    void Release() {
        if (FMan && !FName.empty())
            FMan->DelResource(FHash, FName);
        FName.clear();
        FHash = 0;
    }
};

} // namespace dresourcemanager
