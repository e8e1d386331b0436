#include <gtest/gtest.h>

#include "dresize.h"

namespace {

TEST(Resize, WorkspaceFitsCentresAndScales) {
    struct Case {
        TVec2i work, window, size, pos;
        float coeff;
    };
    const Case cases[] = {
        // 1024 x 1280 > 768 x 720: full height.
        {{720, 1280}, {1024, 768}, {432, 768}, {296, 0}, 0.6f},
        // A taller window: full width, bars above and below.
        {{720, 1280}, {720, 2000}, {720, 1280}, {0, 360}, 1.0f},
        // Same aspect: fills the window.
        {{720, 1280}, {360, 640}, {360, 640}, {0, 0}, 0.5f},
        // Sizes that do not divide evenly round toward zero.
        {{3, 2}, {100, 100}, {100, 66}, {0, 17}, 100.0f / 3.0f},
        {{2, 3}, {100, 100}, {66, 100}, {17, 0}, 100.0f / 3.0f},
        // Products beyond 32 bits still choose right.
        {{40000, 30000}, {80000, 59999}, {79998, 59999}, {1, 0}, 59999.0f / 30000.0f},
        // A work area without size stays empty instead of dividing by zero.
        {{0, 0}, {800, 600}, {0, 0}, {400, 300}, 0.0f},
    };
    for (const Case& c : cases) {
        TWorkspace ws;
        ws.Setup(c.work, c.window);
        EXPECT_EQ(ws.Size, c.size)
            << c.work.X << "x" << c.work.Y << " in " << c.window.X << "x" << c.window.Y;
        EXPECT_EQ(ws.Pos, c.pos) << c.work.X << "x" << c.work.Y << " in " << c.window.X << "x"
                                 << c.window.Y;
        EXPECT_FLOAT_EQ(ws.Coeff, c.coeff) << c.work.X << "x" << c.work.Y;
        EXPECT_EQ(GetWorkSize(c.work, c.window), c.size);
        EXPECT_FLOAT_EQ(GetResizeCoeff(c.work, c.window), c.coeff);
    }
}

TEST(Resize, CursorMapsBackToWorkUnits) {
    struct Case {
        TVec2f cursor;
        TVec2i pos;
        float coeff;
        TVec2f work;
    };
    const Case cases[] = {
        {{296, 0}, {296, 0}, 0.6f, {0, 0}},
        {{512, 384}, {296, 0}, 0.6f, {360, 640}},
        {{0, 0}, {296, 0}, 0.6f, {-296 / 0.6f, 0}}, // left of the area: negative
        {{100, 500}, {0, 360}, 1.0f, {100, 140}},
    };
    for (const Case& c : cases) {
        const TVec2f w = TransformCursorToWork(c.cursor, c.pos, c.coeff);
        EXPECT_NEAR(w.X, c.work.X, 1e-3) << c.cursor.X << "," << c.cursor.Y;
        EXPECT_NEAR(w.Y, c.work.Y, 1e-3) << c.cursor.X << "," << c.cursor.Y;
    }
}

TEST(Resize, CentrizeRoundsTowardZero) {
    EXPECT_EQ(Centrize({432, 768}, {1024, 768}), TVec2i(296, 0));
    EXPECT_EQ(Centrize({101, 100}, {100, 100}), TVec2i(0, 0));  // -1 div 2 = 0
    EXPECT_EQ(Centrize({103, 100}, {100, 100}), TVec2i(-1, 0)); // -3 div 2 = -1
}

} // namespace
