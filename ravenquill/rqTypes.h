// Types and conventions shared by every exported family of the engine library.
//
// Exports are plain C functions named rq*, exported by name; everything else in
// the library stays hidden (see ravenquill.map). Booleans crossing the boundary
// are one byte (0 false, anything else true; the engine returns 0 or 1). Texts
// are NUL-terminated 8-bit strings; texts the engine returns stay the engine's.
#pragma once

#include <cstdint>

#if defined(__GNUC__)
#define RQ_API extern "C" __attribute__((visibility("default")))
#else
#define RQ_API extern "C"
#endif

using rqBool = uint8_t;

// A host callback: no arguments, no result.
using rqProc = void (*)();

// One element of an open-array argument (rqLogAddEx, rqPackExtractFiles): the
// array is passed as a pointer to the first record and the index of the last.
// value is pointer-sized because it carries text pointers.
struct rqTypedArg {
    intptr_t value;
    uint8_t type; // one of the codes below; the engine reads value only
};

enum : uint8_t {
    rqArgInteger = 0,
    rqArgText = 6,        // pointer to a NUL-terminated text
    rqArgCountedText = 11 // characters of a counted text the caller keeps alive
};

// A point filled by rqInpGetMousePos.
struct rqPoint {
    int32_t x;
    int32_t y;
};
