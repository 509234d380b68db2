// Replays shared by retries and by machines: a copy of a record sent while its replay runs
// waits for that replay and gets the first answer; on Redis, replay workers in processes of
// their own take jobs from one stream, and a job whose worker is killed goes to another.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "board/RedisReplayQueue.h"
#include "board/Secrets.h"
#include "main/InputScript.h"
#include "tests/board/BoardFixture.h"

// Sends plays over HTTP to one or two board servers and checks the answers, and how many replays
// they took. The count comes from a wrapper script put in the game's place: it adds a line to a
// file at each start, so the file's length is the number of replays and its pids tell which worker
// ran which. Tests wait on that file before they send a retry or kill a worker, so they act while
// a replay is running. Plays are recorded before the slow game is put in place, and each Redis
// queue is told apart from others by its prefix.
extern char** environ;

namespace board::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The real game behind a script that notes each start ("worker-pid game-pid" to `starts`)
// and waits `delaySeconds` first, so that a replay is surely still running when a test acts.
std::string SlowGame(const fc::test::TempDir& dir, const std::string& starts, double delaySeconds) {
    const std::string path = dir.File("slow-game");
    // The exec keeps the shell's pid, so the "$$" noted before the sleep is still the game's pid
    // afterwards; "$PPID" is the process that started the script.
    std::ofstream(path) << "#!/bin/sh\necho \"$PPID $$\" >> " << starts << "\nsleep "
                        << delaySeconds << "\nexec " << FROSTCLIMB_BIN << " \"$@\"\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

// A file that does not exist yet reads as no starts, so callers may poll before the first replay.
std::vector<std::pair<pid_t, pid_t>> Starts(const std::string& file) {
    std::vector<std::pair<pid_t, pid_t>> out;
    std::ifstream in(file);
    for (pid_t worker, game; in >> worker >> game;) out.push_back({worker, game});
    return out;
}

// Waits until `file` names `n` starts; false after `limit`.
bool AwaitStarts(const std::string& file, size_t n, std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The count is of the whole file, which nothing here empties: a test that waits for a second
    // replay must ask for 2, not for 1 more.
    while (Starts(file).size() < n) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Safe to call from several threads at once, as it makes a client of its own and uses no fixture
// state. Without an HTTP answer the Reply comes back as it was constructed.
Reply SubmitTo(int port, const Account& a, long long score, const std::string& ticket,
               const std::string& record) {
    httplib::Client client("127.0.0.1", port);
    // Twice the 60 s that QueueOn lets a submission wait for its verdict, so the server's own
    // answer comes before the client gives up.
    client.set_read_timeout(120);
    const json body = {{"player", a.id}, {"score", score}, {"ticket", ticket}, {"record", record}};
    httplib::Result r = client.Post("/v1/scores", {{"Authorization", "Bearer " + a.token}},
                                    body.dump(), "application/json");
    Reply reply;
    if (!r) return reply;
    reply.status = r->status;
    reply.text = r->body;
    reply.retryAfter = r->get_header_value("Retry-After");
    // With exceptions off, a body that is not JSON gives a discarded value instead of throwing;
    // the text is still there for the failure message.
    reply.body = json::parse(r->body, nullptr, false);
    return reply;
}

// Redis queue settings of a test's own, with short times.
RedisQueueSettings QueueOn(const RedisProcess& redis, const std::string& prefix) {
    RedisQueueSettings q;
    q.port = redis.Port();
    q.prefix = prefix;
    // How long a worker may be quiet before another can take its job; short, so that a test with a
    // killed worker does not wait long.
    q.claimAfterMs = 2000;
    q.waitMs = 60'000;
    return q;
}

// "sqlite": the server's own pool; "redis": two servers on one Redis queue, with workers in
// this process, and the retry sent to the other server.
class ReplayQueueTest : public BoardFixture {
protected:
    // Puts the slow game in place and sets m_otherPort, so call it after the plays are made and
    // before anything is submitted. Only the current record version gets the script; other
    // versions keep their game.
    void UseSlowGame(double delaySeconds) {
        m_starts = m_dir->File("starts");
        m_games = m_settings.games;
        m_games[frostclimb::RECORD_VERSION] = SlowGame(*m_dir, m_starts, delaySeconds);
        if (GetParam() == "redis") {
            // The random prefix keeps this test's jobs apart from those of other tests on the
            // shared Redis.
            const RedisQueueSettings q =
                QueueOn(*SharedRedis(), std::string("q").append(RandomHex(4)).append(":"));
            std::string error;
            // Each server gets a queue object of its own on the same prefix, so a retry sent to
            // one can find the other's job only through Redis.
            std::shared_ptr<RedisReplayQueue> other = RedisReplayQueue::Open(q, error);
            ASSERT_TRUE(other) << error;
            std::shared_ptr<RedisReplayQueue> mine = RedisReplayQueue::Open(q, error);
            ASSERT_TRUE(mine) << error;
            // The slow game goes to these workers, not to the servers' settings. With two of them,
            // a job queued twice by mistake would find a free worker and show as an extra start.
            m_workers = std::make_unique<RedisReplayWorkers>(q, m_games, 2);
            Restart([&](ServerSettings& s) {
                s.replays = mine;
                s.workers = 0;
            });
            ServerSettings theirs = m_settings;
            theirs.replays = other;
            m_other = std::make_unique<BoardServer>(*m_store, theirs);
            // Port 0 lets the system choose a free port; Start returns the one it got.
            m_otherPort = m_other->Start("127.0.0.1", 0);
            ASSERT_GT(m_otherPort, 0);
        } else {
            Restart([&](ServerSettings& s) { s.games = m_games; });
            // One server takes both submissions here. The port is read after the restart, so it is
            // that of the server now running.
            m_otherPort = m_port;
        }
    }
    void TearDown() override {
        // The second server is built on the fixture's store, so it must go before the fixture is
        // torn down. The workers go last, after the servers that give them jobs.
        m_other.reset();
        BoardFixture::TearDown();
        m_workers.reset();
    }

    std::string m_starts;
    std::map<int, std::string> m_games;
    // Stays null for "sqlite", where the server's own pool replays.
    std::unique_ptr<RedisReplayWorkers> m_workers;
    std::unique_ptr<BoardServer> m_other;
    int m_otherPort = 0;
};

TEST_P(ReplayQueueTest, ARetryDuringTheReplayWaitsForItAndGetsTheSameAnswer) {
    const Account a = NewPlayer("Ann");
    const auto [refused, wrong] = PlayTicket(a);
    const auto [ticket, play] = PlayTicket(a);
    ASSERT_GT(play.score, 0);
    UseSlowGame(1.5);
    const struct {
        std::string ticket, record;
        long long score;
        int status;
    } cases[] = {
        {ticket.id, play.record, play.score, 200},
        {refused.id, wrong.record, wrong.score + 1, 422},
    };
    // Starts expected so far over all cases, as the file keeps growing: 1 in the first case, 2 in
    // the second.
    size_t replays = 0;
    for (const auto& c : cases) {
        // The lambda holds references to `c` and `a`. They stay valid even if the assertion below
        // leaves the test, because the future of std::async waits for its task when destroyed.
        auto first = std::async(std::launch::async,
                                [&] { return SubmitTo(m_port, a, c.score, c.ticket, c.record); });
        // Only once the start is noted is the replay known to run; the script's 1.5 s sleep is
        // then the time in which the retry must arrive.
        ASSERT_TRUE(AwaitStarts(m_starts, ++replays));
        const Reply retry = SubmitTo(m_otherPort, a, c.score, c.ticket, c.record);
        const Reply answer = first.get();
        EXPECT_EQ(answer.status, c.status) << answer.text;
        EXPECT_EQ(retry.status, answer.status) << retry.text;
        EXPECT_EQ(retry.body, answer.body);
        EXPECT_EQ(Starts(m_starts).size(), replays) << "the retry ran no replay of its own";
    }
    // The refused claim of wrong.score + 1 must leave no trace in the player's best.
    EXPECT_EQ(Call("GET", "/v1/players/" + a.id, nullptr).body["best"], play.score);
}

INSTANTIATE_TEST_SUITE_P(Queues, ReplayQueueTest, ::testing::Values("sqlite", "redis"), StoreName);

// Derives for the members and the TearDown; the parent's TEST_P cases are not run again here,
// since they belong to the parent's suite.
class RedisReplayTest : public ReplayQueueTest {
protected:
    // Opens a new queue with the values `q` has now, so a test changes `q` and calls this again
    // for the change to count. EXPECT is used because ASSERT cannot return from a function with a
    // result.
    std::shared_ptr<RedisReplayQueue> Queue(const RedisQueueSettings& q) {
        std::string error;
        std::shared_ptr<RedisReplayQueue> queue = RedisReplayQueue::Open(q, error);
        EXPECT_TRUE(queue) << error;
        return queue;
    }
};

TEST_P(RedisReplayTest, NoVerdictInTimeOrNoRoomAsksToComeBackWithTheTicketUnspent) {
    const Account a = NewPlayer("Ann");
    const auto [ticket, play] = PlayTicket(a);
    RedisQueueSettings q =
        QueueOn(*SharedRedis(), std::string("q").append(RandomHex(4)).append(":"));
    // With room for no job at all, the first submission is turned away at once, with no worker
    // needed.
    q.backlogCap = 0;
    Restart([&](ServerSettings& s) { s.replays = Queue(q); });
    const Reply full = Submit(a, play.score, ticket.id, play.record);
    EXPECT_EQ(full.status, 503) << full.text;
    EXPECT_EQ(full.retryAfter, "10");

    // No worker yet: the wait runs out, and the job stays queued for the retry to join.
    q.backlogCap = 8;
    // The prefix stays the same through the restarts, which is what lets the later retry find the
    // job left by this submission.
    q.waitMs = 500;
    Restart([&](ServerSettings& s) { s.replays = Queue(q); });
    const Reply late = Submit(a, play.score, ticket.id, play.record);
    EXPECT_EQ(late.status, 503) << late.text;
    EXPECT_NE(late.text.find("try again"), std::string::npos) << late.text;
    // The retry has to last through a whole replay, so the short wait is taken back.
    q.waitMs = 60'000;
    Restart([&](ServerSettings& s) { s.replays = Queue(q); });
    // Started only now, so that the submission before could not have been answered.
    m_workers = std::make_unique<RedisReplayWorkers>(q, m_settings.games, 1);
    const Reply retry = Submit(a, play.score, ticket.id, play.record);
    EXPECT_EQ(retry.status, 200) << "the ticket was not spent: " << retry.text;
    EXPECT_EQ(m_workers->Answered(), 1) << "the retry joined the queued job";
}

TEST_P(RedisReplayTest, AReplayLongerThanTheClaimTimeStaysWithItsLiveWorker) {
    const Account a = NewPlayer("Ann");
    const auto [ticket, play] = PlayTicket(a);
    const std::string starts = m_dir->File("starts");
    std::map<int, std::string> games = m_settings.games;
    games[frostclimb::RECORD_VERSION] = SlowGame(*m_dir, starts, 3.0);
    RedisQueueSettings q =
        QueueOn(*SharedRedis(), std::string("q").append(RandomHex(4)).append(":"));
    // The script's sleep alone is 3000 ms, twice this claim time, so the job passes it before the
    // real game even starts.
    q.claimAfterMs = 1500;
    Restart([&](ServerSettings& s) { s.replays = Queue(q); });
    // Two workers: the idle one would take the running job if its worker went quiet.
    m_workers = std::make_unique<RedisReplayWorkers>(q, games, 2);
    const Reply r = Submit(a, play.score, ticket.id, play.record);
    EXPECT_EQ(r.status, 200) << r.text;
    // A second worker could claim from 1.5 s on, well before the 3 s sleep ends, so its start
    // would already be in the file when the answer comes.
    EXPECT_EQ(Starts(starts).size(), 1u) << "replayed once, by the worker that took it";
}

// Two servers and three worker programs; one worker is killed in the middle of a replay and
// its job goes to another. Each submission is answered once, by the replay's verdict.
TEST_P(RedisReplayTest, AJobOfAKilledWorkerIsReplayedByAnotherAndEveryoneIsAnswered) {
    constexpr int PLAYS = 6;
    std::vector<std::pair<Account, std::pair<TicketInfo, Play>>> plays;
    for (int i = 0; i < PLAYS; ++i) {
        // A player for each play, so that the "best" checked at the end is that play's own score.
        const Account a = NewPlayer(std::string("P").append(std::to_string(i)));
        plays.push_back({a, PlayTicket(a)});
    }
    const std::string starts = m_dir->File("starts");
    const std::string game = SlowGame(*m_dir, starts, 1.0);
    // The programs' queue is under the store's usual prefix.
    const RedisQueueSettings q = QueueOn(*SharedRedis(), "fcb:");
    Restart([&](ServerSettings& s) {
        s.replays = Queue(q);
        s.workers = 0;
    });
    ServerSettings theirs = m_settings;
    theirs.replays = Queue(q);
    m_other = std::make_unique<BoardServer>(*m_store, theirs);
    m_otherPort = m_other->Start("127.0.0.1", 0);
    ASSERT_GT(m_otherPort, 0);

    const std::string store = SharedRedis()->Url();
    const std::string gameArg = std::to_string(frostclimb::RECORD_VERSION) + "=" + game;
    // The array only points into `store` and `gameArg`, so both must live until the last spawn.
    const char* const argv[] = {
        FROSTCLIMB_BOARD_BIN, "--replay-only", "--store", store.c_str(), "--workers", "1", "--game",
        gameArg.c_str(),      "--claim-after", "2",       nullptr};
    std::vector<pid_t> workers;
    // Ends the workers when an assertion leaves the test early. It is declared before `answers`,
    // so it is destroyed after them: the pending submissions are waited for while the workers
    // still live.
    struct Reaper {
        std::vector<pid_t>& pids;
        ~Reaper() {
            // Pids already waited for are set to -1 and must be skipped: kill with -1 signals
            // every process the caller may signal.
            for (pid_t p : pids)
                if (p > 0 && ::kill(p, SIGKILL) == 0) ::waitpid(p, nullptr, 0);
        }
    } reaper{workers};
    for (int i = 0; i < 3; ++i) {
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, FROSTCLIMB_BOARD_BIN, nullptr, nullptr,
                              const_cast<char**>(argv), environ),
                  0);
        workers.push_back(pid);
    }

    // Every other play claims one more than it scored: refused by the replay.
    std::vector<std::future<Reply>> answers;
    for (int i = 0; i < PLAYS; ++i) {
        const auto& [a, tp] = plays[static_cast<size_t>(i)];
        const int port = i % 2 ? m_otherPort : m_port;
        // `port` and `i` are copied because they change or end with the loop; `a` and `tp` refer
        // into `plays`, which is full by now and outlives the futures. Play 3, for example, goes
        // to the second server and claims its score + 1.
        answers.push_back(std::async(std::launch::async, [&, port, i] {
            return SubmitTo(port, a, tp.second.score + i % 2, tp.first.id, tp.second.record);
        }));
    }
    ASSERT_TRUE(AwaitStarts(starts, 1));
    const auto [killed, orphan] = Starts(starts).front();
    // Makes sure the pid read from the file is one of the spawned workers before it is killed.
    ASSERT_NE(std::find(workers.begin(), workers.end(), killed), workers.end());
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    // Already waited for, so it must be out of the list before the SIGTERM loop, whose waitpid
    // would fail on it.
    std::erase(workers, killed);
    ::kill(-orphan, SIGKILL);  // its game, left behind

    for (int i = 0; i < PLAYS; ++i) {
        const Reply r = answers[static_cast<size_t>(i)].get();
        const auto& [a, tp] = plays[static_cast<size_t>(i)];
        if (i % 2) {
            EXPECT_EQ(r.status, 422) << i << ": " << r.text;
            EXPECT_NE(r.text.find("does not reach the score sent"), std::string::npos) << r.text;
        } else {
            EXPECT_EQ(r.status, 200) << i << ": " << r.text;
            EXPECT_EQ(r.body["best"], tp.second.score) << r.text;
        }
    }
    // 6 plays and the second start of the killed one make 7. The refused plays count too, since it
    // is their replay that refuses them.
    EXPECT_EQ(Starts(starts).size(), static_cast<size_t>(PLAYS) + 1)
        << "each play replayed once, the killed one twice";
    // The workers left end cleanly on SIGTERM.
    for (pid_t& p : workers) {
        ::kill(p, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(p, &status, 0), p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // Keeps the reaper from signalling a pid that the system may have given to another
        // process.
        p = -1;
    }
}

// The program on Redis with workers of its own: it replays through the stream, and a stop
// signal ends it cleanly.
TEST(RedisReplayProgramTest, AServerOnRedisReplaysWithItsOwnWorkersAndStopsOnSigterm) {
    // This test has no fixture, so it checks for Redis itself.
    RedisProcess* redis = SharedRedis();
    if (!redis) GTEST_SKIP() << "redis-server is not installed";
    const int port = FreePort();
    const std::string listen = "127.0.0.1:" + std::to_string(port), store = redis->Url();
    const char* const argv[] = {
        FROSTCLIMB_BOARD_BIN, "--listen", listen.c_str(), "--store", store.c_str(),
        "--workers",          "2",        "--allow-fast-plays", nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, FROSTCLIMB_BOARD_BIN, nullptr, nullptr, const_cast<char**>(argv),
                          environ),
              0);
    struct Reaper {
        pid_t& pid;
        ~Reaper() {
            if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
        }
    } reaper{pid};
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60);
    std::string body;
    // Creating the player doubles as the wait for the program to listen: up to 200 tries, with 25
    // ms after each failed one, about 5 s of sleep in all.
    for (int i = 0; i < 200 && body.empty(); ++i) {
        if (auto made = client.Post("/v1/players", "{}", "application/json"))
            body = made->body;
        else
            std::this_thread::sleep_for(25ms);
    }
    ASSERT_FALSE(body.empty()) << "the server never answered";
    const json player = json::parse(body);
    const Account a{player["player"], player["token"], player["name"]};
    httplib::Headers auth = {{"Authorization", "Bearer " + a.token}};
    auto t = client.Post("/v1/tickets", auth, "{}", "application/json");
    ASSERT_TRUE(t && t->status == 200);
    const json ticket = json::parse(t->body);
    // The play is made from the ticket's own seed and id, as the fixture's ticket helpers do not
    // reach this program.
    const Play play = PlaySeed(ticket["seed"], ticket["ticket"]);
    const Reply r = SubmitTo(port, a, play.score, ticket["ticket"], play.record);
    EXPECT_EQ(r.status, 200) << r.text;
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    pid = -1;
    // WIFEXITED is false when the signal itself ended the process, so this passes only if the
    // program handled SIGTERM and returned 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Only "redis", as these tests open Redis queues whatever the parameter says.
INSTANTIATE_TEST_SUITE_P(Queues, RedisReplayTest, ::testing::Values("redis"), StoreName);

}  // namespace
}  // namespace board::test
