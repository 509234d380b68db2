// The blocking call the board's workers make: what reaches the server, what comes back, the
// cut-off at exit, the limits, and that the game's client never sees it.
#include "platform/net/HttpCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestHttpServer.h"

namespace fc {
namespace {

using test::TestHttpServer;

// Each test gets its own loopback server, and with it a request list of its own, which is why the
// tests can compare exact request counts.
class HttpCallTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no call is tried against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(m_server.Start()); }

    // Sets only the method and the address. Rules, headers, body and cut-off flag keep their
    // defaults, so a test changes just the one it is about.
    HttpCall Call(const std::string& method, const std::string& path) const {
        HttpCall call;
        call.method = method;
        call.url = m_server.Url(path);
        return call;
    }

    TestHttpServer m_server;
};

TEST_F(HttpCallTest, TheBodyAndHeadersGoOutAndTheStatusAndBodyComeBack) {
    struct Case {
        const char* method;
        const char* path;
        std::vector<std::string> headers;
        std::string sent;  // the call's body
        int status;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"GET", "/v1/top", {"Accept: application/json"}, "", 200, R"({"top": []})"},
        {"POST",
         "/v1/scores",
         {"Content-Type: application/json", "Authorization: Bearer tok-1"},
         R"({"score": 12})",
         200,
         R"({"accepted": true})"},
        // A refusal or the server's trouble is an answer like any other, its body kept.
        {"POST",
         "/v1/refused",
         {"Content-Type: application/json"},
         "{}",
         409,
         R"({"reason": "no"})"},
        {"GET", "/v1/busy", {}, "", 503, "busy"},
        // Over the size at which curl would wait for a 100-continue: it goes out at once.
        {"POST", "/v1/record", {}, std::string((1u << 20) + 1, 'r'), 200, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The route must stand before Perform, which blocks this thread until the call is over.
        m_server.SetRoute(c.path, c.status, c.answer);
        HttpCall call = Call(c.method, c.path);
        call.headers = c.headers;
        call.body = c.sent;
        const HttpCall::Reply reply = call.Perform();
        EXPECT_EQ(reply.error, std::nullopt);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.answer);

        // Perform has returned by now, so the server already holds the request and the last entry
        // is this call's; no waiting is needed.
        const TestHttpServer::Request received = m_server.Requests().back();
        EXPECT_EQ(received.method, c.method);
        EXPECT_EQ(received.path, c.path);
        EXPECT_EQ(received.body, c.sent);
        for (const std::string& line : c.headers) {
            const std::size_t colon = line.find(':');
            // Skips the colon and one space, so a header in the table needs exactly one space
            // there. In "Accept: application/json" the colon is at 6 and the value starts at 8.
            EXPECT_EQ(received.Header(line.substr(0, colon)), line.substr(colon + 2));
        }
        EXPECT_EQ(received.Header("Expect"), "");
    }
    // One request per case: no call was sent twice.
    EXPECT_EQ(m_server.Requests().size(), cases.size());
}

TEST_F(HttpCallTest, RedirectsAreFollowedOnlyWhenTheRulesAllowThem) {
    m_server.SetRoute("/elsewhere", 200, "moved here");
    m_server.SetRoute("/moved", 302, "", {{"Location", "/elsewhere"}});
    // With 0 the 302 itself is the reply and counts as success, with its empty body. With 5 the
    // reply is the one from the new address.
    for (const int redirects : {0, 5}) {
        SCOPED_TRACE(redirects);
        HttpCall call = Call("GET", "/moved");
        call.rules.maxRedirects = redirects;
        const HttpCall::Reply reply = call.Perform();
        EXPECT_EQ(reply.error, std::nullopt);
        EXPECT_EQ(reply.status, redirects == 0 ? 302 : 200);
        EXPECT_EQ(reply.body, redirects == 0 ? "" : "moved here");
    }
    // Adds up over both passes. Only the pass that allows redirects may ask for the second
    // address, hence 1.
    int followed = 0;
    for (const auto& received : m_server.Requests()) followed += received.path == "/elsewhere";
    EXPECT_EQ(followed, 1);
}

