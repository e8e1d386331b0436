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

// Scratch storage for walks over child lists that may change under the walk:
// a walk copies the children to the top of a per-thread stack and visits them
// by index, so a callback may link, unlink or end objects, and nested walks
// reuse the same memory frame after frame.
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
