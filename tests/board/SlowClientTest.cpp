// The board server against clients that hold connections without finishing a request: raw
// sockets from other loopback addresses (all of 127/8 is this machine) trickle bytes or sit idle
// while the fixture's client, on 127.0.0.1, asks for the top list.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "main/InputScript.h"
#include "tests/board/BoardFixture.h"

namespace board::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class SlowClientTest : public BoardFixture {
protected:
    void SetUp() override {
        // Over a thousand sockets on each side of the loopback.
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        BoardFixture::SetUp();
    }
    void TearDown() override {
        for (int fd : m_sockets) ::close(fd);
        BoardFixture::TearDown();
    }

    /// A connection to the server from `from` (a 127/8 address); -1 when it cannot be made.
    int Connect(const std::string& from) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<uint16_t>(m_port));
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
            ::close(fd);
            return -1;
        }
        m_sockets.push_back(fd);
        return fd;
    }

    static bool Send(int fd, const std::string& bytes) {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

    /// Whether the server closed `fd` (end of stream or reset) within `wait`; what it sent
    /// before is dropped.
    static bool ClosedWithin(int fd, milliseconds wait) {
        const auto until = Clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return true;
        }
    }

    /// The status of the next answer on `fd`, read up to its body's end; 0 when the
    /// connection closes or says nothing within `wait`.
    static int ReadStatus(int fd, milliseconds wait = milliseconds(5000)) {
        std::string in;
        const auto until = Clock::now() + wait;
        size_t headerEnd = std::string::npos;
        size_t length = 0;
        while (headerEnd == std::string::npos || in.size() < headerEnd + 4 + length) {
            const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return 0;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return 0;
            in.append(buffer, static_cast<size_t>(n));
            if (headerEnd == std::string::npos &&
                (headerEnd = in.find("\r\n\r\n")) != std::string::npos) {
                const size_t at = in.find("Content-Length: ");
                if (at != std::string::npos && at < headerEnd)
                    length = std::stoul(in.substr(at + 16));
            }
        }
        return in.compare(0, 9, "HTTP/1.1 ") == 0 ? std::stoi(in.substr(9, 3)) : 0;
    }

    /// One request from `from` on a connection of its own: the answer's status, 0 for none.
    int Ask(const std::string& from, const std::string& method, const std::string& path) {
        const int fd = Connect(from);
        if (fd < 0) return 0;
        if (!Send(fd, method + " " + path + " HTTP/1.1\r\nHost: board\r\n\r\n")) return 0;
        return ReadStatus(fd);
    }

    /// A game that takes `seconds` and proves nothing: each replay holds its submission a while.
    /// Each run leaves a line in "started".
    std::string SlowGame(int seconds) {
        const std::string path = m_dir->File("slow-game.sh");
        std::ofstream(path) << "#!/bin/sh\necho >> '" << m_dir->File("started") << "'\nsleep "
                            << seconds << "\n";
        EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
        return path;
    }

    /// Waits up to 10 s for the slow game to have started `count` times.
    bool WaitForReplays(size_t count) {
        for (int i = 0; i < 1000; ++i) {
            std::ifstream in(m_dir->File("started"));
            size_t lines = 0;
            for (std::string line; std::getline(in, line);) ++lines;
            if (lines >= count) return true;
            std::this_thread::sleep_for(milliseconds(10));
        }
        return false;
    }

    std::vector<int> m_sockets;
};

// 127.0.1.2 and up, `perAddress` connections to each.
std::string Peer(size_t i, size_t perAddress) {
    return "127.0.1." + std::to_string(2 + i / perAddress);
}

TEST_P(SlowClientTest, TrickledAndIdleConnectionsLeaveTheTopListAnswering) {
    constexpr size_t TRICKLING = 200, IDLE = 1000, PER_ADDRESS = 25;
    std::vector<int> trickling, idle;
    for (size_t i = 0; i < TRICKLING + IDLE; ++i) {
        const int fd = Connect(Peer(i, PER_ADDRESS));
        ASSERT_GE(fd, 0) << "connection " << i;
        (i < TRICKLING ? trickling : idle).push_back(fd);
    }
    for (int fd : trickling) ASSERT_TRUE(Send(fd, "GET /v1/top HTTP/1.1\r\nHost: board\r\n"));
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            for (int fd : trickling) Send(fd, "X-Slow: 1\r\n");
            std::this_thread::sleep_for(milliseconds(100));
        }
    });
    for (int i = 0; i < 20; ++i) {
        const Reply top = Call("GET", "/v1/top", nullptr);
        EXPECT_EQ(top.status, 200) << top.text;
    }
    EXPECT_EQ(Ask("127.0.0.1", "GET", "/v1/top"), 200) << "a raw client too";
    done = true;
    trickle.join();
    // The slow ones were held all along, not dropped to make room.
    size_t open = 0;
    for (int fd : trickling) open += !ClosedWithin(fd, milliseconds(0));
    for (int fd : idle) open += !ClosedWithin(fd, milliseconds(0));
    EXPECT_EQ(open, TRICKLING + IDLE);
}

