// frostclimb-board as a program: strict flags, TLS, and two servers sharing one Redis.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "board/BoardServer.h"
#include "board/RedisStore.h"
#include "board/SqliteStore.h"
#include "main/InputScript.h"
#include "tests/board/BoardFixture.h"
#include "tests/support/Commands.h"
#include "tests/support/TestCertificates.h"

// POSIX leaves this declaration to the program. The spawned server is given it so that it runs in
// the test's own environment.
extern char** environ;

namespace board::test {
namespace {

using nlohmann::json;

// Exit code 2 stands for a command line that is refused, and 1 for a well-formed one whose store
// cannot be opened. Both kinds must end by themselves, so no case here may be one the program
// would accept and start serving.
TEST(BoardCommandTest, BadFlagsExitWithTwo) {
    // Port 0 is refused here, although BoardServer::Start takes it to mean a free port. Some flags
    // are wrong only in company: a certificate without its key, or replay-only together with an
    // address to listen on.
    const char* const cases[] = {
        "",
        "--listen 127.0.0.1",
        "--listen 127.0.0.1:0",
        "--listen 127.0.0.1:99999",
        "--listen 127.0.0.1:1 --workers 0",
        "--listen 127.0.0.1:1 --workers many",
        "--listen 127.0.0.1:1 --bogus 1",
        "--listen 127.0.0.1:1 --cert only.pem",
        "--listen 127.0.0.1:1 --game /nonexistent/frostclimb",
        "--listen 127.0.0.1:1 --retire",
        "--listen 127.0.0.1:1 --players-per-address-hour many",
        "--listen 127.0.0.1:1 --players-per-address-day -1",
        "--listen 127.0.0.1:1 --submissions-per-address-minute",
        "--listen 127.0.0.1:1 --tickets-per-player 0",
        "--replay-only",
        "--replay-only --store redis://127.0.0.1:1 --listen 127.0.0.1:1",
        "--replay-only --store redis://127.0.0.1:1 --workers 0",
        "--listen 127.0.0.1:1 --claim-after soon",
        "--listen 127.0.0.1:1 --play /nonexistent/web",
    };
    // The code starts at -1 for each case, so a result left over from the case before cannot pass
    // for a 2.
    for (const char* args : cases) {
        int code = -1;
        fc::test::RunCommand(std::string(FROSTCLIMB_BOARD_BIN) + " " + args, &code);
        EXPECT_EQ(code, 2) << args;
    }
    // From here on the flags themselves are well formed, with a free port to listen on, so the
    // store is what the program fails on.
    int code = -1;
    fc::test::RunCommand(std::string(FROSTCLIMB_BOARD_BIN) + " --listen 127.0.0.1:" +
                             std::to_string(FreePort()) + " --store mysql://x",
                         &code);
    EXPECT_EQ(code, 1) << "a store that cannot be opened";
    // Nothing is expected to listen on a port FreePort has just given, so the connection to Redis
    // fails.
    fc::test::RunCommand(
        std::string(FROSTCLIMB_BOARD_BIN) +
            " --replay-only --store redis://127.0.0.1:" + std::to_string(FreePort()),
        &code);
    EXPECT_EQ(code, 1) << "replay workers with no Redis to take jobs from";
}

// Runs the built program as a child process through a whole life: it answers, applies a limit from
// its command line, ends on SIGTERM, and leaves a log and a database that are read once it is
// gone.
TEST(BoardCommandTest, TheProgramServesUntilSigterm) {
    fc::test::TempDir dir("board-run");
    // The port has to be picked beforehand, as the command line refuses port 0.
    const int port = FreePort();
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    const std::string store = "sqlite:" + dir.File("board.sqlite");
    const std::string log = dir.File("stderr.log");
    // The array only points into `listen` and `store`, so those strings must outlive the spawn
    // call. The limit of one player an hour is what makes the second request below fail.
    const char* const argv[] = {FROSTCLIMB_BOARD_BIN, "--listen", listen.c_str(), "--store",
                                store.c_str(), "--workers", "1", "--players-per-address-hour",
                                "1", "--allow-fast-plays", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard error goes to a file, to be searched for the start-up notice after it
    // has ended.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, with 0 for success, so the result is compared
    // directly.
    const int spawned = posix_spawn(&pid, FROSTCLIMB_BOARD_BIN, &actions, nullptr,
                                    const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    // Not left running when a check below gives up early.
    struct Reaper {
        // A reference, so that setting `pid` to -1 once the child has been waited for disarms the
        // destructor. With a copy it would signal a number the system may have given to another
        // process.
        pid_t& pid;
        ~Reaper() {
            if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
        }
    } reaper{pid};
    httplib::Client client("127.0.0.1", port);
    int status = 0;
    std::string body;
    // The child needs time to open its port, so failed connections are retried, with at most 200
    // waits of 25 ms, or 5 s of sleep. Any HTTP answer ends the loop, an error status too, and a
    // 200 uses up the one player allowed.
    for (int i = 0; i < 200 && status == 0; ++i) {
        if (auto r = client.Post("/v1/players", "{}", "application/json")) {
            status = r->status;
            body = r->body;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ASSERT_NE(status, 0) << "the server never answered";
    EXPECT_EQ(status, 200);
    const auto second = client.Post("/v1/players", "{}", "application/json");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 429) << "one player an hour, as the command line says";
    ::kill(pid, SIGTERM);
    // `status` held the HTTP status until now and takes the wait status here. Waiting also makes
    // sure that the log and the database are read only after the program has finished with them.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    pid = -1;
    // A process killed by the signal itself fails this check: the program has to catch SIGTERM and
    // exit with 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // A waived check is said at the start.
    std::ifstream logged(log);
    const std::string said((std::istreambuf_iterator<char>(logged)), {});
    EXPECT_NE(said.find("--allow-fast-plays: plays are ranked however soon"), std::string::npos)
        << said;
    // What it stored outlives it.
    std::string error;
    // Opens the same file directly, with no server between, and looks for the player made by the
    // first request.
    auto reopened = SqliteStore::Open(dir.File("board.sqlite"), error);
    ASSERT_TRUE(reopened) << error;
    EXPECT_TRUE(reopened->FindPlayer(json::parse(body)["player"].get<std::string>()));
}

// Runs the server inside the test, where port 0 is allowed and Start returns the port it got.
TEST(BoardCommandTest, ServesHttpsWithACertificateAndKey) {
    fc::test::TempDir dir("board-tls");
    const auto certs = fc::test::MakeTestCertificates(dir.Path());
    ASSERT_TRUE(certs);
    std::string error;
    auto store = SqliteStore::Open(dir.File("board.sqlite"), error);
    ASSERT_TRUE(store) << error;
    ServerSettings settings;
    settings.games[frostclimb::RECORD_VERSION] = FROSTCLIMB_BIN;
    settings.certFile = certs->certificateFile;
    settings.keyFile = certs->keyFile;
    BoardServer server(*store, settings);
    ASSERT_TRUE(server.Valid());
    const int port = server.Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    httplib::SSLClient client("127.0.0.1", port);
    // The client trusts the test's own authority and verifies against it, so the handshake fails
    // unless the server presents a certificate that authority signed.
    client.set_ca_cert_path(certs->caFile.c_str());
    client.enable_server_certificate_verification(true);
    auto r = client.Post("/v1/players", "{\"name\":\"Tess\"}", "application/json");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    httplib::Client plain("127.0.0.1", port);
    EXPECT_FALSE(plain.Get("/v1/top")) << "no plain HTTP on a TLS port";
}

// Bad TLS files must show in Valid() and also make Start return -1, so a caller that skips the
// first check still gets no server.
TEST(BoardCommandTest, AnUnusableCertificateOrKeyIsRefusedBeforeServing) {
    fc::test::TempDir dir("board-tls-bad");
    const auto certs = fc::test::MakeTestCertificates(dir.Path());
    ASSERT_TRUE(certs);
    std::string error;
    auto store = SqliteStore::Open(dir.File("board.sqlite"), error);
    ASSERT_TRUE(store) << error;
    // The first two cases name files that do not exist. In the last two both files exist: one
    // passes a certificate as the key, the other pairs the authority's certificate with the
    // server's key.
    const struct {
        const char* name;
        std::string cert, key;
    } cases[] = {
        {"no such certificate", dir.File("missing.pem"), certs->keyFile},
        {"no such key", certs->certificateFile, dir.File("missing.pem")},
        {"a key that is no key", certs->certificateFile, certs->certificateFile},
        {"another certificate's key", certs->caFile, certs->keyFile},
    };
    for (const auto& c : cases) {
        ServerSettings settings;
        settings.games[frostclimb::RECORD_VERSION] = FROSTCLIMB_BIN;
        settings.certFile = c.cert;
        settings.keyFile = c.key;
        BoardServer server(*store, settings);
        EXPECT_FALSE(server.Valid()) << c.name;
        EXPECT_EQ(server.Start("127.0.0.1", 0), -1) << c.name;
    }
}

// The expected ranks are worked out here from the scores alone, so two servers that agree on a
// wrong rank fail as well.
TEST(BoardCommandTest, TwoServersOnOneRedisAgreeOnEveryRank) {
    RedisProcess* redis = SharedRedis();
    if (!redis) GTEST_SKIP() << "redis-server is not installed";
    std::string error;
    // The same prefix makes both stores use the same keys, each through its own RedisStore.
    auto storeA = RedisStore::Open("127.0.0.1", redis->Port(), "two:", error);
    auto storeB = RedisStore::Open("127.0.0.1", redis->Port(), "two:", error);
    ASSERT_TRUE(storeA && storeB) << error;
    // Many players with many ties, put in through one store.
    std::vector<Player> players;
    // Each entry is a player's index and a score, two for each player, of which the higher counts.
    // Player 1 gets 7919 % 50 = 19 and 104729 % 60 = 29, so the best is 29. Scores stay below 60,
    // so 300 players must share places.
    std::vector<std::pair<size_t, long long>> scores;
    for (size_t i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        players.push_back({std::string("p").append(n), std::string("P").append(n), std::string("h").append(n)});
        scores.push_back({i, static_cast<long long>((i * 7919) % 50)});
        scores.push_back({i, static_cast<long long>((i * 104729) % 60)});
    }
    storeA->BulkLoad(frostclimb::RECORD_VERSION, players, scores);
    ServerSettings settings;
    settings.games[frostclimb::RECORD_VERSION] = FROSTCLIMB_BIN;
    BoardServer a(*storeA, settings), b(*storeB, settings);
    const int portA = a.Start("127.0.0.1", 0), portB = b.Start("127.0.0.1", 0);
    ASSERT_GT(portA, 0);
    ASSERT_GT(portB, 0);
    httplib::Client ca("127.0.0.1", portA), cb("127.0.0.1", portB);
    // A missing entry starts at 0, which is a sound floor because no score is negative.
    std::map<long long, long long> bests;
    for (const auto& [i, s] : scores) bests[static_cast<long long>(i)] = std::max(bests[static_cast<long long>(i)], s);
    for (size_t i = 0; i < players.size(); ++i) {
        auto ra = ca.Get(("/v1/players/" + players[i].id).c_str());
        auto rb = cb.Get(("/v1/players/" + players[i].id).c_str());
        ASSERT_TRUE(ra && rb);
        EXPECT_EQ(ra->body, rb->body);
        // The rank is one more than the number of players with a strictly higher best, so equal
        // bests share a rank: bests of 59, 59 and 58 rank 1, 1 and 3.
        long long higher = 0;
        for (const auto& [j, best] : bests) higher += best > bests[static_cast<long long>(i)];
        EXPECT_EQ(json::parse(ra->body)["rank"], higher + 1) << players[i].id;
    }
    // A player made on one server is known to the other at once.
    auto made = ca.Post("/v1/players", "{\"name\":\"Both\"}", "application/json");
    ASSERT_TRUE(made);
    const json player = json::parse(made->body);
    // The token issued by the first server is presented to the second, which can know it only
    // through the shared store.
    httplib::Headers auth = {{"Authorization", "Bearer " + player["token"].get<std::string>()}};
    auto ticket = cb.Post("/v1/tickets", auth, "{}", "application/json");
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->status, 200);
    auto topA = ca.Get("/v1/top?n=100"), topB = cb.Get("/v1/top?n=100");
    ASSERT_TRUE(topA && topB);
    // Comparing the whole text also requires both servers to list tied players in the same order.
    EXPECT_EQ(topA->body, topB->body);
}

}  // namespace
}  // namespace board::test
