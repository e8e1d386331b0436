// Map objects as read from their descriptions, and the frame maths of
// animations on fake textures ("WxH" files, no GL).
#include <gtest/gtest.h>

#include "djsonmerge.h"
#include "mapa_fixture.h"

namespace mapatest {
namespace {

using MapaObjects = MapaFixture;

// Six descriptions from empty to odd: a full one, a triangle with x3 and y2 left out, a polygon
// with a non-number coordinate, an unknown shape with a mixed sub list, and a bare number. A
// colour string is read as RRGGBBAA and stored with alpha in the top byte, so "ff000080" gives
// 0x800000FF.
TEST_F(MapaObjects, DescriptionsAndTheirDefaults) {
    Write("main.json", R"({ objects: [
        {},
        { x: 5, y: -7, color: "ff000080", w: 10, h: "tall",
          shape: { type: circle, radius: 30, color: "00ff00ff" }, bounds: [1, 2] },
        { shape: { type: "triangle", x1: -20, y1: 0, x2: 20, y3: -50 } },
        { shape: { type: "polygon", coords: [0, 0, 10, 0, 10, "x", 0, 10] } },
        { shape: { type: "star" }, sub: [ { x: 1 }, 7, { sub: [ { y: 2 } ] } ] },
        8 ] })");
    TMapa m;
    Load(m, "main.json");
    ASSERT_EQ(m.FObjects.size(), 6u);
    const TMapaObject& plain = m.FObjects[0];
    EXPECT_EQ(plain.X, 0);
    EXPECT_EQ(plain.Color, 0xFFFFFFFFu);
    EXPECT_EQ(plain.Shape, MS_NONE);
    EXPECT_FALSE(plain.HasBounds);
    EXPECT_EQ(plain.JsonAnim, nullptr);

    const TMapaObject& circle = m.FObjects[1];
    EXPECT_EQ(circle.X, 5);
    EXPECT_EQ(circle.Y, -7);
    // The object's colour; a colour inside the shape is not read.
    EXPECT_EQ(circle.Color, 0x800000FFu);
    EXPECT_TRUE(circle.HasW);
    EXPECT_EQ(circle.W, 10);
    // h is the string "tall", so the object is left without a height rather than given one of 0.
    EXPECT_FALSE(circle.HasH);
    EXPECT_EQ(circle.Shape, MS_CIRCLE);
    EXPECT_EQ(circle.Radius, 30);
    EXPECT_TRUE(circle.HasBounds);
    // The two given bounds are padded with zeros up to four values.
    EXPECT_EQ(std::vector<int32_t>(circle.Bounds, circle.Bounds + 4),
              (std::vector<int32_t>{1, 2, 0, 0}));

    const TMapaObject& tri = m.FObjects[2];
    EXPECT_EQ(tri.Shape, MS_TRIANGLE);
    // Absent coordinates read as 0: y2 is the fourth value and x3 the fifth.
    EXPECT_EQ(tri.Coords, (std::vector<int32_t>{-20, 0, 20, 0, 0, -50}));

    EXPECT_EQ(m.FObjects[3].Shape, MS_POLYGON);
    // The string "x" in the coordinate list is read as 0, and its neighbours keep their places.
    EXPECT_EQ(m.FObjects[3].Coords, (std::vector<int32_t>{0, 0, 10, 0, 10, 0, 0, 10}));

    const TMapaObject& tree = m.FObjects[4];
    EXPECT_EQ(tree.Shape, MS_NONE);
    ASSERT_EQ(tree.Sub.size(), 3u);
    EXPECT_EQ(tree.Sub[0].X, 1);
    EXPECT_EQ(tree.Sub[1].Json, EmptyJson()); // a non-object counts as empty
    ASSERT_EQ(tree.Sub[2].Sub.size(), 1u);
    EXPECT_EQ(tree.Sub[2].Sub[0].Y, 2);
    EXPECT_EQ(m.FObjects[5].Json, EmptyJson());
    // A circle of the default radius has 141 vertices.
    Write("main.json", "{ objects: [ { shape: { type: circle } } ] }");
    // The object is rewritten without a radius, so the reload must bring in the default of 200.
    EXPECT_TRUE(m.Reload());
    EXPECT_EQ(m.FObjects[0].Radius, 200);
}

