/*
 * Runs HttpClient against loopback servers and local files and checks the status, body and error
 * each request ends with. Get and Post hand back a request, and the client moves it forward when
 * polled, so a test sets its routes, starts requests, polls until they are done and only then
 * reads the results. The server's own list of requests shows the other side: what was sent and
 * what was held back. Roots, limits, authority file and hooks belong to the client and are set
 * before the requests they are meant for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/render/Picture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestHttpServer.h"

namespace fc {
namespace {

using test::TestHttpServer;

// Upper bound on polls while waiting for loopback traffic; each waits at most 10 ms for activity.
constexpr int MAX_POLLS = 500;

// Returns whether all the requests are done. False means that the polls ran out, not that a
// transfer failed: a request that ended in an error counts as done. With the default of 500 polls
// the waiting adds up to about 5 s.
bool PollUntilDone(HttpClient& client, const std::vector<std::shared_ptr<HttpRequest>>& requests,
                   int maxPolls = MAX_POLLS) {
    auto allDone = [&] {
        for (const auto& request : requests) {
            if (!request->IsDone()) {
                return false;
            }
        }
        return true;
    };
    // The check comes before the first poll, so requests that were refused at the start cost no
    // poll at all.
    for (int i = 0; i < maxPolls && !allDone(); ++i) {
        client.Poll();
        // Asked again because the poll may have finished the last request; waiting then would
        // spend up to 10 ms on activity that is not coming.
        if (!allDone()) {
            client.Wait(10);
        }
    }
    return allDone();
}

// For a single request: wraps it in a vector of one, whose element type is deduced from the
// argument.
bool PollUntilDone(HttpClient& client, const std::shared_ptr<HttpRequest>& request,
                   int maxPolls = MAX_POLLS) {
    return PollUntilDone(client, std::vector{request}, maxPolls);
}

// Undoes form encoding byte by byte, so a UTF-8 character comes back from several escapes:
// "%C3%A9" gives the two bytes C3 and A9.
std::string FormDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the percent sign. In "%41" the test is 2 < 3 and it
        // is decoded; in "%4" it is 2 < 2 and the text is kept as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// Turns a form body back into a list of fields, keeping their order and any repeated names, so
// that it can be compared directly with the list that was posted. An empty body gives an empty
// list.
HttpClient::FormFields ParseForm(const std::string& body) {
    HttpClient::FormFields fields;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('&', start);
        // The last pair has no separator after it. Its end becomes the body's size, the next start
        // lies one past that, and the loop stops.
        if (end == std::string::npos) {
            end = body.size();
        }
        // The text is split before it is decoded. Decoding first would turn an escaped "&" or "="
        // inside a value into a separator.
        const std::string pair = body.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        // Without an equals sign the substr call takes the whole pair as the name, and the value
        // is empty.
        fields.emplace_back(FormDecode(pair.substr(0, equals)),
                            equals == std::string::npos ? "" : FormDecode(pair.substr(equals + 1)));
        start = end + 1;
    }
    return fields;
}

// Every test has a client of its own rather than the shared one, so hooks, roots and limits set in
// one test cannot reach the next.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Start()); }

    TestHttpServer m_server;
    HttpClient m_client;  // declared last: aborts its requests before the server goes
};

TEST_F(HttpClientTest, AnswerStatusDecidesTheError) {
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> error;
    };
    // An answer of 400 or more becomes an error here although the transfer itself worked, so both
    // the error text and the status are checked.
    const std::vector<Case> cases = {
        {200, "hello", std::nullopt},
        {204, "", std::nullopt},
        {404, "missing", "HTTP 404"},
        {500, "broken", "HTTP 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const std::string path = "/status" + std::to_string(c.status);
        m_server.SetRoute(path, c.status, c.body);
        auto request = m_client.Get(m_server.Url(path));
        // Starting a request does not finish it: the result shows up only once the client has been
        // polled.
        EXPECT_FALSE(request->IsDone());
        ASSERT_TRUE(PollUntilDone(m_client, request));
        EXPECT_EQ(request->Status(), c.status);
        EXPECT_EQ(request->Error(), c.error);
        EXPECT_EQ(request->Text(), c.body);  // kept for error answers too
        EXPECT_EQ(request->Bytes().size(), c.body.size());
        EXPECT_EQ(request->Url(), m_server.Url(path));
        // These bodies are not image data, so there is no picture to return, even for an answer
        // without an error.
        EXPECT_FALSE(request->Picture().has_value());
    }
    // Finished requests no longer count as running, even those that ended in an error.
    EXPECT_EQ(m_client.RunningCount(), 0u);
}

TEST_F(HttpClientTest, ParallelRequestsKeepTheirOwnBodies) {
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < 6; ++i) {
        const std::string path = "/item" + std::to_string(i);
        // Length and letter both depend on the index, for example 3000 times 'c' for 2. Bytes that
        // landed in another request's body would change one or the other.
        m_server.SetRoute(path, 200, std::string(1000 * (i + 1), static_cast<char>('a' + i)));
        requests.push_back(m_client.Get(m_server.Url(path)));
    }
    ASSERT_TRUE(PollUntilDone(m_client, requests));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(requests[i]->Text(), std::string(1000 * (i + 1), static_cast<char>('a' + i)));
    }
}

TEST_F(HttpClientTest, UnreachableOrRefusedAddressesFail) {
    TestHttpServer closed;
    ASSERT_TRUE(closed.Start());
    // Taken while the server still runs; after Stop nothing listens on that port and the
    // connection is refused.
    const std::string closedUrl = closed.Url("/gone");
    closed.Stop();

    // Even an address that cannot be used yields a request object with an error, so a caller has
    // one way to handle failure.
    const std::vector<std::string> urls = {
        closedUrl,                                                   // connection refused
        "ftp://127.0.0.1:" + std::to_string(m_server.Port()) + "/",  // protocol not allowed
        "file:///no/such/frostclimb/file.png",
        "not an address",
        "",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        auto request = m_client.Get(url);
        ASSERT_TRUE(PollUntilDone(m_client, request));
        ASSERT_TRUE(request->Error().has_value());
        EXPECT_FALSE(request->Error()->empty());
        // Zero stands for no HTTP answer at all, as opposed to an error status sent by a server.
        EXPECT_EQ(request->Status(), 0);
    }
    // The ftp address carries this server's port, so the empty list shows that it was not asked
    // over HTTP instead.
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(HttpClientTest, SilentServerLeavesRequestRunningUntilAborted) {
    m_server.SetNoAnswer("/silent");
    auto request = m_client.Get(m_server.Url("/silent"));
    // Here running out of polls is the wanted result. 50 polls wait for half a second at most,
    // enough for the request to reach the server.
    EXPECT_FALSE(PollUntilDone(m_client, request, 50));
    EXPECT_FALSE(request->Error().has_value());
    EXPECT_EQ(m_client.RunningCount(), 1u);
    ASSERT_EQ(m_server.Requests().size(), 1u);  // it did arrive: only the answer is missing

    // Takes effect at once: the state, the error and the running count are checked with no poll in
    // between.
    request->Abort();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "aborted");
    EXPECT_EQ(m_client.RunningCount(), 0u);
    request->Abort();  // a second abort changes nothing
    EXPECT_EQ(request->Error(), "aborted");
}

TEST_F(HttpClientTest, RequestOutlivesItsClient) {
    m_server.SetNoAnswer("/silent");
    std::shared_ptr<HttpRequest> request;
    {
        // Lives only in this block, while the request is held outside it, so the client is
        // destroyed with a transfer still open.
        HttpClient client;
        request = client.Get(m_server.Url("/silent"));
        // The result is ignored, since the server never answers; the few polls only get the
        // transfer under way.
        PollUntilDone(client, request, 5);
        ASSERT_FALSE(request->IsDone());
    }
    // The client's end has to settle its open requests, or their holders would wait for a result
    // that can no longer come.
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "aborted");
    request->Abort();  // the client is gone: must not touch it
    EXPECT_EQ(request->Error(), "aborted");
}

TEST_F(HttpClientTest, ShutdownAbortsAndClientStaysUsable) {
    m_server.SetNoAnswer("/silent");
    m_server.SetRoute("/ok", 200, "fine");
    auto silent = m_client.Get(m_server.Url("/silent"));
    // One poll puts the transfer in motion, so Shutdown has something to abort.
    m_client.Poll();
    m_client.Shutdown();
    EXPECT_EQ(silent->Error(), "aborted");

    // Shutdown ends the requests that are open, not the client: a new one still runs to its end.
    auto later = m_client.Get(m_server.Url("/ok"));
    ASSERT_TRUE(PollUntilDone(m_client, later));
    EXPECT_EQ(later->Text(), "fine");
    EXPECT_FALSE(later->Error().has_value());
}

TEST_F(HttpClientTest, RedirectsFollowOnlyWebAddresses) {
    m_server.SetRoute("/target", 200, "arrived");
    // The same target is given once as a full address and once as a bare path, which has to be
    // resolved against the server that sent it.
    m_server.SetRoute("/absolute", 302, "", {{"Location", m_server.Url("/target")}});
    m_server.SetRoute("/relative", 301, "", {{"Location", "/target"}});
    m_server.SetRoute("/loop", 302, "", {{"Location", "/loop"}});
    // A document the game wrote itself: a redirect must never read local files.
    const std::filesystem::path local =
        std::filesystem::temp_directory_path() /
        ("frostclimb-redirect-" + std::to_string(m_server.Port()) + ".txt");
    {
        // The file really exists, so a followed redirect would have something to return. The port
        // in its name keeps test runs going on at the same time apart.
        FILE* file = std::fopen(local.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("local secret", file);
        std::fclose(file);
    }
    m_server.SetRoute("/tofile", 302, "", {{"Location", "file://" + local.string()}});

    struct Case {
        std::string path;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"/absolute", true}, {"/relative", true}, {"/tofile", false}, {"/loop", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = m_client.Get(m_server.Url(c.path));
        ASSERT_TRUE(PollUntilDone(m_client, request));
        EXPECT_EQ(!request->Error().has_value(), c.ok) << request->Error().value_or("");
        if (c.ok) {
            EXPECT_EQ(request->Text(), "arrived");
            EXPECT_EQ(request->Status(), 200);
        } else {
            // A refused redirect may still leave the text of the redirect answer itself, so only
            // the file's content is ruled out.
            EXPECT_EQ(request->Text().find("local secret"), std::string::npos);
        }
    }
    // The loop stops at the limit: the first request plus MAX_REDIRECTS follow-ups.
    int loopRequests = 0;
    for (const auto& received : m_server.Requests()) {
        loopRequests += received.path == "/loop";
    }
    EXPECT_EQ(loopRequests, HttpClient::MAX_REDIRECTS + 1);
    std::filesystem::remove(local);
}

TEST_F(HttpClientTest, BodiesOverTheLimitFail) {
    struct Case {
        const char* name;
        std::size_t size;
        bool withLength;
        bool ok;
    };
    // The limit is inclusive: 16 MiB is 16777216 bytes and passes, while 16777217 fails. Rows
    // without a declared length can only be caught while the body arrives; for the others the size
    // is known beforehand, and both ways must give the same error.
    const std::vector<Case> cases = {
        {"at the limit, no length", HttpClient::MAX_BODY_BYTES, false, true},
        {"one over, no length", HttpClient::MAX_BODY_BYTES + 1, false, false},
        {"one over, declared", HttpClient::MAX_BODY_BYTES + 1, true, false},
        {"20 MiB, no length", 20u * 1024u * 1024u, false, false},
        {"20 MiB, declared", 20u * 1024u * 1024u, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer::Response response;
        response.body.assign(c.size, 'x');
        response.withLength = c.withLength;
        m_server.SetRoute("/big", std::move(response));
        auto request = m_client.Get(m_server.Url("/big"));
        ASSERT_TRUE(PollUntilDone(m_client, request));
        if (c.ok) {
            // The streamed text is evaluated only if the check fails, which is just when the
            // optional holds an error to read.
            EXPECT_FALSE(request->Error().has_value()) << *request->Error();
            EXPECT_EQ(request->Text().size(), c.size);
        } else {
            EXPECT_EQ(request->Error(), "response body over 16 MiB");
            EXPECT_TRUE(request->Text().empty());  // a cut-off body is dropped
        }
    }
}

TEST_F(HttpClientTest, LocalPictureFileLoadsAndDecodes) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("frostclimb-http-" + std::to_string(m_server.Port()));
    std::filesystem::create_directories(folder);
    Picture picture;
    picture.width = 2;
    picture.height = 2;
    // Four pixels with the alpha values 255, 128, 0 and 40. The clear one still has a blue value,
    // so the exact comparison below would notice colours that were scaled by alpha or cleared on
    // the way.
    picture.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
    const std::string path = (folder / "icon.png").string();
    ASSERT_TRUE(picture.SavePng(path));

    // File addresses are refused unless they lie inside a root, so this has to come before Get.
    m_client.SetFileRoots({folder.string()});
    auto request = m_client.Get("file://" + path);
    ASSERT_TRUE(PollUntilDone(m_client, request));
    EXPECT_FALSE(request->Error().has_value()) << *request->Error();
    const std::optional<Picture> loaded = request->Picture();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, picture);
    std::filesystem::remove_all(folder);
}

TEST_F(HttpClientTest, PostSendsFormFieldsInOrder) {
    m_server.SetRoute("/form", 200, "stored");
    // Besides the order, the rows cover the characters that form encoding itself uses, text
    // outside ASCII, an empty value and a name that occurs twice.
    const HttpClient::FormFields fields = {
        {"zeta", "last name first"},  // order is the caller's, not alphabetical
        {"symbols", "a&b=c+d%e"},
        {"text", "\xC3\xA9t\xC3\xA9 \xEC\x96\xBC\xEC\x9D\x8C"},
        {"empty", ""},
        {"zeta", "repeated"},
    };
    auto request = m_client.Post(m_server.Url("/form"), fields);
    ASSERT_TRUE(PollUntilDone(m_client, request));
    EXPECT_EQ(request->Method(), "POST");
    EXPECT_EQ(request->Text(), "stored");

    // With no fields it must still go out as a POST with a length of 0, and not turn into a GET.
    auto empty = m_client.Post(m_server.Url("/form"), {});
    ASSERT_TRUE(PollUntilDone(m_client, empty));
    EXPECT_FALSE(empty->Error().has_value());

    const auto received = m_server.Requests();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(ParseForm(received[0].body), fields);
    // Looks for the single bytes of this set. A space has to be sent as an escape rather than as a
    // plus sign, so a raw "+" is wrong whatever it was meant to be.
    EXPECT_EQ(received[0].body.find_first_of(" +é"), std::string::npos) << received[0].body;
    EXPECT_EQ(received[1].method, "POST");
    EXPECT_EQ(received[1].body, "");
    EXPECT_EQ(received[1].Header("Content-Length"), "0");
}

TEST_F(HttpClientTest, TraceHookSeesEveryFinish) {
    std::vector<std::tuple<std::string, std::string, std::string>> seen;
    // The hook writes to a local vector while the client outlives the test body, so no request may
    // still be running when the body ends; the abort below settles the last one.
    m_client.SetTraceHook(
        [&](const std::string& method, const std::string& url, const std::string& result) {
            seen.emplace_back(method, url, result);
        });
    m_server.SetRoute("/ok", 200, "fine");
    m_server.SetNoAnswer("/silent");

    auto ok = m_client.Get(m_server.Url("/ok"));
    auto missing = m_client.Post(m_server.Url("/missing"), {{"a", "1"}});
    auto silent = m_client.Get(m_server.Url("/silent"));
    // The silent request is left out, because it would never finish and would use up all the
    // polls.
    ASSERT_TRUE(PollUntilDone(m_client, {ok, missing}));
    EXPECT_EQ(seen.size(), 2u);
    // The hook is called from within Abort, so the third entry is there without another poll.
    silent->Abort();

    ASSERT_EQ(seen.size(), 3u);
    // Tuples compare by method first, so GET comes before POST. The third entry stays outside the
    // sorted range because its place is certain.
    std::sort(seen.begin(), seen.begin() + 2);  // the first two may finish in either order
    EXPECT_EQ(seen[0], std::make_tuple("GET", m_server.Url("/ok"), "ok"));
    EXPECT_EQ(seen[1], std::make_tuple("POST", m_server.Url("/missing"), "HTTP 404"));
    EXPECT_EQ(seen[2], std::make_tuple("GET", m_server.Url("/silent"), "aborted"));
}

// The stream is a temporary, closed at the end of the statement, so the text is in the file before
// anyone reads it.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(HttpClientTest, FileAddressesReadOnlyInsideTheirRoots) {
    test::TempDir temp("roots");
    // The space and the "#" make encoding necessary: left as it is, "#" would start a fragment and
    // cut the path short.
    const std::string cache = temp.File("data #1/ourgames");
    const std::string content = temp.File("server");
    std::filesystem::create_directories(cache + "/sub");
    std::filesystem::create_directories(content);
    // Shares the root's name as a prefix without being inside it, which a plain comparison of the
    // text would not notice.
    std::filesystem::create_directories(temp.File("data #1/ourgames-other"));
    WriteText(cache + "/icon 1.png", "cached icon");
    WriteText(content + "/ourgames.json", "[]");
    WriteText(temp.File("secret.txt"), "local secret");
    WriteText(temp.File("data #1/ourgames-other/x"), "local secret");
    // The link lies inside the root and its target outside, so the check has to follow links and
    // not just look at the path as written.
    std::filesystem::create_symlink(temp.File("secret.txt"), cache + "/link");
    const std::string base = FileUrl(cache);  // "file:///tmp/.../data%20%231/ourgames"

    struct Case {
        const char* name;
        std::string url;
        std::string body;  // "" when refused
    };
    // The refused rows aim mostly at files that exist, so a missing file cannot pass for a
    // refusal. With two dot segments, base leads from "data #1/ourgames" up to the temporary
    // folder, where secret.txt lies. The row with the encoded slashes needs three, as it starts in
    // "sub".
    const std::vector<Case> cases = {
        {"cache file, encoded", FileUrl(cache + "/icon 1.png"), "cached icon"},
        {"content root", FileUrl(content + "/ourgames.json"), "[]"},
        {"root with a trailing slash", base + "/sub/../icon%201.png", "cached icon"},
        {"localhost", "file://localhost" + base.substr(7) + "/icon%201.png", "cached icon"},
        {"upper-case scheme", "FILE://" + base.substr(7) + "/icon%201.png", "cached icon"},
        {"system file", "file:///proc/self/environ", ""},
        {"dot segments", base + "/../../secret.txt", ""},
        {"encoded dot segments", base + "/%2e%2e/%2E%2E/secret.txt", ""},
        {"encoded slash and dots", base + "/sub%2F..%2F..%2F..%2Fsecret.txt", ""},
        {"sibling sharing the prefix", base + "-other/x", ""},
        {"link out of the root", base + "/link", ""},
        {"other host", "file://frostclimb.example" + base.substr(7) + "/icon%201.png", ""},
        {"nul byte", base + "/icon%201.png%00.txt", ""},
        {"root's parent itself", FileUrl(temp.Path()) + "/secret.txt", ""},
    };
    // One root ends in a slash and the other does not; both spellings have to work.
    m_client.SetFileRoots({cache + "/", content});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.url);
        auto request = m_client.Get(c.url);
        ASSERT_TRUE(PollUntilDone(m_client, request));
        if (!c.body.empty()) {
            EXPECT_FALSE(request->Error().has_value()) << *request->Error();
            EXPECT_EQ(request->Text(), c.body);
        } else {
            ASSERT_TRUE(request->Error().has_value());
            // A search backwards from position 0 can match only at the very start, so this checks
            // that the error begins with the text.
            EXPECT_EQ(request->Error()->rfind("file address refused", 0), 0u) << *request->Error();
            EXPECT_TRUE(request->Text().empty());
        }
    }

    // Without roots nothing is readable, not even what was allowed a moment ago.
    for (const std::vector<std::string>& roots : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
        // Replaces the earlier list rather than adding to it. An empty string in the list opens no
        // folder either.
        m_client.SetFileRoots(roots);
        auto request = m_client.Get(FileUrl(cache + "/icon 1.png"));
        ASSERT_TRUE(request->IsDone());  // refused before any transfer starts
        EXPECT_EQ(request->Error(), "file address refused: no folder is open to file addresses");
    }
    // A new client has no roots, so refusal is the state it starts in. The "ok" stands in for a
    // missing error and makes the check fail in that case.
    EXPECT_EQ(HttpClient().Get(FileUrl(cache + "/icon 1.png"))->Error().value_or("ok").rfind("file address refused", 0), 0u);
}

TEST(FileUrl, EncodesEverythingButPlainPathCharacters) {
    struct Case {
        std::string path;
        std::string url;
    };
    // Slashes stay, as they separate the folders, and a percent sign is escaped like any other
    // special character, so "y%z" becomes "y%25z". Each byte of a UTF-8 character gets its own
    // escape. Dot segments are resolved before encoding: "/a/./b/../c" ends up as "/a/c".
    const std::vector<Case> cases = {
        {"/tmp/plain-name_1.~png", "file:///tmp/plain-name_1.~png"},
        {"/data #1/our games/x?y%z", "file:///data%20%231/our%20games/x%3Fy%25z"},
        {"/t\xC3\xA9l\xC3\xA9/a+b", "file:///t%C3%A9l%C3%A9/a%2Bb"},
        {"/a/./b/../c", "file:///a/c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileUrl(c.path), c.url);
    }
    // A relative path is taken from the current folder, since a file address has to name a full
    // path.
    EXPECT_EQ(FileUrl("relative/x"), FileUrl((std::filesystem::current_path() / "relative/x").string()));
}

TEST_F(HttpClientTest, SlowOrEndlessTransfersEndAtTheirLimits) {
    TestHttpServer::Response trickle;
    // It keeps moving the whole time, so only the limit on the total time can end it.
    trickle.body.assign(400, 't');
    trickle.pieceBytes = 1;
    trickle.pieceMilliseconds = 25;  // 10 s in all, fast enough for the speed limit
    m_server.SetRoute("/trickle", trickle);
    TestHttpServer::Response stall;
    stall.body.assign(1000, 's');
    // Ten bytes arrive and then nothing more, while the connection stays open; only the speed
    // limit notices that in reasonable time.
    stall.stallAfter = 10;
    m_server.SetRoute("/stall", stall);
    m_server.SetNoAnswer("/silent");

    struct Case {
        const char* path;
        HttpClient::TransferLimits limits;
        const char* error;  // part of curl's text
    };
    // The error text shows which limit ended the transfer. The silent server counts as too slow as
    // well, although not even a header came from it.
    const std::vector<Case> cases = {
        {"/trickle", {300, 1, 10}, "timed out"},
        {"/stall", {30000, 1000, 1}, "too slow"},
        {"/silent", {30000, 1, 1}, "too slow"},
    };
    // Each request keeps the limits it started with, so all run at once.
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (const Case& c : cases) {
        // Set on the client just before each Get. The next pass changes it again while the earlier
        // requests are still open.
        m_client.SetTransferLimits(c.limits);
        requests.push_back(m_client.Get(m_server.Url(c.path)));
    }
    // Ten times the usual number of polls, because these requests end by the clock and not as fast
    // as the loopback can answer.
    ASSERT_TRUE(PollUntilDone(m_client, requests, 5000));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        ASSERT_TRUE(requests[i]->Error().has_value());
        EXPECT_NE(requests[i]->Error()->find(cases[i].error), std::string::npos) << *requests[i]->Error();
        // Less than the full trickle body, so that transfer was really cut short and did not
        // complete before its limit.
        EXPECT_LT(requests[i]->Text().size(), 400u);
    }
}

// An HTTPS server with a certificate authority made for this test alone, beside a plain one.
class HttpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::optional<test::TestCertificates> made = test::MakeTestCertificates(m_folder.Path());
        ASSERT_TRUE(made);
        // Copied into the fixture because the tests need the path of the authority file later on.
        m_certificates = *made;
        ASSERT_TRUE(m_tls.StartTls(m_certificates.certificateFile, m_certificates.keyFile));
        ASSERT_TRUE(m_plain.Start());
    }

    // Declared first and so destroyed last: the certificate files stay in place until both servers
    // and the client are gone.
    test::TempDir m_folder{"tls"};
    test::TestCertificates m_certificates;
    TestHttpServer m_tls;
    TestHttpServer m_plain;
    HttpClient m_client;
};

TEST_F(HttpsTest, OnlyTheTrustedAuthorityIsAccepted) {
    m_tls.SetRoute("/doc", 200, "secure");
    struct Case {
        const char* name;
        std::string caFile;
        bool ok;
    };
    // The last row repeats the first after a success in between, so neither the earlier setting
    // nor a connection left open from it may carry a later request through. Only the middle row
    // gets an answer, once for each of the two hosts, which makes the 2 requests counted at the
    // end.
    const std::vector<Case> cases = {
        {"system store", "", false},
        {"test authority", m_certificates.caFile, true},
        {"back to the system store", "", false},
    };
    for (const Case& c : cases) {
        // The certificate has to hold for the numeric address as well as for the name, so that
        // with the right authority both succeed.
        for (const std::string host : {"127.0.0.1", "localhost"}) {
            SCOPED_TRACE(std::string(c.name) + " " + host);
            m_client.SetCaFile(c.caFile);
            auto request = m_client.Get(m_tls.Url("/doc", host));
            ASSERT_TRUE(PollUntilDone(m_client, request));
            EXPECT_EQ(!request->Error().has_value(), c.ok) << request->Error().value_or("");
            EXPECT_EQ(request->Text(), c.ok ? "secure" : "");
        }
    }
    // Refused handshakes never got as far as a request.
    EXPECT_EQ(m_tls.Requests().size(), 2u);
}

TEST_F(HttpsTest, RedirectsNeverLeaveHttpsForHttp) {
    // Without the test's authority the https steps would fail in the handshake, and the redirect
    // rule would never be reached.
    m_client.SetCaFile(m_certificates.caFile);
    // Both servers offer the same path with different bodies, so the text tells which of them
    // answered.
    m_plain.SetRoute("/target", 200, "plain");
    m_tls.SetRoute("/target", 200, "secure");
    m_tls.SetRoute("/down", 302, "", {{"Location", m_plain.Url("/target")}});
    m_tls.SetRoute("/stay", 302, "", {{"Location", "/target"}});
    m_plain.SetRoute("/up", 302, "", {{"Location", m_tls.Url("/target")}});
    // Goes from http up to https and from there back down to http. It shows that the rule looks at
    // each step and not only at the address the caller gave.
    m_plain.SetRoute("/up-down", 302, "", {{"Location", m_tls.Url("/down")}});

    struct Case {
        std::string url;
        std::string body;  // "" when refused
    };
    const std::vector<Case> cases = {
        {m_tls.Url("/down"), ""},
        {m_plain.Url("/up-down"), ""},
        {m_tls.Url("/stay"), "secure"},
        {m_plain.Url("/up"), "secure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto request = m_client.Get(c.url);
        ASSERT_TRUE(PollUntilDone(m_client, request));
        if (c.body.empty()) {
            // The exact text matters: a failed handshake or connection would also be an error, but
            // not this one.
            EXPECT_EQ(request->Error(), "redirect from https to http refused");
            EXPECT_TRUE(request->Text().empty());
        } else {
            EXPECT_FALSE(request->Error().has_value()) << *request->Error();
            EXPECT_EQ(request->Text(), c.body);
        }
    }
    for (const auto& received : m_plain.Requests()) {
        EXPECT_NE(received.path, "/target");  // the downgraded hop was never sent
    }
}

}  // namespace
}  // namespace fc
