/*
 * Tests the updater's C exports (opening and closing the session, checking whether a URL exists,
 * downloading, and the progress getters) against one loopback HTTP server that the whole suite
 * shares. Every test starts with the connectivity probe reporting a LAN and a session already
 * open. The captured log is drained before and after each test, so each test compares only the
 * lines it caused. The stall routes, together with AwaitStall, let a second thread close the
 * session while a request is at a known stage. Temporaries counts ".rq"-prefixed files to show
 * that a transfer left no scratch files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "http_fixture.h"
#include "inet.h"
#include "log_capture.h"
#include "rqUpdater.h"
#include "temp_dir.h"

namespace {

// The expected body of the full-download routes, 5000 bytes, which the success log shows as
// "4.88k".
std::vector<uint8_t> Body() {
    std::vector<uint8_t> b;
    for (int i = 0; i < 5000; ++i)
        b.push_back(static_cast<uint8_t>((i * 7 + i / 251) & 0xFF));
    return b;
}

class UpdaterTest : public ::testing::Test {
protected:
    // Started once for the suite and reached through the static pointer. An empty Url means the
    // server script did not come up, and every test would be meaningless.
    static void SetUpTestSuite() {
        server = new LoopbackServer(HTTP_SERVER_SCRIPT);
        ASSERT_FALSE(server->Url().empty());
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // The session opens only while the probe reports a connection;
        // SessionOpensOnlyWhenConnected shows None and Unknown both make the open return 0.
        inet::SetConnectivityProbe([] { return inet::Connection::Lan; });
        ASSERT_EQ(rqInetSessionOpen(), 1);
        // Drops the "Session is Open" line so the test sees only its own log output.
        testlog::Take();
    }
    void TearDown() override {
        // Tests that already closed the session are unaffected, because a second close logs
        // nothing.
        rqInetSessionClose();
        // Resets the probe to an empty function so no test's probe leaks into the next test.
        inet::SetConnectivityProbe({});
        testlog::Take();
    }
    std::string Url(const std::string& path) { return server->Url() + path; }
    // Temporary files left in the scratch folder.
    int Temporaries() {
        int n = 0;
        for (auto& f : std::filesystem::recursive_directory_iterator(dir.path))
            n += f.path().filename().string().rfind(".rq", 0) == 0;
        return n;
    }
    // Waits until the server says the request tagged id reached its stall.
    void AwaitStall(const std::string& id) {
        // Polls on a separate inet::Session, so closing the updater's session does not stop the
        // polling.
        auto session = inet::Session::Open("test");
        // 4000 tries 5 ms apart give the server roughly 20 seconds to report the stall.
        for (int i = 0; i < 4000; ++i) {
            auto r = inet::Request::Open(*session, Url("/reached/" + id), false);
            if (r && r->Status() == 200)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // FAIL() returns only from this helper. The calling test goes on and will usually fail
        // again at its own checks.
        FAIL() << id << " never stalled";
    }

    static LoopbackServer* server;
    TempDir dir;
};
// Out-of-class definition of the shared server pointer, reset to null in TearDownTestSuite.
LoopbackServer* UpdaterTest::server = nullptr;

TEST_F(UpdaterTest, SessionOpensOnlyWhenConnected) {
    // The first close logs at level 1. The repeated close logs nothing, and with no session both
    // calls at 73–74 return 0.
    rqInetSessionClose();
    EXPECT_EQ(testlog::Take(), (std::vector<testlog::Line>{{"Inet > Session is Closed", 1}}));
    rqInetSessionClose();
    EXPECT_TRUE(testlog::Take().empty());
    EXPECT_EQ(rqInetIsFileExists(Url("/ok").c_str()), 0);
    EXPECT_EQ(rqInetDownload(Url("/ok").c_str(), (dir / "x").c_str()), 0);

    // With no connection the open fails and logs at level 2. With Unknown it fails silently, and
    // only Lan brings the session back.
    inet::SetConnectivityProbe([] { return inet::Connection::None; });
    EXPECT_EQ(rqInetSessionOpen(), 0);
    EXPECT_EQ(testlog::Take(), (std::vector<testlog::Line>{{"Inet > Internet Worked?", 2}}));
    inet::SetConnectivityProbe([] { return inet::Connection::Unknown; });
    EXPECT_EQ(rqInetSessionOpen(), 0);
    EXPECT_TRUE(testlog::Take().empty());
    inet::SetConnectivityProbe([] { return inet::Connection::Lan; });
    EXPECT_EQ(rqInetSessionOpen(), 1);
    EXPECT_EQ(testlog::Take(), (std::vector<testlog::Line>{{"Inet > Session is Open", 1}}));
    // A freshly opened session starts with no current file and 0 percent.
    EXPECT_STREQ(rqInetCurrentFile(), "");
    EXPECT_EQ(rqInetCurrentPercent(), 0);
}

TEST_F(UpdaterTest, ExistenceByStatus) {
    struct Case {
        std::string url;
        uint8_t exists;
    };
    // The route names suggest /auth counts as present and a redirect is followed only to another
    // http URL. A closed port, ftp and file URLs all give 0.
    for (const Case& c : {Case{Url("/ok"), 1}, Case{Url("/auth"), 1}, Case{Url("/missing"), 0},
                          Case{Url("/error"), 0}, Case{Url("/redirect"), 1},
                          Case{Url("/redirect-ftp"), 0}, Case{"http://127.0.0.1:1/none", 0},
                          Case{"ftp://127.0.0.1/file", 0}, Case{"file:///etc/hostname", 0}}) {
        EXPECT_EQ(rqInetIsFileExists(c.url.c_str()), c.exists) << c.url;
    }
}

TEST_F(UpdaterTest, DownloadsWriteExactFilesAndNeverFakeSuccess) {
    struct Case {
        std::string route;
        bool ok;
        std::string extraLine; // a line logged before the failure line
        size_t fileSize;       // bytes in place afterwards (npos: no file)
    };
    // npos marks the cases where no output file may exist afterwards.
    const size_t none = std::string::npos;
    for (const Case& c :
         {Case{"/ok", true, "", 5000}, Case{"/redirect", true, "", 5000},
          Case{"/missing", false, "", none}, Case{"/error", false, "", none},
          Case{"/auth", false, "", none},
          Case{"/nolength", false, "Inet > Cannot Receive the Size of a File: " + Url("/nolength"),
               none},
          Case{"/truncated", false, "", none}, Case{"/redirect-ftp", false, "", none}}) {
        SCOPED_TRACE(c.route);
        // Each case writes its own file, named from the route's length and text. For example,
        // "/ok" gives "out3ok.bin" and "/redirect-ftp" gives "out13redirect-ftp.bin".
        std::string file =
            dir / ("out" + std::to_string(c.route.size()) + c.route.substr(1) + ".bin");
        std::string url = Url(c.route);
        EXPECT_EQ(rqInetDownload(url.c_str(), file.c_str()), c.ok ? 1 : 0);
        auto lines = testlog::Take();
        if (c.ok) {
            // The success line carries the size in ShortByteCount's form, and 5000 bytes gives
            // "4.88k".
            EXPECT_EQ(lines,
                      (std::vector<testlog::Line>{
                          {"Inet > Download File Successful: \"" + file + "\" (4.88k)", 1}}));
            EXPECT_EQ(ReadBytes(file), Body());
            // After a success the progress stays at 100 and the current file is the URL, not the
            // local path.
            EXPECT_EQ(rqInetCurrentPercent(), 100);
            EXPECT_STREQ(rqInetCurrentFile(), url.c_str());
        } else {
            std::vector<testlog::Line> expected;
            // Only /nolength logs an extra line, about the missing size, before the common failure
            // line.
            if (!c.extraLine.empty())
                expected.push_back({c.extraLine, 2});
            expected.push_back({"Inet > Cannot Download File: \"" + file + "\"", 2});
            EXPECT_EQ(lines, expected);
        }
        if (c.fileSize == none) {
            EXPECT_FALSE(std::filesystem::exists(file));
        } else {
            EXPECT_EQ(ReadBytes(file).size(), c.fileSize);
        }
        // A failure must not leave the partly written temporary file behind.
        EXPECT_EQ(Temporaries(), 0);
        // A failed download leaves the session usable.
        EXPECT_EQ(rqInetIsFileExists(Url("/ok").c_str()), 1);
    }
}

TEST_F(UpdaterTest, APasswordInTheUrlIsMaskedInTheLog) {
    // user:secret@ goes to the server as Basic authentication; the log line
    // names the URL without the password.
    const std::string base = server->Url(); // http://127.0.0.1:PORT
    const std::string hostPort = base.substr(std::string("http://").size());
    struct Case {
        std::string url;
        std::string logged;
    };
    // Only a password is masked. A bare user name is logged as given, and "@" or ":" in the query
    // is not taken as credentials.
    for (const Case& c :
         {Case{"http://user:secret@" + hostPort + "/nolength",
               "http://user:***@" + hostPort + "/nolength"},
          Case{"http://user@" + hostPort + "/nolength", "http://user@" + hostPort + "/nolength"},
          Case{base + "/nolength?mail=a@b:c", base + "/nolength?mail=a@b:c"}}) {
        SCOPED_TRACE(c.url);
        std::string file = dir / "masked.bin";
        // /nolength is used because its failure logs the URL, which shows how the URL was masked.
        EXPECT_EQ(rqInetDownload(c.url.c_str(), file.c_str()), 0);
        EXPECT_EQ(testlog::Take(), (std::vector<testlog::Line>{
                                       {"Inet > Cannot Receive the Size of a File: " + c.logged, 2},
                                       {"Inet > Cannot Download File: \"" + file + "\"", 2}}));
    }
}

TEST_F(UpdaterTest, EmptyBodyKeepsThePercentAndFoldersAreMadeInPlace) {
    auto cwd = std::filesystem::current_path();
    // The path mixes "/" and "\\". Both act as separators, so the file lands in a/b/c.bin.
    std::string nested = dir.path.string() + "/a\\b/c.bin";
    ASSERT_EQ(rqInetDownload(Url("/ok").c_str(), nested.c_str()), 1);
    EXPECT_EQ(ReadBytes(dir.path.string() + "/a/b/c.bin"), Body());
    // The missing folders are made without changing the working directory.
    EXPECT_EQ(std::filesystem::current_path(), cwd);
    EXPECT_EQ(rqInetCurrentPercent(), 100);
    testlog::Take();
    std::string empty = dir / "empty.bin";
    ASSERT_EQ(rqInetDownload(Url("/empty").c_str(), empty.c_str()), 1);
    // An empty body still ends with 100 percent and an empty file, logged with the size "(0)".
    EXPECT_EQ(rqInetCurrentPercent(), 100);
    EXPECT_TRUE(std::filesystem::exists(empty));
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    EXPECT_EQ(testlog::Take(), (std::vector<testlog::Line>{
                                   {"Inet > Download File Successful: \"" + empty + "\" (0)", 1}}));
    // An empty URL or an empty local path fails at once, without any log line.
    EXPECT_EQ(rqInetDownload("", empty.c_str()), 0);
    EXPECT_EQ(rqInetDownload(Url("/ok").c_str(), ""), 0);
    EXPECT_TRUE(testlog::Take().empty());
}

TEST_F(UpdaterTest, CloseFromAnotherThreadAbortsTheDownload) {
    std::string file = dir / "slow.bin";
    // An existing file that an aborted download must leave untouched.
    WriteFile(file, "the good copy");
    std::thread closer([] {
        // Wait for the first chunk to arrive, then abort.
        while (rqInetCurrentPercent() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        rqInetSessionClose();
    });
    EXPECT_EQ(rqInetDownload(Url("/slow").c_str(), file.c_str()), 0);
    closer.join();
    // An abort in the middle of the body logs these two lines and no "Cannot Download File" line.
    EXPECT_EQ(testlog::Take(), (std::vector<testlog::Line>{{"Inet > Session Was Aborted!", 1},
                                                           {"Inet > Session is Closed", 1}}));
    // What arrived is dropped; the file there before stays as it was.
    EXPECT_EQ(ReadText(file), "the good copy");
    EXPECT_EQ(Temporaries(), 0);
    // The close ended the session, so the check fails and the progress getters return to their
    // empty state.
    EXPECT_EQ(rqInetIsFileExists(Url("/ok").c_str()), 0); // the session is gone
    EXPECT_STREQ(rqInetCurrentFile(), "");
    EXPECT_EQ(rqInetCurrentPercent(), 0);
}

// A close from another thread ends a download whatever it waits for: a
// server that never answers, one that sent its headers only, one that
// stopped in the middle of the body. Nothing here waits for a time-out.
TEST_F(UpdaterTest, CloseAbortsATransferAtAnyStage) {
    struct Case {
        std::string route;
        bool inLoop; // the download had begun reading the body
    };
    int n = 0;
    for (const Case& c :
         {Case{"/stall-answer", false}, Case{"/stall-headers", false}, Case{"/stall-body", true}}) {
        SCOPED_TRACE(c.route);
        // Each case ends with the session closed, so it is opened again. On the first pass it is
        // already open from SetUp, and the open still returns 1.
        ASSERT_EQ(rqInetSessionOpen(), 1);
        testlog::Take();
        // A unique id ties the stalled request to the AwaitStall poll for that case.
        std::string id = "close" + std::to_string(++n);
        std::string file = dir / (id + ".bin");
        WriteFile(file, "old");
        // Starts at 1 so the check at 238 proves the download itself returned 0.
        rqBool result = 1;
        std::thread download(
            [&] { result = rqInetDownload(Url(c.route + "?id=" + id).c_str(), file.c_str()); });
        AwaitStall(id);
        // For the body stage, waiting for progress makes sure the close lands while the download
        // is in its read loop.
        if (c.inLoop)
            while (rqInetCurrentPercent() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        rqInetSessionClose();
        download.join();
        EXPECT_EQ(result, 0);
        std::vector<testlog::Line> expected;
        // An abort inside the body loop logs "Aborted" and then "Closed". An abort before the body
        // logs "Closed" followed by the ordinary failure line.
        if (c.inLoop)
            expected = {{"Inet > Session Was Aborted!", 1}, {"Inet > Session is Closed", 1}};
        else
            expected = {{"Inet > Session is Closed", 1},
                        {"Inet > Cannot Download File: \"" + file + "\"", 2}};
        EXPECT_EQ(testlog::Take(), expected);
        EXPECT_EQ(ReadText(file), "old");
        EXPECT_EQ(Temporaries(), 0);
    }
    // An existence check waiting for an answer ends too.
    ASSERT_EQ(rqInetSessionOpen(), 1);
    rqBool exists = 1;
    std::thread check([&] { exists = rqInetIsFileExists(Url("/stall-answer?id=exists").c_str()); });
    AwaitStall("exists");
    rqInetSessionClose();
    check.join();
    EXPECT_EQ(exists, 0);
}

// A server that stops sending fails the transfer once no byte came for the
// stall time (30 s by default, shortened here), logged as any failure.
TEST_F(UpdaterTest, StallingServerFailsTheTransfer) {
    // Shortened so each stalled route fails within about 300 ms. It is set back to
    // inet::kStallTimeout at the end.
    InetSetStallTimeout(std::chrono::milliseconds(300));
    int n = 0;
    // No reopen is needed between cases, because a stall failure keeps the session open.
    for (std::string route : {"/stall-answer", "/stall-headers", "/stall-body"}) {
        SCOPED_TRACE(route);
        std::string id = "stall" + std::to_string(++n);
        std::string file = dir / (id + ".bin");
        WriteFile(file, "old");
        EXPECT_EQ(rqInetDownload(Url(route + "?id=" + id).c_str(), file.c_str()), 0);
        EXPECT_EQ(testlog::Take(), (std::vector<testlog::Line>{
                                       {"Inet > Cannot Download File: \"" + file + "\"", 2}}));
        EXPECT_EQ(ReadText(file), "old");
        EXPECT_EQ(Temporaries(), 0);
    }
    EXPECT_EQ(rqInetIsFileExists(Url("/stall-answer?id=stall-exists").c_str()), 0);
    // The session stays usable.
    std::string good = dir / "good.bin";
    EXPECT_EQ(rqInetDownload(Url("/ok").c_str(), good.c_str()), 1);
    EXPECT_EQ(ReadBytes(good), Body());
    InetSetStallTimeout(inet::kStallTimeout);
}

// A download that fails part-way never replaces the good file of that name.
TEST_F(UpdaterTest, ShortDownloadKeepsTheOldFile) {
    std::string file = dir / "update.bin";
    WriteFile(file, "the good copy");
    // The truncated route with announce=100000 fails, and the file already at that name keeps its
    // bytes.
    EXPECT_EQ(rqInetDownload(Url("/truncated?announce=100000").c_str(), file.c_str()), 0);
    EXPECT_EQ(testlog::Take(),
              (std::vector<testlog::Line>{{"Inet > Cannot Download File: \"" + file + "\"", 2}}));
    EXPECT_EQ(ReadText(file), "the good copy");
    EXPECT_EQ(Temporaries(), 0);
    // A whole download replaces it.
    EXPECT_EQ(rqInetDownload(Url("/ok").c_str(), file.c_str()), 1);
    EXPECT_EQ(ReadBytes(file), Body());
}

TEST_F(UpdaterTest, LocalNamesKeepColonsAndLongNames) {
    struct Case {
        std::string local;    // under the scratch folder
        std::string written;  // where the file lands
        std::string noFolder; // a folder that must not appear ("" for none)
    };
    // A 250-character name still downloads, so the scratch name used beside it must fit the
    // folder's limit.
    std::string longName(250, 'n');
    // A colon stays part of the file name and does not split off a folder or drive: "sub/a:b.bin"
    // must not create "sub/a". A backslash still separates folders, so "x:y\\z.bin" lands in
    // folder "x:y".
    for (const Case& c : {Case{"sub/a:b.bin", "sub/a:b.bin", "sub/a"},
                          Case{"x:y\\z.bin", "x:y/z.bin", "x"}, Case{longName, longName, ""}}) {
        SCOPED_TRACE(c.local);
        std::string local = dir.path.string() + "/" + c.local;
        EXPECT_EQ(rqInetDownload(Url("/ok").c_str(), local.c_str()), 1);
        EXPECT_EQ(ReadBytes(dir / c.written), Body());
        if (!c.noFolder.empty()) {
            EXPECT_FALSE(std::filesystem::exists(dir / c.noFolder));
        }
    }
    EXPECT_EQ(Temporaries(), 0);
}

TEST(ShortByteCount, Forms) {
    struct Case {
        uint64_t bytes;
        const char* text;
    };
    // Below 1024 the count is a plain integer. Above that it is scaled by 1024 into k, M, G or T
    // with up to two decimals, and trailing zeros are dropped: 1536 → 1.5k, 5000/1024 = 4.8828 →
    // 4.88k. 1048575 rounds to 1024k instead of moving up to M. T is the largest unit, so 2^50
    // bytes prints as 1024T.
    for (const Case& c :
         {Case{0, "0"}, Case{532, "532"}, Case{1023, "1023"}, Case{1024, "1k"}, Case{1536, "1.5k"},
          Case{5000, "4.88k"}, Case{1048575, "1024k"}, Case{1048576, "1M"}, Case{3ull << 30, "3G"},
          Case{5ull << 40, "5T"}, Case{1ull << 50, "1024T"}}) {
        EXPECT_EQ(ShortByteCount(c.bytes), c.text) << c.bytes;
    }
}

} // namespace
