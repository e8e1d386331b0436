// Root of the library's objects: constructed in place by Init, torn down by the
// virtual Done. Heap objects come from a Create function and go through Free.
#pragma once

struct TObject {
    virtual ~TObject() = default;
    // Finalises the object; the base version has nothing to release.
    virtual void Done() {}
    // Done, then releases the memory of a heap object; nullptr is ignored.
    static void Free(TObject* object) {
        if (object) {
            object->Done();
            delete object;
        }
    }
};

using PObject = TObject*;

inline void Free(TObject* object) {
    TObject::Free(object);
}
