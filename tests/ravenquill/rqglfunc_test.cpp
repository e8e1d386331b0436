// Texture coordinates of the drawing exports' quads (corners in drawing
// order: top-left, top-right, bottom-left, bottom-right).
#include <gtest/gtest.h>

#include "rqGLFunc.h"

namespace {

using rq::gl::Corners;

// Compares u and v at all four corners, tagging each mismatch with its corner index.
void ExpectCorners(const Corners& c, const float (&u)[4], const float (&v)[4]) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(c.u[i], u[i]) << "corner " << i;
        EXPECT_FLOAT_EQ(c.v[i], v[i]) << "corner " << i;
    }
}

// Flip 1 swaps u (left-right mirror), 2 swaps v (upside down), 3 does both; 200, outside 0 to 3,
// gives flip 0's corners.
TEST(DrawingCorners, FlipTableRowsAndOutOfRangeFlip) {
    ExpectCorners(rq::gl::TextureCorners(0), {0, 1, 0, 1}, {0, 0, 1, 1});
    ExpectCorners(rq::gl::TextureCorners(1), {1, 0, 1, 0}, {0, 0, 1, 1});
    ExpectCorners(rq::gl::TextureCorners(2), {0, 1, 0, 1}, {1, 1, 0, 0});
    ExpectCorners(rq::gl::TextureCorners(3), {1, 0, 1, 0}, {1, 1, 0, 0});
    ExpectCorners(rq::gl::TextureCorners(200), {0, 1, 0, 1}, {0, 0, 1, 1});
}

TEST(DrawingCorners, SpriteFramesCountRowByRow) {
    // Frame 6 of a 4x2 sheet: column 2 of the second row.
    ExpectCorners(rq::gl::SpriteCorners(4, 2, 6, 0), {0.5f, 0.75f, 0.5f, 0.75f},
                  {0.5f, 0.5f, 1, 1});
    // Flip 1 mirrors the frame inside its own cell, so u runs 0.75 to 0.5 while v is unchanged.
    ExpectCorners(rq::gl::SpriteCorners(4, 2, 6, 1), {0.75f, 0.5f, 0.75f, 0.5f},
                  {0.5f, 0.5f, 1, 1});
    ExpectCorners(rq::gl::SpriteCorners(4, 2, 6, 2), {0.5f, 0.75f, 0.5f, 0.75f},
                  {1, 1, 0.5f, 0.5f});
    ExpectCorners(rq::gl::SpriteCorners(4, 2, 6, 3), {0.75f, 0.5f, 0.75f, 0.5f},
                  {1, 1, 0.5f, 0.5f});
    // Flip 7 is out of range and yields the unflipped frame, as flip 0 does.
    ExpectCorners(rq::gl::SpriteCorners(4, 2, 6, 7), {0.5f, 0.75f, 0.5f, 0.75f},
                  {0.5f, 0.5f, 1, 1});
}

TEST(DrawingCorners, ClipTexelsOverTheBoundTextureSize) {
    // Read as a 32x16 texel rectangle at (16, 8) on a 64x32 texture: u goes from 16/64 to 48/64, v
    // from 8/32 to 24/32.
    ExpectCorners(rq::gl::ClipCorners(16, 8, 32, 16, 64, 32), {0.25f, 0.75f, 0.25f, 0.75f},
                  {0.25f, 0.25f, 0.75f, 0.75f});
}

} // namespace