TEST_F(HttpCallTest, ACutOffEndsACallUnderWayAndStopsOneBeforeItGoesOut) {
    TestHttpServer::Response slow;
    // The whole answer takes far longer than the 3 s allowed after the cut, so a call that merely
    // ran to its end cannot pass for one that was cut off.
    slow.body.assign(200, 's');
    slow.pieceBytes = 1;
    slow.pieceMilliseconds = 100;  // 20 s in all
    m_server.SetRoute("/slow", slow);
    m_server.SetNoAnswer("/silent");
    for (const char* path : {"/slow", "/silent"}) {
        SCOPED_TRACE(path);
        // The server's list grows over both passes, so arrival is measured against the count at
        // the start of this one.
        const std::size_t before = m_server.Requests().size();
        // Atomic because this thread sets it while the worker's call watches it through the
        // pointer. It must outlive the call, which the join at the end of the pass ensures.
        std::atomic<bool> cutOff{false};
        HttpCall call = Call("GET", path);
        call.cutOff = &cutOff;
        // Written by the worker and read here only after the join, so it needs no lock.
        HttpCall::Reply reply;
        std::thread worker([&] { reply = call.Perform(); });
        // Waits up to 500 x 10 ms, about 5 s, for the request to arrive, so that the cut hits a
        // call under way and not one still to be sent.
        for (int i = 0; i < 500 && m_server.Requests().size() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Kept for a check after the join. A fatal assertion at this point would leave the
        // function with the thread still joinable, and its destructor would end the whole program.
        const bool arrived = m_server.Requests().size() == before + 1;
        const auto cutAt = std::chrono::steady_clock::now();
        cutOff = true;
        worker.join();
        EXPECT_TRUE(arrived);
        EXPECT_LT(std::chrono::steady_clock::now() - cutAt, std::chrono::seconds(3));
        ASSERT_TRUE(reply.error.has_value());
        // The slow answer may already have delivered its status and some bytes; a cut-off call
        // reports neither.
        EXPECT_EQ(reply.status, 0);
        EXPECT_TRUE(reply.body.empty());
        EXPECT_FALSE(reply.tooLarge);
    }

    // Now the flag is set before the call starts: the error is the call's own text and the
    // unchanged count shows that nothing was sent.
    const std::size_t before = m_server.Requests().size();
    const std::atomic<bool> cutOff{true};
    HttpCall call = Call("POST", "/slow");
    call.cutOff = &cutOff;
    EXPECT_EQ(call.Perform().error, "cut off");
    EXPECT_EQ(m_server.Requests().size(), before);
}

TEST_F(HttpCallTest, ABodyOverTheLimitIsRefused) {
    constexpr std::size_t LIMIT = 1000;
    struct Case {
        const char* name;
        std::size_t size;
        bool withLength;
        bool refuseDeclaredLength;
        bool ok;
    };
    // The limit itself is allowed and 1001 bytes are not. The rows with no declared length, or
    // with its check turned off, can only be caught by counting the bytes as they arrive.
    const std::vector<Case> cases = {
        {"at the limit", LIMIT, true, true, true},
        {"at the limit, no length", LIMIT, false, false, true},
        {"one over, no length", LIMIT + 1, false, true, false},
        {"one over, declared", LIMIT + 1, true, true, false},
        {"one over, declared but not checked", LIMIT + 1, true, false, false},
        {"far over, no length", 100 * LIMIT, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer::Response response;
        response.body.assign(c.size, 'x');
        response.withLength = c.withLength;
        m_server.SetRoute("/big", std::move(response));
        HttpCall call = Call("GET", "/big");
        call.rules.maxBodyBytes = LIMIT;
        call.rules.refuseDeclaredLength = c.refuseDeclaredLength;
        const HttpCall::Reply reply = call.Perform();
        EXPECT_EQ(reply.tooLarge, !c.ok);
        EXPECT_EQ(reply.error.has_value(), !c.ok) << reply.error.value_or("");
        EXPECT_EQ(reply.body.size(), c.ok ? c.size : 0u);  // never a part of the body
        // The server did answer 200, but a refused body takes the status with it.
        EXPECT_EQ(reply.status, c.ok ? 200 : 0);
    }
}

TEST_F(HttpCallTest, SlowOrSilentCallsEndAtTheirLimits) {
    TestHttpServer::Response stall;
    stall.body.assign(1000, 's');
    // The body is begun and never completed, so the empty body expected below shows that the
    // received part is dropped.
    stall.stallAfter = 10;
    m_server.SetRoute("/stall", stall);
    m_server.SetNoAnswer("/silent");
    struct Case {
        const char* path;
        HttpClient::TransferLimits limits;
        const char* error;  // part of curl's text
    };
    // One row has to run out of time and the other has to fall below the speed limit. The
    // differing error texts tell which limit ended the call.
    const std::vector<Case> cases = {
        {"/silent", {300, 0, 0}, "timed out"},
        {"/stall", {30000, 1000, 1}, "too slow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpCall call = Call("GET", c.path);
        call.rules.limits = c.limits;
        const HttpCall::Reply reply = call.Perform();
        ASSERT_TRUE(reply.error.has_value());
        // Only a part is compared because curl adds times and byte counts to the message.
        EXPECT_NE(reply.error->find(c.error), std::string::npos) << *reply.error;
        EXPECT_TRUE(reply.body.empty());
    }

    // Started and stopped again to get an address whose port was just given up. The address is
    // taken while the server still runs.
    TestHttpServer closed;
    ASSERT_TRUE(closed.Start());
    HttpCall refused;
    refused.url = closed.Url("/gone");
    closed.Stop();
    EXPECT_TRUE(refused.Perform().error.has_value());
    // Points at a port that does listen, so an unreachable server cannot be the reason for the
    // error.
    HttpCall ftp;
    ftp.url = "ftp://127.0.0.1:" + std::to_string(m_server.Port()) + "/";
    EXPECT_TRUE(ftp.Perform().error.has_value());
    EXPECT_EQ(Call("PUT", "/stall").Perform().error, "method not supported");
}

// The board's calls are not the game's downloads: they never reach its trace, its record or
// its recorded answers.
TEST_F(HttpCallTest, TheGamesClientNeverSeesACall) {
    // This client is shared by the whole process, so whatever is set on it here has to be undone
    // before the test ends; the hooks also refer to local counters.
    HttpClient& shared = HttpClient::Shared();
    int traced = 0;
    int finished = 0;
    shared.SetTraceHook(
        [&](const std::string&, const std::string&, const std::string&) { ++traced; });
    shared.SetFinishHook([&](const HttpRequest&, bool) { ++finished; });
    // Matches the call below in method and address but has another body, so "live" proves that the
    // answer came from the server.
    HttpClient::Answer recorded;
    recorded.atStart = true;
    recorded.method = "GET";
    recorded.url = m_server.Url("/v1/top");
    recorded.body = "recorded";
    shared.SetReplay({recorded});
    m_server.SetRoute("/v1/top", 200, "live");

    const HttpCall::Reply reply = Call("GET", "/v1/top").Perform();
    // Gives the shared client a chance to report a finish while the hooks are still in place;
    // without it the zero counts would prove less.
    shared.Poll();
    shared.SetTraceHook(nullptr);
    shared.SetFinishHook(nullptr);
    shared.SetReplay({});
    EXPECT_EQ(reply.body, "live");
    EXPECT_EQ(m_server.Requests().size(), 1u);
    EXPECT_EQ(traced, 0);
    EXPECT_EQ(finished, 0);
}

TEST(HttpCallTls, OnlyTheTrustedAuthorityIsAccepted) {
    // Declared before the server, so the folder with the certificate and key files is removed only
    // after the server is gone.
    test::TempDir folder("tls");
    const std::optional<test::TestCertificates> certificates =
        test::MakeTestCertificates(folder.Path());
    ASSERT_TRUE(certificates);
    TestHttpServer server;
    ASSERT_TRUE(server.StartTls(certificates->certificateFile, certificates->keyFile));
    server.SetRoute("/v1/top", 200, "secure");
    // The same server and address both times. Only the authority file differs, so it alone decides
    // whether the call succeeds.
    for (const std::string& caFile : {std::string(), certificates->caFile}) {
        SCOPED_TRACE(caFile);
        HttpCall call;
        call.url = server.Url("/v1/top", "localhost");
        call.rules.caFile = caFile;
        const HttpCall::Reply reply = call.Perform();
        EXPECT_EQ(reply.error.has_value(), caFile.empty()) << reply.error.value_or("");
        EXPECT_EQ(reply.body, caFile.empty() ? "" : "secure");
    }
}

}  // namespace
}  // namespace fc