TEST_P(SlowClientTest, ARequestTooSlowToArriveIsCutAtItsDeadline) {
    Restart([](ServerSettings& s) {
        s.headerTimeout = milliseconds(600);
        s.bodyTimeout = milliseconds(600);
    });
    struct Case {
        const char* name;
        std::string start, drip;  // sent at once, then every 100 ms
    } cases[] = {
        {"headers", "GET /v1/top HTTP/1.1\r\nHost: board\r\n", "X-Slow: 1\r\n"},
        {"body",
         "POST /v1/players HTTP/1.1\r\nHost: board\r\nContent-Type: application/json\r\n"
         "Content-Length: 200\r\n\r\n{\"name\":\"",
         "a"},
    };
    for (const Case& c : cases) {
        const int fd = Connect("127.0.0.2");
        ASSERT_GE(fd, 0);
        const auto start = Clock::now();
        ASSERT_TRUE(Send(fd, c.start)) << c.name;
        bool closed = false;
        // Bytes keep coming, so that only the total deadline can end it, not the idle timeout.
        while (!closed && Clock::now() - start < milliseconds(5000)) {
            Send(fd, c.drip);
            closed = ClosedWithin(fd, milliseconds(100));
        }
        const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        EXPECT_TRUE(closed) << c.name;
        EXPECT_GE(took.count(), 500) << c.name;
        EXPECT_LT(took.count(), 3000) << c.name;
    }
    // A prompt client is not hurt by the short deadlines.
    EXPECT_EQ(Call("GET", "/v1/top", nullptr).status, 200);
}

TEST_P(SlowClientTest, AKeptAliveConnectionHasTheHeaderDeadlineAfterEachAnswer) {
    Restart([](ServerSettings& s) { s.headerTimeout = milliseconds(1000); });
    const int fd = Connect("127.0.0.2");
    ASSERT_GE(fd, 0);
    // Well past the deadline from connect, never past it from the previous answer.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Send(fd, "GET /v1/top HTTP/1.1\r\nHost: board\r\n\r\n"));
        EXPECT_EQ(ReadStatus(fd), 200) << "request " << i;
        std::this_thread::sleep_for(milliseconds(400));
    }
    EXPECT_TRUE(ClosedWithin(fd, milliseconds(2000))) << "idle past the deadline";
}

TEST_P(SlowClientTest, OneAddressGetsItsShareOfConnectionsAndNoMore) {
    const unsigned cap = m_settings.connectionsPerAddress;
    ASSERT_GE(cap, 32u) << "a household's devices behind one address must fit";
    std::vector<int> fds;
    for (unsigned i = 0; i <= cap; ++i) {
        fds.push_back(Connect("127.0.0.3"));
        ASSERT_GE(fds.back(), 0) << "the kernel accepts; the server closes";
    }
    // The server's IO threads take them in any order: one of the cap + 1 is closed, whichever
    // came last to the count.
    std::vector<int> open, closed;
    const auto until = Clock::now() + milliseconds(2000);
    while (closed.empty() && Clock::now() < until)
        for (int fd : fds)
            if (ClosedWithin(fd, milliseconds(5))) closed.push_back(fd);
    for (int fd : fds)
        if (std::find(closed.begin(), closed.end(), fd) == closed.end()) open.push_back(fd);
    EXPECT_EQ(closed.size(), 1u);
    EXPECT_EQ(Ask("127.0.0.3", "GET", "/v1/top"), 0) << "still full";
    EXPECT_EQ(Ask("127.0.0.4", "GET", "/v1/top"), 200) << "another address is served";
    EXPECT_EQ(Call("GET", "/v1/top", nullptr).status, 200);
    // One of the address's open connections ends: its next is served.
    ASSERT_FALSE(open.empty());
    ::close(open.front());
    m_sockets.erase(std::find(m_sockets.begin(), m_sockets.end(), open.front()));
    int status = 0;
    for (int i = 0; i < 100 && status != 200; ++i) {
        std::this_thread::sleep_for(milliseconds(50));
        status = Ask("127.0.0.3", "GET", "/v1/top");
    }
    EXPECT_EQ(status, 200);
}

