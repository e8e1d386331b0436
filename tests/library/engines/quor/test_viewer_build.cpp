// The viewer build of the engine: no sound, the traced update step, circle
// segments, file stamps and the texture manager (with a fake upload, no GL).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "DDrawViewer.h"
#include "dexception.h"
#include "QuorTexMan.h"
#include "Quor.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "quorviewer.XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const fs::path p = path / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
};

// Sets a file's modification time to sec seconds and nsec nanoseconds.
void SetMTime(const std::string& file, time_t sec, long nsec) {
    const timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(ViewerEngine, HasMusicButNoSound) {
    EXPECT_EQ(Eng.FAudio, nullptr);
    EXPECT_NE(Eng.FMusic, nullptr);
    EXPECT_NE(Eng.FDraw, nullptr);
    EXPECT_NE(Eng.FControl, nullptr);
}

int gUpdates = 0;
void CountUpdate(TEngine) {
    ++gUpdates;
}

TEST(ViewerEngine, UpdateIsTracedWithAndWithoutACallback) {
    Eng.FLastUpdateTime = 42;
    Eng.FUpdate = nullptr;
    testing::internal::CaptureStdout();
    Eng.Update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "0000000042 G OEngine.Update\n0000000042 G OEngine.Update done\n");
    gUpdates = 0;
    Eng.InitUpdateFunc(&CountUpdate, 30);
    testing::internal::CaptureStdout();
    Eng.Update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "0000000042 G OEngine.Update\n0000000042 G OEngine.Update proc\n"
              "0000000042 G OEngine.Update done\n");
    EXPECT_EQ(gUpdates, 1);
    Eng.InitUpdateFunc(nullptr, 30);
    Eng.FLastUpdateTime = 0;
}

TEST(CircleSegments, SquareRootOfTheRadiusTimesTenAtLeastThree) {
    struct Case {
        float radius;
        int32_t want;
    };
    const Case cases[] = {{0, 3},      {0.05f, 3}, {0.09f, 3},  {0.25f, 5}, {100, 100},
                          {-100, 100}, {200, 141}, {2.25f, 15}, {NAN, 3},   {1e6f, 10000}};
    for (const Case& c : cases)
        EXPECT_EQ(GetCircleSegments(c.radius), c.want) << c.radius;
}

TEST(FileStamp, MissingIsMinusOneAndSubSecondChangesCount) {
    TempDir dir;
    int64_t size = 99;
    EXPECT_EQ(GetFileStamp((dir.path / "none").string(), &size), -1);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(GetFileStamp(""), -1);
    const std::string f = dir.Write("a.txt", "12345");
    SetMTime(f, 1700000000, 100000000);
    const int64_t first = GetFileStamp(f, &size);
    EXPECT_EQ(size, 5);
    SetMTime(f, 1700000000, 600000000); // half a second later, same second
    const int64_t second = GetFileStamp(f);
    EXPECT_LT(first, second);
    EXPECT_EQ(second - first, 500000000);
}

// Fake upload: every call is a new texture whose id counts the uploads.
int gUploads = 0;
std::vector<uint32_t> gFreed;
TGraphTex FakeUpload(TDraw*, TData data, bool) {
    data.Done();
    ++gUploads;
    return TGraphTex{uint32_t(gUploads), 64, 32};
}
void FakeFree(TDraw*, const TGraphTex& tex) {
    gFreed.push_back(tex.Id);
}

struct TexManFixture : ::testing::Test {
    TempDir dir;
    TMan man;
    std::string file;
    void SetUp() override {
        gUploads = 0;
        gFreed.clear();
        man.FUpload = &FakeUpload;
        man.FFree = &FakeFree;
        file = dir.Write("frames.tga", "not decoded by the fake");
        SetMTime(file, 1700000000, 0);
    }
    void Upload(TTexRes& res, bool mipmap = true) {
        res.Init(&man, nullptr);
        res.Upload(TData(file), mipmap);
    }
};

TEST_F(TexManFixture, SameFileSharesOneTextureAndCountsItsUsers) {
    TTexRes a, b;
    Upload(a);
    Upload(b);
    EXPECT_EQ(gUploads, 1);
    EXPECT_EQ(a.Value.Id, 1u);
    EXPECT_EQ(b.Value.Id, 1u);
    ASSERT_EQ(man.FResources.size(), 1u);
    EXPECT_EQ(man.FResources[0].Ref, 2);
    EXPECT_EQ(man.FResources[0].Name,
              "data " + file + " mipmap=true ts=1700000000000000000 size=23");
    EXPECT_EQ(man.FResources[0].Hash, TTexRes::CalcHash(man.FResources[0].Name));
    // The mipmap flag is part of what is shared.
    TTexRes c;
    Upload(c, false);
    EXPECT_EQ(gUploads, 2);
    EXPECT_EQ(man.FResources.size(), 2u);
}

TEST_F(TexManFixture, UploadingTheSameUnchangedFileAgainKeepsTheTexture) {
    TTexRes a;
    Upload(a);
    a.Upload(TData(file), true);
    EXPECT_EQ(gUploads, 1);
    EXPECT_EQ(man.FResources[0].Ref, 1);
}