// The cell size is the texture size divided by the grid, rounded down. Indices past the last
// column go on to the next row: 100 / 3 gives 33-wide cells, and index 3 falls in column 0 of row
// 1, at y = 30. With sizes raised to 1, index 2 lands at y = 2 * 64 = 128.
TEST(ComputeSprite, GridCellsOfTheTexture) {
    struct Case {
        int32_t index;
        TVec2i size;
        TSpriteGrid grid;
        TRect2i want;
    };
    const Case cases[] = {
        {5, {256, 128}, {4, 2, 0, 8}, Rect2i(64, 64, 64, 64)},
        {0, {256, 128}, {4, 2, 0, 8}, Rect2i(0, 0, 64, 64)},
        {3, {100, 30}, {3, 1, 0, 3}, Rect2i(0, 30, 33, 30)},  // beyond the grid: next row
        {2, {64, 64}, {0, -1, 0, 0}, Rect2i(0, 128, 64, 64)}, // sizes below 1 count as 1
        {1, {0, 0}, {2, 2, 0, 4}, Rect2i(0, 0, 0, 0)},        // a texture that failed
    };
    for (const Case& c : cases) {
        const TRect2i r = TJsonAnimation::ComputeSprite(c.index, c.size, c.grid);
        EXPECT_EQ(r, c.want) << c.index << ": " << r.P.X << "," << r.P.Y << " " << r.S.X << "x"
                             << r.S.Y;
    }
}

// Builds one animation straight from a document, with no map around it, on a manager whose upload
// and free go to the fake hooks.
struct AnimFixture : MapaFixture {
    using TJsonHolder = std::unique_ptr<TJson, FreeObject>;
    TMan man;
    TJsonHolder doc;
    TJsonAnimation anim;

    void SetUp() override {
        MapaFixture::SetUp();
        man.FUpload = &FakeUpload;
        man.FFree = &FakeFree;
    }
    void TearDown() override {
        // The animation is finished before the document it was built from is released.
        anim.Done();
        doc.reset();
        MapaFixture::TearDown();
    }
    // Builds the animation of a document "{ base: {...}, anim: {...} }".
    void Build(const std::string& text) {
        Write("anim.json", text);
        doc.reset(TJson::Create());
        ASSERT_TRUE(ParseJson(TData("anim.json"), *doc, false));
        // A missing "base" or "anim" is passed on as the empty object.
        anim.Init(&man, nullptr, nullptr, doc->Get("base", EmptyJson()),
                  doc->Get("anim", EmptyJson()), 0);
    }
    // Each frame's EndT, its end time counted from the start of the loop.
    std::vector<int32_t> Ends() const {
        std::vector<int32_t> ends;
        for (const TCachedFrame& f : anim.FCached)
            ends.push_back(f.EndT);
        return ends;
    }
};

// A 4x2 grid on 256x128 gives 64x64 cells. Eight frames of dt 100 end at 100 through 800. "tex"
// wins over "texture", whose file is never written.
TEST_F(AnimFixture, AGridOfFramesSharesOneTexture) {
    Write("grid.tex", "256x128");
    Build(R"({ anim: { tex: "grid.tex", texture: "other.tex", dt: 100,
                       sprite: { w: 4, h: 2, s: 2, f: 10 } } })");
    // "c" defaults to f - s.
    EXPECT_EQ(Ends(), (std::vector<int32_t>{100, 200, 300, 400, 500, 600, 700, 800}));
    EXPECT_EQ(anim.FCached[5].Sprite, Rect2i(64, 64, 64, 64));
    EXPECT_EQ(anim.FCached[0].Sprite, Rect2i(0, 0, 64, 64)); // "s" only changes the count
    EXPECT_EQ(uploads.count, 1);
    ASSERT_EQ(man.FResources.size(), 1u);
    // One texture, held once by each of the eight frames.
    EXPECT_EQ(man.FResources[0].Ref, 8);
}

