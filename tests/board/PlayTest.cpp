// The browser build at /play: a folder of the test's own served by the real server on 127.0.0.1,
// asked over raw sockets so that every path reaches it byte for byte as written.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "tests/board/BoardFixture.h"
#include "tests/support/Commands.h"

// Fills a small web folder, points the real server at it and checks the status, headers and exact
// bytes that come back. Raw sends one request with Connection: close, so ReadToClose can take the
// end of the stream as the end of the answer, and splits it into a RawReply. The PlayTest fixture
// writes both files to be served and bait marked SECRET, then restarts the server on that folder;
// a test that needs other limits restarts it again before it connects. The last test instead
// spawns the board program as a child process and reads what it wrote to its standard error.
extern char** environ;

namespace board::test {
namespace {

// One parsed answer. The status stays 0 when there was no connection or no complete header block,
// so it can't be mistaken for an HTTP status.
struct RawReply {
    int status = 0;
    std::map<std::string, std::string> headers;  ///< names in lower case
    std::string body;
    // The name must be given in lower case. A header that is absent gives "", which is how the
    // tests check that one was not sent.
    std::string Header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

// Everything `fd` sends until the peer closes it (or the receive time-out); closes it.
std::string ReadToClose(int fd) {
    std::string text;
    // recv returns 0 when the peer closes and -1 on an error or time-out. Both end the loop, so
    // the caller gets whatever arrived and must judge for itself whether it is complete.
    char buffer[65536];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// One request of `method` `target` with `extra` header lines and `body`, as sent; the answer.
RawReply Raw(int port, const std::string& method, const std::string& target,
             const std::string& extra = "", const std::string& body = "") {
    RawReply reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    // The 20 seconds limit each recv, not the whole answer, so a server that hangs fails the test
    // instead of blocking it for good.
    timeval wait{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        // ASSERT_ macros return without a value and can't be used in a function that returns a
        // reply, so the failure is recorded and the empty reply handed back.
        ADD_FAILURE() << "no connection";
        return reply;
    }
    // Each line in `extra` must carry its own \r\n, since the blank line that ends the headers
    // follows directly. A caller that sends a body must also put its Content-Length there.
    const std::string request = method + " " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra +
                                "\r\n" + body;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    const std::string text = ReadToClose(fd);
    const size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos) {
        ADD_FAILURE() << method << " " << target << ": no answer";
        return reply;
    }
    // In "HTTP/1.1 200 OK" the first space is at index 8, so atoi starts at the 2 and stops at the
    // next space, giving 200.
    reply.status = std::atoi(text.c_str() + text.find(' ') + 1);
    // `end` is where the last header's own \r\n begins. That header therefore gets next == end,
    // and line becomes end + 2, which stops the loop before the body. With no headers at all the
    // loop never runs.
    for (size_t line = text.find("\r\n") + 2; line < end;) {
        const size_t next = text.find("\r\n", line);
        const std::string header = text.substr(line, next - line);
        const size_t colon = header.find(':');
        std::string name = header.substr(0, colon);
        // tolower is undefined for negative values, which a plain char may hold, hence the cast to
        // unsigned char first.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        reply.headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
        line = next + 2;
    }
    reply.body = text.substr(end + 4);
    return reply;
}

void Write(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the next line asks for them. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// A file's modification time moved by `seconds`.
void Age(const std::string& path, int seconds) {
    struct stat st {};
    // A failed ASSERT here leaves only this function; the calling test goes on.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Starts from the file's present times, so a negative `seconds` makes it older and a positive
    // one newer, with the nanoseconds kept.
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[0].tv_sec += seconds;
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The opener and embedder policies together are what a browser asks for before it treats a page as
// cross-origin isolated, which shared memory between threads depends on. The tests expect them on
// redirects, 304s and 404s too. `what` only labels a failure.
void ExpectIsolated(const RawReply& r, const std::string& what) {
    EXPECT_EQ(r.Header("cross-origin-opener-policy"), "same-origin") << what;
    EXPECT_EQ(r.Header("cross-origin-embedder-policy"), "require-corp") << what;
    EXPECT_EQ(r.Header("cross-origin-resource-policy"), "same-origin") << what;
    EXPECT_EQ(r.Header("x-content-type-options"), "nosniff") << what;
}

// Bytes that are not text, of a given length.
std::string Binary(size_t n, int salt) {
    std::string out(n, '\0');
    // With salt 1 the bytes run 1, 132, 7 and so on (2 * 131 + 1 = 263, less 256). As 131 is odd,
    // each run of 256 bytes holds every value once, including zero and both line-end bytes.
    // Another salt gives different contents of the same length.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 131 + salt) & 0xff);
    return out;
}

class PlayTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked before the folder is built.
        if (IsSkipped() || HasFatalFailure()) return;
        // Beside the folder, where a way out of it would lead.
        Write(m_dir->File("outside.html"), "SECRET outside the folder");
        m_web = m_dir->File("web");
        std::filesystem::create_directories(m_web + "/sub");
        Write(m_web + "/index.html", "<!DOCTYPE html><title>play</title>");
        Write(m_web + "/game.js", "console.log('game');");
        // Kept in the member as well as written, so that tests can compare answers with it.
        Write(m_web + "/game.wasm", m_wasm = Binary(300'000, 1));
        Write(m_web + "/game.data", Binary(70'000, 2));
        // Not real gzip data: the server is expected to pass the copy on as it is, and these bytes
        // can't be confused with the plain file. It must be written after game.wasm, because a
        // copy older than its file is not used.
        Write(m_web + "/game.wasm.gz", m_wasmGz = "GZIPPED" + Binary(1000, 3));
        Write(m_web + "/.hidden.html", "SECRET hidden");
        Write(m_web + "/sub/inner.html", "SECRET in a subfolder");
        Write(m_web + "/notes.txt", "SECRET of a type not served");
        // One byte over the limit of 2,000,000 set below.
        Write(m_web + "/big.wasm", Binary(2'000'001, 4));
        // The target is resolved from the link's own folder, so it leads to the outside.html
        // written above.
        std::filesystem::create_symlink("../outside.html", m_web + "/link.html");
        // A plain open of a named pipe for reading waits for a writer, and none ever comes. A
        // server that opened it that way would hang rather than answer.
        ASSERT_EQ(::mkfifo((m_web + "/pipe.html").c_str(), 0644), 0);
        Restart([this](ServerSettings& s) {
            s.playDir = m_web;
            s.playLimits.maxFileBytes = 2'000'000;
        });
    }

    // The folder being served, and the contents of game.wasm and its .gz copy as SetUp wrote them.
    std::string m_web, m_wasm, m_wasmGz;
};

TEST_P(PlayTest, FilesComeWithTheirTypesAndTheHeadersOfAnIsolatedPage) {
    struct Case {
        const char* target;
        const char* file;
        const char* type;
    };
    const Case cases[] = {
        {"/play/", "index.html", "text/html; charset=utf-8"},
        {"/play/index.html", "index.html", "text/html; charset=utf-8"},
        {"/play/game.js", "game.js", "text/javascript; charset=utf-8"},
        {"/play/game.wasm", "game.wasm", "application/wasm"},
        {"/play/game.data", "game.data", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        std::ifstream in(m_web + "/" + c.file, std::ios::binary);
        const std::string want((std::istreambuf_iterator<char>(in)), {});
        const RawReply r = Raw(m_port, "GET", c.target);
        EXPECT_EQ(r.status, 200) << c.target;
        EXPECT_EQ(r.Header("content-type"), c.type) << c.target;
        EXPECT_EQ(r.Header("content-length"), std::to_string(want.size())) << c.target;
        // Compared inside EXPECT_TRUE so that a mismatch doesn't print hundreds of thousands of
        // binary bytes.
        EXPECT_TRUE(r.body == want) << c.target;
        EXPECT_EQ(r.Header("cache-control"), "no-cache") << c.target;
        // These requests carry no Accept-Encoding, so game.wasm must come plain although a .gz
        // copy lies beside it.
        EXPECT_EQ(r.Header("content-encoding"), "") << c.target;
        ExpectIsolated(r, c.target);
        // HEAD must announce the same length as GET yet send no body.
        const RawReply head = Raw(m_port, "HEAD", c.target);
        EXPECT_EQ(head.status, 200) << c.target;
        EXPECT_EQ(head.Header("content-length"), std::to_string(want.size())) << c.target;
        EXPECT_EQ(head.body, "") << c.target;
    }
    // Without the trailing slash, the page's relative links would resolve against the root instead
    // of /play/.
    const RawReply bare = Raw(m_port, "GET", "/play");
    EXPECT_EQ(bare.status, 301);
    EXPECT_EQ(bare.Header("location"), "/play/");
    ExpectIsolated(bare, "/play");
}

TEST_P(PlayTest, TheGzipCopyGoesToABrowserThatTakesIt) {
    struct Case {
        const char* acceptEncoding;
        bool gzip;
    };
    // The coding's name matches in any case, and q=0 is an explicit refusal even though the word
    // gzip is there.
    const Case cases[] = {
        {"", false},
        {"Accept-Encoding: gzip, deflate, br, zstd\r\n", true},
        {"Accept-Encoding: br;q=1.0, GZIP;q=0.5\r\n", true},
        {"Accept-Encoding: gzip;q=0, br\r\n", false},
        {"Accept-Encoding: deflate\r\n", false},
    };
    for (const Case& c : cases) {
        const RawReply r = Raw(m_port, "GET", "/play/game.wasm", c.acceptEncoding);
        EXPECT_EQ(r.status, 200) << c.acceptEncoding;
        EXPECT_EQ(r.Header("content-type"), "application/wasm") << c.acceptEncoding;
        EXPECT_EQ(r.Header("content-encoding"), c.gzip ? "gzip" : "") << c.acceptEncoding;
        // Expected on the plain answer too, so that a cache between them doesn't hand one form to
        // a browser that asked for the other.
        EXPECT_EQ(r.Header("vary"), "Accept-Encoding") << c.acceptEncoding;
        EXPECT_TRUE(r.body == (c.gzip ? m_wasmGz : m_wasm)) << c.acceptEncoding;
    }
    // A copy older than its file is stale: the file goes instead.
    Age(m_web + "/game.wasm.gz", -60);
    const RawReply stale = Raw(m_port, "GET", "/play/game.wasm", "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(stale.Header("content-encoding"), "");
    EXPECT_TRUE(stale.body == m_wasm);
}

TEST_P(PlayTest, AnUnchangedFileIsRevalidatedAndAChangedOneSentAgain) {
    const RawReply first = Raw(m_port, "GET", "/play/game.wasm");
    const std::string etag = first.Header("etag"), modified = first.Header("last-modified");
    ASSERT_FALSE(etag.empty());
    ASSERT_FALSE(modified.empty());
    const RawReply gz = Raw(m_port, "GET", "/play/game.wasm", "Accept-Encoding: gzip\r\n");
    EXPECT_NE(gz.Header("etag"), etag) << "the compressed copy is another representation";

    // Each of these alone must give a 304: the exact tag, the tag in its weak form as the second
    // of a list, and the date.
    for (const std::string& ask :
         {"If-None-Match: " + etag + "\r\n", "If-None-Match: \"other\", W/" + etag + "\r\n",
          "If-Modified-Since: " + modified + "\r\n"}) {
        const RawReply r = Raw(m_port, "GET", "/play/game.wasm", ask);
        EXPECT_EQ(r.status, 304) << ask;
        EXPECT_EQ(r.body, "") << ask;
        EXPECT_EQ(r.Header("etag"), etag) << ask;
        ExpectIsolated(r, ask);
    }
    EXPECT_EQ(Raw(m_port, "GET", "/play/game.wasm", "If-None-Match: \"other\"\r\n").status, 200);
    EXPECT_EQ(Raw(m_port, "GET", "/play/game.wasm",
                  "If-None-Match: \"other\"\r\nIf-Modified-Since: " + modified + "\r\n")
                  .status,
              200)
        << "a tag that does not match outweighs the date";

    // A new build of the same size, written over the old: the server reads it again.
    const std::string rebuilt = Binary(m_wasm.size(), 9);
    Write(m_web + "/game.wasm", rebuilt);
    // The size is unchanged, and the write may fall in the same second as the first one. Moving
    // the time 5 seconds on makes the change visible in the modification time.
    Age(m_web + "/game.wasm", 5);
    const RawReply again = Raw(m_port, "GET", "/play/game.wasm", "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(again.status, 200);
    EXPECT_TRUE(again.body == rebuilt);
    EXPECT_NE(again.Header("etag"), etag);
}

TEST_P(PlayTest, FilesBeyondTheCacheAreStillSentWhole) {
    // Room for one of the two large files at a time: each answer evicts the other.
    Restart([this](ServerSettings& s) {
        s.playDir = m_web;
        s.playLimits.maxFileBytes = 3'000'000;
        // big.wasm, at 2,000,001 bytes, is larger than this whole cache but under the file limit
        // of 3,000,000, so it has to be sent without being kept.
        s.playLimits.cacheBytes = 400'000;
    });
    std::ifstream in(m_web + "/game.data", std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    // Later rounds ask for the same files after the others have passed through the cache, so a
    // wrong or shortened entry would show.
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(Raw(m_port, "GET", "/play/game.wasm").body == m_wasm) << round;
        EXPECT_TRUE(Raw(m_port, "GET", "/play/game.data").body == data) << round;
        EXPECT_EQ(Raw(m_port, "GET", "/play/big.wasm").body.size(), 2'000'001u) << round;
    }
}

TEST_P(PlayTest, NothingOutsideThePlainFilesOfTheFolderIsServed) {
    // In these targets %2e stands for a dot and %2f for a slash, so a check made only before
    // decoding would miss them. game.wasm.gz is refused under its own name, though its bytes do go
    // out as the compressed form of game.wasm.
    const char* const refused[] = {
        "/play/../outside.html",
        "/play/%2e%2e/outside.html",
        "/play/%2E%2E%2Foutside.html",
        "/play/..%2foutside.html",
        "/play/link.html",  // a symbolic link out of the folder
        "/play/.hidden.html",
        "/play/%2ehidden.html",
        "/play/sub",
        "/play/sub/",
        "/play/sub/inner.html",
        "/play/sub%2finner.html",
        "/play/notes.txt",  // not a type the build has
        "/play/game.wasm.gz",
        "/play/big.wasm",  // over the size limit
        "/play/pipe.html",
        "/play/missing.html",
        "/play//etc/passwd",
    };
    for (const char* target : refused) {
        const RawReply r = Raw(m_port, "GET", target);
        EXPECT_EQ(r.status, 404) << target;
        EXPECT_EQ(r.body.find("SECRET"), std::string::npos) << target;
        // The same body for every refusal, so an answer doesn't tell a file that exists but is
        // withheld from one that is missing.
        EXPECT_TRUE(r.body == "not found\n") << target << ": " << r.body.size() << " bytes";
        ExpectIsolated(r, target);
    }
    EXPECT_EQ(Raw(m_port, "GET", "/play/game.js").status, 200) << "still serving after all that";
}

TEST_P(PlayTest, WithoutAFolderPlayIsAbsentAndThePageDoesNotLinkIt) {
    const Reply page = Call("GET", "/", nullptr);
    EXPECT_NE(page.text.find("<a href=\"/play/\">play</a>"), std::string::npos) << page.text;

    // An empty playDir turns /play off. The 404 then has a text of its own, unlike the "not found"
    // of a missing file.
    Restart([](ServerSettings& s) { s.playDir.clear(); });
    for (const char* target : {"/play/", "/play/index.html", "/play/game.wasm"}) {
        const RawReply r = Raw(m_port, "GET", target);
        EXPECT_EQ(r.status, 404) << target;
        EXPECT_EQ(r.body, "this server has no browser build to play\n") << target;
        EXPECT_EQ(r.Header("content-type"), "text/plain; charset=utf-8") << target;
        ExpectIsolated(r, target);
    }
    const Reply bare = Call("GET", "/", nullptr);
    EXPECT_EQ(bare.text.find("/play"), std::string::npos) << bare.text;
}

TEST_P(PlayTest, TheApiTakesTheRequestsOfAPageOfItsOwnOrigin) {
    // What Chromium adds to a same-origin fetch() with a JSON body from /play/.
    const std::string origin = Url();
    const std::string browser = "Origin: " + origin + "\r\nReferer: " + origin +
                                "/play/\r\nSec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: "
                                "cors\r\nSec-Fetch-Dest: empty\r\nAccept: */*\r\n"
                                "Accept-Language: en-US,en;q=0.9\r\nUser-Agent: Mozilla/5.0\r\n";
    const std::string body = R"({"name":"Browser"})";
    const RawReply made = Raw(m_port, "POST", "/v1/players",
                              browser + "Content-Type: application/json\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n",
                              body);
    EXPECT_EQ(made.status, 200) << made.body;
    // With exceptions turned off, text that isn't JSON gives a discarded value, which fails the
    // is_object check below instead of throwing.
    const nlohmann::json player = nlohmann::json::parse(made.body, nullptr, false);
    ASSERT_TRUE(player.is_object()) << made.body;
    // Uses the token from the first answer, so the player must have been created before a ticket
    // can be asked for.
    const RawReply ticket = Raw(m_port, "POST", "/v1/tickets",
                                browser + "Authorization: Bearer " + player.value("token", "") +
                                    "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n",
                                "{}");
    EXPECT_EQ(ticket.status, 200) << ticket.body;
    const RawReply top = Raw(m_port, "GET", "/v1/top?n=5", browser);
    EXPECT_EQ(top.status, 200) << top.body;
}

TEST_P(PlayTest, ALargeFileReachesAReaderSlowerThanTheSendDeadline) {
    // Half a second to send an answer, and a client that waits longer before reading: the file
    // is four times what Linux lets a socket's buffers hold (4 MiB), so the server is still
    // sending at its deadline.
    const std::string big = Binary(8u << 20, 7) + Binary(8u << 20, 8);
    Write(m_web + "/large.data", big);
    Restart([this, &big](ServerSettings& s) {
        s.playDir = m_web;
        // Exactly the file's size: a file at the limit is still served, only one above it is
        // refused.
        s.playLimits.maxFileBytes = big.size();
        s.bodyTimeout = std::chrono::milliseconds(500);
    });
    // Opened by hand rather than through Raw, which starts to read as soon as it has sent the
    // request.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set before connect, because the receive window is settled when the connection is made. A
    // small buffer here leaves more of the file waiting on the server's side.
    int small = 64 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(m_port));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string request =
        "GET /play/large.data HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // Three times the 500 ms deadline, with nothing read in the meantime.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string text = ReadToClose(fd);
    const size_t end = text.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    // The 4 is the blank line between headers and body, so this compares the body's length alone.
    EXPECT_EQ(text.size() - end - 4, big.size()) << "the answer was cut off";
}

// The fixture takes its store as a parameter; these tests run on sqlite alone.
INSTANTIATE_TEST_SUITE_P(Stores, PlayTest, ::testing::Values("sqlite"), StoreName);

// The program says at its start whether it serves /play and from where.
TEST(PlayCommandTest, TheProgramSaysWhereItServesPlayFrom) {
    fc::test::TempDir dir("board-play");
    std::filesystem::create_directories(dir.File("web"));
    Write(dir.File("web/index.html"), "<!DOCTYPE html><title>play</title>");
    // `said` must appear in the program's standard error, and `status` is what /play/ must answer.
    // An empty `dirArg` means the flag takes no value.
    struct Case {
        std::string flag, dirArg, said;
        int status;
    };
    const Case cases[] = {
        {"--play", dir.File("web"), "/play serves the browser build in " + dir.File("web"), 200},
        {"--no-play", "", "/play is not served", 404},
    };
    for (const Case& c : cases) {
        const int port = FreePort();
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        const std::string store = "sqlite:" + dir.File("board.sqlite");
        const std::string log = dir.File("stderr.log");
        // Holds bare pointers into `listen`, `store` and the case, which therefore must outlive
        // the spawn. The list has to end with a null pointer.
        std::vector<const char*> argv = {FROSTCLIMB_BOARD_BIN, "--listen",
                                         listen.c_str(),       "--store",
                                         store.c_str(),        c.flag.c_str()};
        if (!c.dirArg.empty()) argv.push_back(c.dirArg.c_str());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the child's standard error, descriptor 2, to the log. O_TRUNC clears what the
        // previous case left, so its message can't satisfy this one.
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = -1;
        // Returns the error number itself, with 0 for success. The cast is there because the
        // parameter type lacks const.
        const int spawned = posix_spawn(&pid, FROSTCLIMB_BOARD_BIN, &actions, nullptr,
                                        const_cast<char**>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
        // Kills and collects the child if the test leaves this block early. It holds a reference
        // to `pid`, so setting that to -1 later disarms it.
        struct Reaper {
            pid_t& pid;
            ~Reaper() {
                if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
            }
        } reaper{pid};
        int status = 0;
        // The child needs time to start listening. Up to 200 tries with 25 ms between them give it
        // about 5 seconds; the first HTTP answer of any status ends the wait, and 0 means none
        // came.
        for (int i = 0; i < 200 && status == 0; ++i) {
            httplib::Client client("127.0.0.1", port);
            if (auto r = client.Get("/play/"))
                status = r->status;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        EXPECT_EQ(status, c.status) << c.flag;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        // The child has been collected and its number may be given to another process, so Reaper
        // must not signal it.
        pid = -1;
        // Read only after the child has ended, when everything it wrote is in the file.
        std::ifstream logged(log);
        const std::string said((std::istreambuf_iterator<char>(logged)), {});
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace board::test