TEST_F(TexManFixture, ATouchedFileGetsANewEntryAndTheOldOneLosesItsUser) {
    TTexRes a, b;
    Upload(a);
    SetMTime(file, 1700000000, 1000000); // one millisecond later
    Upload(b);
    EXPECT_EQ(gUploads, 2);
    ASSERT_EQ(man.FResources.size(), 2u);
    EXPECT_NE(man.FResources[0].Name, man.FResources[1].Name);
    EXPECT_EQ(b.Value.Id, 2u);
    EXPECT_EQ(a.Value.Id, 1u); // still shows the old state
    a.Upload(TData(file), true);
    EXPECT_EQ(a.Value.Id, 2u);
    EXPECT_EQ(man.FResources[0].Ref, 0);
    EXPECT_EQ(man.FResources[1].Ref, 2);
}

TEST_F(TexManFixture, ARewriteWithinOneClockTickUploadsTheNewImage) {
    TTexRes a, b;
    Upload(a);
    // Another image of another size, written at the very same stamp: the map's
    // reload trigger sees the size, and so must the manager.
    dir.Write("frames.tga", "another image, longer than the first");
    SetMTime(file, 1700000000, 0);
    Upload(b);
    EXPECT_EQ(gUploads, 2);
    EXPECT_EQ(b.Value.Id, 2u);
    a.Upload(TData(file), true);
    EXPECT_EQ(a.Value.Id, 2u);
    ASSERT_EQ(man.FResources.size(), 2u);
    EXPECT_EQ(man.FResources[0].Ref, 0);
    EXPECT_EQ(man.FResources[1].Ref, 2);
}

// Uploads that fail: no image format takes the data (texture 0), or a format
// that took it meets the end of a half-written file (a fatal report that a
// reload catches).
TGraphTex NoFormatUpload(TDraw*, TData data, bool) {
    data.Done();
    return TGraphTex{};
}
TGraphTex ShortReadUpload(TDraw*, TData data, bool) {
    data.Done();
    RaiseException("File frames.tga: short read");
}

TEST_F(TexManFixture, AFailedUploadLeavesNoEntryAndTheNextOneTriesAgain) {
    for (TMan::TUpload failing : {&NoFormatUpload, &ShortReadUpload}) {
        gUploads = 0;
        TTexRes a;
        a.Init(&man, nullptr);
        // Held a good texture of an earlier state of the file.
        SetMTime(file, 1700000000, 0);
        a.Upload(TData(file), true);
        ASSERT_EQ(a.Value.Id, 1u);
        SetMTime(file, 1700000005, 0);
        man.FUpload = failing;
        {
            TFatalTrap trap;
            try {
                a.Upload(TData(file), true);
            } catch (const EFatalError&) {
            }
        }
        man.FUpload = &FakeUpload;
        EXPECT_EQ(a.Value.Id, 0u);
        EXPECT_EQ(a.FName, "");
        ASSERT_EQ(man.FResources.size(), 1u); // the earlier state only, now unused
        EXPECT_EQ(man.FResources[0].Ref, 0);
        // Uploaded again, not found as a texture 0.
        TTexRes b;
        Upload(b);
        EXPECT_EQ(gUploads, 2);
        EXPECT_EQ(b.Value.Id, 2u);
        a.Upload(TData(file), true);
        EXPECT_EQ(a.Value.Id, 2u);
        EXPECT_EQ(man.FResources.back().Ref, 2);
        a.Done();
        b.Done();
        man.Purge(nullptr);
        EXPECT_TRUE(man.FResources.empty());
    }
}

TEST_F(TexManFixture, DoneKeepsTheEntryAndPurgeFreesOnlyUnusedOnes) {
    {
        TTexRes a;
        Upload(a);
        a.Done();
        a.Done(); // once only
        EXPECT_EQ(man.FResources[0].Ref, 0);
        // Made again before a purge: found, not uploaded again.
        TTexRes again;
        Upload(again);
        EXPECT_EQ(gUploads, 1);
        EXPECT_EQ(man.FResources[0].Ref, 1);
        SetMTime(file, 1700000001, 0);
        TTexRes newer;
        Upload(newer);
        again.Done();
        man.Purge(nullptr);
        EXPECT_EQ(gFreed, (std::vector<uint32_t>{1}));
        ASSERT_EQ(man.FResources.size(), 1u);
        EXPECT_EQ(man.FResources[0].Ref, 1);
    } // newer goes out of scope: its user is given back
    EXPECT_EQ(man.FResources[0].Ref, 0);
    man.Purge(nullptr);
    EXPECT_EQ(gFreed, (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(man.FResources.empty());
}

TEST_F(TexManFixture, UploadLogsTheHashAndKey) {
    TTexRes a;
    a.Init(&man, &Eng);
    testing::internal::CaptureStdout();
    a.Upload(TData(file), true);
    const std::string key = "data " + file + " mipmap=true ts=1700000000000000000 size=23";
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", TTexRes::CalcHash(key));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "0000000000 DE " + std::string(hex) + " \"" + key + "\"\n");
}

} // namespace