TEST_F(AnimFixture, ExplicitFramesTheirTimesTexturesAndRectangles) {
    Write("a.tex", "40x20");
    Write("b.tex", "80x80");
    Build(R"({ anim: { texture: "a.tex", dt: 10, sprite: { w: 2, h: 2 }, frames: [
        { sprite: { r: [1, 2] } },
        { dt: 20, t: 50, tex: "b.tex", sprite: { f: 3 }, set: { a: 1 }, merge: { b: 2 } },
        { dt: 5, texture: "b.tex" },
        7 ] } })");
    // Frame 1's "t" moves the end of frame 0; frame 1 keeps end 10 + 20.
    EXPECT_EQ(Ends(), (std::vector<int32_t>{50, 30, 35, 45}));
    // Frame 0's "r" gives only a position, so its size stays 0x0.
    EXPECT_EQ(anim.FCached[0].Sprite, Rect2i(1, 2, 0, 0));
    EXPECT_EQ(anim.FCached[1].Sprite, Rect2i(40, 40, 40, 40)); // cell 3 of b.tex
    EXPECT_EQ(anim.FCached[2].Sprite, Rect2i(0, 0, 0, 0));     // no "sprite"
    EXPECT_EQ(anim.FCached[0].Tex.Value.Width, 40);
    EXPECT_EQ(anim.FCached[1].Tex.Value.Width, 80);
    EXPECT_EQ(anim.FCached[2].Tex.Value.Width, 80);
    EXPECT_EQ(anim.FCached[3].Tex.Value.Width, 40); // a non-object frame: the defaults
    ASSERT_NE(anim.FCached[1].SetOp, nullptr);
    EXPECT_EQ(JsonToString(anim.FCached[1].MergeOp), "{ \"b\" : 2 }");
    // b.tex is uploaded once, although two frames use it.
    EXPECT_EQ(uploads.count, 2);
}

// Three 100 ms frames make a loop of 300. Time wraps modulo 300, and a zero or negative step
// leaves both index and time alone. A time equal to a frame's end already shows the next frame.
TEST_F(AnimFixture, AnimateStepsWrapsAndIgnoresTimeGoingBack) {
    Write("a.tex", "8x8");
    Build(R"({ anim: { tex: "a.tex", frames: [ { dt: 100 }, { dt: 100 }, { dt: 100 } ] } })");
    struct Step {
        int32_t dt;
        int32_t index;
        int32_t time;
    };
    const Step steps[] = {
        {50, 0, 50},    {60, 1, 110}, {0, 1, 110},
        {-40, 1, 110},  {200, 0, 10}, // through frame 2 and around the loop
        {1000, 1, 110},               // 1010 wraps to 110: frame 1
        {290, 1, 100},                // 400 wraps to 100, the end of frame 0 exactly
    };
    for (const Step& s : steps) {
        anim.Animate(s.dt);
        EXPECT_EQ(anim.FCurrentIndex, s.index) << s.dt;
        EXPECT_EQ(anim.FTime, s.time) << s.dt;
    }
}

// Three cases: frames without durations, a grid with no dt, and a negative dt beside a positive
// one. None of them gives a loop to play.
TEST_F(AnimFixture, WithoutDurationsTheAnimationRestsOnItsFirstFrame) {
    Write("a.tex", "8x8");
    for (const char* text : {R"({ anim: { tex: "a.tex", frames: [ {}, {}, {} ] } })",
                             R"({ anim: { tex: "a.tex", sprite: { w: 2, c: 2 } } })",
                             R"({ anim: { tex: "a.tex", frames: [ { dt: -5 }, { dt: 3 } ] } })"}) {
        // Each text starts from a finished animation.
        anim.Done();
        Build(text);
        for (int32_t dt : {1000, 30, 30, 1})
            anim.Animate(dt);
        EXPECT_EQ(anim.FCurrentIndex, 0) << text;
        EXPECT_TRUE(anim.FResting) << text;
    }
}

