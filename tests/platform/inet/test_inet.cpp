/*
 * Checks the inet layer against a LoopbackServer that runs HTTP_SERVER_SCRIPT once for the whole
 * suite, while each test opens its own Session. Request::Open either gives a request whose Status
 * and ContentLength can be read, or gives null and fills the optional error text. Read returns the
 * byte count, then 0 at the end of the body, or -1 when the body is cut short, and it returns
 * early when its stop flag is false. ConnectionOf sorts lists of interface flags, and
 * ConnectedState can have its probe replaced and then restored.
 */
#include <gtest/gtest.h>

#include <net/if.h>

#include <atomic>

#include "http_fixture.h"
#include "inet.h"

namespace {

class InetTest : public ::testing::Test {
protected:
    // The server is a static raw pointer, so it is built once before the first test and deleted
    // after the last one. The session member is new for each test.
    static void SetUpTestSuite() { server = new LoopbackServer(HTTP_SERVER_SCRIPT); }
    static void TearDownTestSuite() { delete server; }
    std::string Url(const std::string& p) { return server->Url() + p; }
    static LoopbackServer* server;
    std::unique_ptr<inet::Session> session = inet::Session::Open("test agent");
};
LoopbackServer* InetTest::server = nullptr;

TEST_F(InetTest, StatusLengthAndChunkedReads) {
    ASSERT_FALSE(server->Url().empty());
    struct Case {
        std::string path;
        int status;
        bool hasLength;
        uint64_t length;
    };
    // "/redirect" expects the same 200 and 5000 as "/ok", so the status and length come from the
    // redirect's target. "/empty" has a length of 0, which is kept apart from "/nolength", which
    // reports no length.
    for (const Case& c : {Case{"/ok", 200, true, 5000}, Case{"/redirect", 200, true, 5000},
                          Case{"/missing", 404, true, 9}, Case{"/auth", 401, true, 11},
                          Case{"/nolength", 200, false, 0}, Case{"/empty", 200, true, 0}}) {
        SCOPED_TRACE(c.path);
        auto r = inet::Request::Open(*session, Url(c.path), true);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Status(), c.status);
        // Seeded with 12345 so that a ContentLength call that returns true without writing the
        // value is caught, and "/empty" must really store 0.
        uint64_t length = 12345;
        EXPECT_EQ(r->ContentLength(length), c.hasLength);
        if (c.hasLength) {
            EXPECT_EQ(length, c.length);
        }
    }
    // Reads in small pieces add up to the whole body, then 0.
    auto r = inet::Request::Open(*session, Url("/ok"), false);
    ASSERT_NE(r, nullptr);
    std::vector<uint8_t> body;
    char buf[333];
    long n;
    while ((n = r->Read(buf, sizeof buf)) > 0) {
        // A 333-byte buffer does not divide 5000, so the last piece is short (5000 = 15 × 333 +
        // 5).
        EXPECT_LE(n, 333);
        body.insert(body.end(), buf, buf + n);
    }
    EXPECT_EQ(n, 0);
    ASSERT_EQ(body.size(), 5000u);
    for (size_t i = 0; i < body.size(); ++i)
        ASSERT_EQ(body[i], static_cast<uint8_t>((i * 7 + i / 251) & 0xFF)) << i;
    // Once the end is reached, later reads keep returning 0.
    EXPECT_EQ(r->Read(buf, sizeof buf), 0);
}

TEST_F(InetTest, FailuresAndEarlyReturn) {
    // A body cut short is a failed read, not an end.
    auto r = inet::Request::Open(*session, Url("/truncated"), false);
    ASSERT_NE(r, nullptr);
    char buf[4096];
    long n, total = 0;
    while ((n = r->Read(buf, sizeof buf)) > 0)
        total += n;
    // The loop ends on -1, not 0, after 1000 bytes, so a short body is told apart from a complete
    // one.
    EXPECT_EQ(n, -1);
    EXPECT_EQ(total, 1000);
    // Only http and https, redirects included; nothing listening: no request.
    for (std::string url : {std::string("ftp://127.0.0.1/x"), std::string("file:///etc/hostname"),
                            Url("/redirect-ftp"), std::string("http://127.0.0.1:1/")}) {
        std::string error;
        EXPECT_EQ(inet::Request::Open(*session, url, false, &error), nullptr) << url;
        EXPECT_FALSE(error.empty()) << url;
    }
    // A reader told to stop returns at once with what it has.
    auto slow = inet::Request::Open(*session, Url("/slow"), false);
    ASSERT_NE(slow, nullptr);
    // Drains the full buffers until the first short read, so the next read meets only the trickle.
    while (slow->Read(buf, sizeof buf) == sizeof buf) {
    }
    std::atomic<bool> keepGoing{false};
    // The flag is false before the call, so Read must return with what has arrived instead of
    // filling 4096 bytes.
    long got = slow->Read(buf, sizeof buf, &keepGoing); // the trickle is 1 byte a time
    EXPECT_GE(got, 0);
    EXPECT_LT(got, 64);
}

TEST(InetProbe, LoopbackIsNoConnection) {
    // An interface counts only when it has both UP and RUNNING. The third case's second interface
    // has IFF_UP alone, so it still gives None.
    const unsigned up = IFF_UP | IFF_RUNNING;
    struct Case {
        std::vector<unsigned> interfaces;
        inet::Connection expected;
    };
    for (const Case& c :
         {Case{{}, inet::Connection::None}, Case{{up | IFF_LOOPBACK}, inet::Connection::None},
          Case{{up | IFF_LOOPBACK, IFF_UP}, inet::Connection::None},
          Case{{up | IFF_LOOPBACK, up}, inet::Connection::Lan},
          Case{{up | IFF_BROADCAST}, inet::Connection::Lan}}) {
        // The interface count tells the failing case apart, since the cases have no label.
        EXPECT_EQ(inet::ConnectionOf(c.interfaces), c.expected) << c.interfaces.size();
    }
}

TEST(InetProbe, ReplaceableConnectivity) {
    inet::SetConnectivityProbe([] { return inet::Connection::None; });
    EXPECT_EQ(inet::ConnectedState(), inet::Connection::None);
    // An empty function restores the default probe, which must give a definite answer rather than
    // Unknown.
    inet::SetConnectivityProbe({});
    EXPECT_NE(inet::ConnectedState(), inet::Connection::Unknown);
}

} // namespace