TEST_P(SlowClientTest, RequestsTheServerCannotTakeAreAnsweredAtOnce) {
    struct Case {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        // Nothing of the body is sent: the answer comes on the headers alone.
        {"a body over the limit",
         "POST /v1/scores HTTP/1.1\r\nHost: board\r\nContent-Length: 100000000\r\n\r\n", 413},
        {"no such path", "GET /v1/nowhere HTTP/1.1\r\nHost: board\r\n\r\n", 404},
        {"an empty segment", "GET /v1/players/ HTTP/1.1\r\nHost: board\r\n\r\n", 404},
        {"two segments", "GET /v1/runs/a/b HTTP/1.1\r\nHost: board\r\n\r\n", 404},
        {"another method", "DELETE /v1/top HTTP/1.1\r\nHost: board\r\n\r\n", 405},
    };
    for (const Case& c : cases) {
        const int fd = Connect("127.0.0.5");
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(Send(fd, c.request)) << c.name;
        EXPECT_EQ(ReadStatus(fd, milliseconds(2000)), c.status) << c.name;
    }
}

TEST_P(SlowClientTest, SubmissionsWaitingForReplaysAreCappedAndNeverHoldUpQueries) {
    const Account a = NewPlayer("Ann");
    const auto [ticket, play] = PlayTicket(a);
    const std::string slowGame = SlowGame(3);
    Restart([&](ServerSettings& s) {
        s.games[frostclimb::RECORD_VERSION] = slowGame;
        s.workers = 1;
        s.queueCap = 1;
    });
    // One replay runs and one waits; the next submission is turned away without waiting.
    std::vector<Reply> held(2);
    std::atomic<int> answered{0};
    std::vector<std::thread> holders;
    // One after the other: two arriving at once may both find the worker not yet free of the
    // first, and the replay pool would turn the second away itself.
    for (Reply& r : held) {
        holders.emplace_back([&] {
            r = Submit(a, play.score, ticket.id, play.record);
            ++answered;
        });
        if (holders.size() == 1) {
            EXPECT_TRUE(WaitForReplays(1)) << "the first replay runs";
        }
    }
    std::this_thread::sleep_for(milliseconds(500));
    const Reply full = Submit(a, play.score, ticket.id, play.record);
    EXPECT_EQ(full.status, 503) << full.text;
    EXPECT_EQ(full.retryAfter, "10");
    EXPECT_NE(full.text.find("too many replays waiting"), std::string::npos) << full.text;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Call("GET", "/v1/top", nullptr).status, 200);
        EXPECT_EQ(Call("GET", "/v1/players/" + a.id, nullptr).status, 200);
    }
    EXPECT_EQ(answered, 0) << "the queries were answered while both submissions waited";
    for (std::thread& t : holders) t.join();
    for (const Reply& r : held) EXPECT_EQ(r.status, 422) << r.text;
}

TEST_P(SlowClientTest, StoppingAnswersTheRequestsItIsRunning) {
    const Account a = NewPlayer("Ann");
    const auto [ticket, play] = PlayTicket(a);
    const std::string slowGame = SlowGame(1);
    Restart([&](ServerSettings& s) { s.games[frostclimb::RECORD_VERSION] = slowGame; });
    Reply held;
    std::thread holder([&] { held = Submit(a, play.score, ticket.id, play.record); });
    EXPECT_TRUE(WaitForReplays(1)) << "the replay runs";
    const auto start = Clock::now();
    m_server.reset();
    EXPECT_GE(Clock::now() - start, milliseconds(300)) << "the replay was waited for";
    holder.join();
    EXPECT_EQ(held.status, 422) << held.text;
}

INSTANTIATE_TEST_SUITE_P(Stores, SlowClientTest, ::testing::Values("sqlite"), StoreName);

}  // namespace
}  // namespace board::test
