/*
 * Roofs are flat rectangles reaching from their top to the bottom of the screen. TGrounds places
 * each roof to the right of another with a random gap, width and height. A roof that scrolls fully
 * past the left edge is placed again after the roof before it in the list; the first roof follows
 * the last. After each placement OnNewRoof is told.
 */
#include "Ground.h"

#include <GL/gl.h>

#include <cmath>

#include "Program.h"

namespace amber {

void TGround::Render() {
    // A roof is a flat colour: whatever texture the background left bound
    // must not tint it.
    rqGLTexDisable();
    glColor4f(0.407f, 0.317f, 0.247f, 1);
    glPushMatrix();
    glRectf(X, Y, X + Width, Y + Height);
    glPopMatrix();
}

void TGrounds::Create(int count, int32_t tileWidth, int32_t tileHeight, float bottomLimit,
                      float maxRise, float topLimit) {
    TileWidth = tileWidth;
    TileHeight = tileHeight;
    BottomLimit = bottomLimit;
    MaxRise = maxRise;
    TopLimit = topLimit;
    for (int i = 0; i < count; ++i)
        Add(NewThing<TGround>());
}

void TGrounds::Place(TGround& roof, float gap, float top, float right) {
    float e = 0;
    if (gap > 0) {
        // There is room to rise while top − MaxRise stays at or below-screen of TopLimit: top 384,
        // MaxRise 100 and TopLimit 153.6 give 284, so the new top lies up to 100 higher. Otherwise
        // the top is drawn between the old top and BottomLimit.
        if (top - MaxRise >= TopLimit) {
            gap *= RandomFloat(0.4f, 0.8f);
            e = RandomFloat(-MaxRise, 0);
        } else {
            gap *= RandomFloat(0.4f, 1.0f);
            e = RandomFloat(top, BottomLimit);
            top = 0;
        }
    }
    roof.X = right + gap + e;
    // The width is a whole number of tiles between kMinTiles and kMaxTiles.
    roof.Width = RandomInt(kMinTiles, kMaxTiles) * TileWidth;
    roof.Y = top + e;
    // The roof extends to the screen bottom: Y 384.7 truncates to 384, so Height is ScreenHeight −
    // 384.
    roof.Height = ScreenHeight - static_cast<int32_t>(std::trunc(roof.Y));
    if (OnNewRoof)
        OnNewRoof(roof);
}

void TGrounds::Reset(float gap) {
    if (Count() == 0)
        return;
    TGround& first = *Roof(0);
    // The first roof sits at x 0, half-screen height, with no gap. Every later roof is chained
    // after its neighbour but takes its height from the first roof's top.
    Place(first, 0, ScreenHalfHeight, 0);
    for (int32_t i = 1; i < Count(); ++i) {
        const TGround& before = *Roof(i - 1);
        Place(*Roof(i), gap, first.Y, before.X + before.Width);
    }
}

void TGrounds::Scroll(float dx) {
    const float step = static_cast<float>(dx * DeltaTime);
    for (int32_t i = 0; i < Count(); ++i) {
        TGround& roof = *Roof(i);
        roof.X += step;
        // A roof is kept until its right edge reaches x 0 or less.
        if (roof.X + roof.Width > 0)
            continue;
        const TGround& before = *Roof(i > 0 ? i - 1 : Count() - 1);
        // The current speed becomes the base gap: speed 400 scaled by 0.4–0.8 gives 160–320 in the
        // rising case.
        Place(roof, std::fabs(dx), before.Y, before.X + before.Width);
    }
}

} // namespace amber
