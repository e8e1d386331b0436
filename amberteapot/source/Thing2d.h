// World objects and the managers that update and draw them in order.
#pragma once

#include <cstdint>

#include "Ravenquill.h"

namespace amber {

class TSpriteManager;

// Base of every world object. Built in two steps: the C++ constructor leaves
// fields at rest, Create runs the construction (Reset reaches overrides).
class TThing2d : public TObject {
public:
    void Create() { Reset(); }

    virtual void SetActive(bool value) { Active = value; }
    virtual void SetVisible(bool value) { Visible = value; }
    virtual void Reset() {
        Visible = true;
        Active = true;
    }
    virtual void Render() = 0;
    virtual void Update() = 0;

    float X = 0, Y = 0;
    int32_t Width = 0, Height = 0;
    float Angle = 0;
    bool Visible = false;
    bool Active = false;
    TSpriteManager* Manager = nullptr;
};

// Makes a thing and runs its construction with the given arguments.
template <class T, class... Args> T* NewThing(Args&&... args) {
    T* thing = new T;
    thing->Create(static_cast<Args&&>(args)...);
    return thing;
}

// Owns its things: clearing or destroying the manager destroys them.
class TThingManager : public TObject {
public:
    ~TThingManager() override { Things.Clear(true); }

    virtual void Clear() { Things.Clear(true); }
    virtual void Render();
    virtual void Update();
    virtual TThing2d* Add(TThing2d* thing) {
        Things.Add(thing);
        return thing;
    }
    virtual void Delete(int32_t index) { Things.Delete(index); }
    virtual void Remove(TThing2d* thing) { Things.Remove(thing); }
    virtual int32_t IndexOf(const TThing2d* thing) { return Things.IndexOf(thing); }

    void SetActive(bool value);
    static bool Overlap(const TThing2d& a, const TThing2d& b) {
        return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height &&
               b.Y < a.Y + a.Height;
    }

    int32_t Count() const { return Things.Count(); }
    TThing2d* Thing(int32_t index) const { return static_cast<TThing2d*>(Things.At(index)); }

    bool Active = true;
    bool Visible = true;
    rqArray Things;
};

} // namespace amber