// A huge count is capped at MAX_FRAMES, while a zero or negative count leaves no frames at all.
TEST_F(AnimFixture, FrameCountsAreBounded) {
    Write("a.tex", "8x8");
    Build(R"({ anim: { tex: "a.tex", dt: 1, sprite: { c: 2147483647 } } })");
    EXPECT_EQ(anim.FCached.size(), size_t(TJsonAnimation::MAX_FRAMES));
    Build(R"({ anim: { tex: "a.tex", dt: 1, sprite: { s: 5 } } })"); // f - s = 0
    EXPECT_TRUE(anim.FCached.empty());
    Build(R"({ anim: { tex: "a.tex", dt: 1, sprite: { c: -3 } } })");
    EXPECT_TRUE(anim.FCached.empty());
    // Animating an empty animation must neither step nor wrap.
    anim.Animate(100); // nothing to step through
    EXPECT_EQ(anim.FCurrentIndex, 0);
}

// Frame textures are watched like the map's own files, including the one that does not exist yet.
// An unknown animation name leaves the object without one, and a.tex is uploaded once for both
// frames of "spin".
TEST_F(MapaObjects, AnimationTexturesAreFilesOfTheMapAndSurviveReloadsUnchanged) {
    Write("a.tex", "16x16");
    Write("main.json", R"({ animations: { spin: { tex: "a.tex", dt: 50, sprite: { c: 2 } },
                                          gone: { tex: "none.tex", dt: 50, sprite: { c: 1 } } },
                            objects: [ { anim: "spin" }, { anim: "gone" }, { anim: "other" } ] })");
    TMapa m;
    Load(m, "main.json");
    EXPECT_NE(m.FObjects[0].JsonAnim, nullptr);
    EXPECT_EQ(m.FObjects[0].Anim->FCached.size(), 2u);
    EXPECT_FALSE(m.FObjects[1].Anim->FCached[0].HasTex);
    EXPECT_EQ(m.FObjects[2].JsonAnim, nullptr);
    EXPECT_EQ(uploads.count, 1);
    std::vector<std::string> deps;
    for (const TMapa::TDep& d : m.FDeps)
        deps.push_back(d.Trigger.FFileName);
    EXPECT_EQ(deps, (std::vector<std::string>{"main.json", "a.tex", "none.tex"}));

    // Another file changed: the objects are rebuilt on the texture they had.
    Write("main.json", R"({ animations: { spin: { tex: "a.tex", dt: 50, sprite: { c: 3 } } },
                            objects: [ { anim: "spin" } ] })");
    // The map changed but a.tex did not, so the frames are rebuilt on the texture already
    // uploaded, with nothing freed.
    EXPECT_TRUE(m.Reload());
    EXPECT_EQ(m.FObjects[0].Anim->FCached.size(), 3u);
    EXPECT_EQ(uploads.count, 1);
    EXPECT_TRUE(uploads.freed.empty());
    // The texture changed: uploaded again, the old one freed.
    Write("a.tex", "32x32");
    EXPECT_TRUE(m.Reload());
    EXPECT_EQ(uploads.count, 2);
    // Id 1 is the texture from the first fake upload.
    EXPECT_EQ(uploads.freed, (std::vector<uint32_t>{1}));
    EXPECT_EQ(m.FObjects[0].Anim->FCached[2].Tex.Value.Width, 32);
    // A missing frame texture that appears reloads the map too.
    Write("main.json", R"({ animations: { gone: { tex: "none.tex", sprite: { c: 1 } } },
                            objects: [ { anim: "gone" } ] })");
    EXPECT_TRUE(m.Reload());
    Write("none.tex", "4x4");
    // none.tex appearing is itself a change to a watched file, so this reload happens without
    // touching main.json.
    EXPECT_TRUE(m.Reload());
    EXPECT_TRUE(m.FObjects[0].Anim->FCached[0].HasTex);
}

} // namespace
} // namespace mapatest
