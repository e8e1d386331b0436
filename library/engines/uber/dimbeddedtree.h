// A tree node embedded in the objects it links (widgets, entities): the
// object derives from TImbeddedTree<its own pointer type>, so an object is
// its own node. Children are kept in insertion order.
#pragma once

#include <algorithm>
#include <vector>

template <typename P> struct TImbeddedTree {
    P Parent = nullptr;
    std::vector<P> Sub;

    void Init() {
        Parent = nullptr;
        Sub.clear();
    }
    // Drops the child list (the children themselves are not touched).
    void Free() {
        Sub.clear();
        Sub.shrink_to_fit();
    }

    // Moves child under parent as its last child; a nil parent leaves it
    // parentless.
    static void Link(P child, P parent) {
        if (!child)
            return;
        if (child->Parent)
            Unlink(child);
        if (!parent)
            return;
        child->Parent = parent;
        parent->Sub.push_back(child);
    }

    // Removes every occurrence of the child from its parent's children.
    static void Unlink(P child) {
        if (!child || !child->Parent)
            return;
        std::vector<P>& s = child->Parent->Sub;
        s.erase(std::remove(s.begin(), s.end(), child), s.end());
        child->Parent = nullptr;
    }
};

// Scratch storage for walks over lists that may change under the walk: the
// items are copied to the top of a per-thread stack and visited by index, so
// a callback may add or remove items, and nested walks reuse the same memory
// frame after frame.
template <typename P> class TWalkSnapshot {
public:
    explicit TWalkSnapshot(const std::vector<P>& items) : FStack(Stack()), FBase(FStack.size()) {
        FStack.insert(FStack.end(), items.begin(), items.end());
        FCount = FStack.size() - FBase;
    }
    ~TWalkSnapshot() { FStack.resize(FBase); }
    TWalkSnapshot(const TWalkSnapshot&) = delete;
    TWalkSnapshot& operator=(const TWalkSnapshot&) = delete;

    size_t Count() const { return FCount; }
    // By index every time: nested walks may grow (and move) the stack.
    P operator[](size_t i) const { return FStack[FBase + i]; }

private:
    static std::vector<P>& Stack() {
        thread_local std::vector<P> stack;
        return stack;
    }
    std::vector<P>& FStack;
    size_t FBase;
    size_t FCount = 0;
};

// One level of a walk over a tree of objects that may end (or leave memory)
// under the walk: the walk of an object's subtree. The object and its
// children snapshot are known to the walks of this thread, and an object that
// ends tells them (Ended): a walk whose object ended stops without touching
// it again, and an ended child is dropped from the snapshots that hold it.
// Nothing else stops a walk, so ending an unrelated object (a temporary, a
// widget of another tree, one ended on another thread) changes nothing here.
template <typename P> class TTreeWalk {
public:
    explicit TTreeWalk(P owner) : FOwner(owner), FPrev(Top()), FBase(Stack().size()) {
        Top() = this;
    }
    ~TTreeWalk() {
        Stack().resize(FBase);
        Top() = FPrev;
    }
    TTreeWalk(const TTreeWalk&) = delete;
    TTreeWalk& operator=(const TTreeWalk&) = delete;

    // Takes the children to visit; called once, while no deeper walk runs.
    void Take(const std::vector<P>& items) {
        std::vector<P>& stack = Stack();
        stack.resize(FBase);
        stack.insert(stack.end(), items.begin(), items.end());
        FCount = items.size();
    }
    bool Stopped() const { return FStopped; }
    size_t Count() const { return FCount; }
    // nullptr for a child that has ended since Take. By index every time:
    // nested walks may grow (and move) the stack.
    P operator[](size_t i) const { return Stack()[FBase + i]; }

    // The object ends or leaves memory.
    static void Ended(P object) { Replace(object, nullptr); }
    // The object moved to another address (a growable array reallocating):
    // snapshots follow it, walks running on the old address stop.
    static void Moved(P from, P to) { Replace(from, to); }

private:
    static void Replace(P object, P by) {
        std::vector<P>& stack = Stack();
        for (TTreeWalk* w = Top(); w; w = w->FPrev) {
            if (w->FOwner == object)
                w->FStopped = true;
            if (w->FStopped)
                continue;
            for (size_t i = w->FBase; i < w->FBase + w->FCount; ++i)
                if (stack[i] == object)
                    stack[i] = by;
        }
    }
    static TTreeWalk*& Top() {
        thread_local TTreeWalk* top = nullptr;
        return top;
    }
    static std::vector<P>& Stack() {
        thread_local std::vector<P> stack;
        return stack;
    }

    P FOwner;
    TTreeWalk* FPrev;
    size_t FBase;
    size_t FCount = 0;
    bool FStopped = false;
};
