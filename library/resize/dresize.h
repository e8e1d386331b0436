// Letterboxing: a work area of fixed size w is scaled to fit the window s with
// its aspect ratio kept and centred; the bars beside it stay as cleared.
#pragma once

#include "dvector2f.h"
#include "dvector2i.h"

// The area's size on screen: full width when the window is relatively
// narrower than the work area, full height otherwise (integer arithmetic).
TVec2i GetWorkSize(const TVec2i& w, const TVec2i& s);
// Screen pixels per work-area unit, chosen as GetWorkSize chooses.
float GetResizeCoeff(const TVec2i& w, const TVec2i& s);
// Top-left corner that centres size in s.
TVec2i Centrize(const TVec2i& size, const TVec2i& s);
// A window position in work-area units.
TVec2f TransformCursorToWork(const TVec2f& cursor, const TVec2i& pos, float coeff);

struct TWorkspace {
    TVec2i Size;     // the work area on screen, in pixels
    TVec2i Pos;      // its top-left corner in the window
    float Coeff = 0; // screen pixels per work-area unit

    void Setup(const TVec2i& w, const TVec2i& s);
};
