// frostclimb-board-bench: measures a running board server from outside, on 127.0.0.1. It makes
// players and tickets, has the human-like bot play each ticket (real one-play records), then
// sends them all while other threads ask for the top scores, and prints the latencies and the
// replay rate. Before that it weighs one replay against the game's own headless run of the same
// play, both timed from the process start: the server's replays must run at least at half the
// game's speed.
#include <fcntl.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include "board/BoardServer.h"
#include "board/Replay.h"
#include "main/InputScript.h"

extern char** environ;

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Options {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string game;
    int records = 200;
    int players = 20;
    int submitters = 8;
    int queryClients = 4;
    int workers = 1;  // the server's, for the per-worker figure
    int costs = -1;   // records whose replay is weighed against the game's own run; -1: all
    double idleSeconds = 3;
    std::string standing;  // a player whose standing is asked for beside the top, when given
    std::string during;    // a command run again and again while the submissions are sent
};

// One ticket's way through the bench: main fills in the player, token, ticket and seed, PlayJob
// adds the record and score, and a sender thread posts the result. An atomic counter gives each
// job to one thread at a time, so jobs need no lock.
struct Job {
    std::string player, token, ticket;
    long long seed = 0;
    std::string record;
    long long score = 0;
};

// Runs the command through the shell and blocks until its output ends. The exit status is dropped,
// so a command that fails shows up only as missing or short output.
std::string Run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// The human-like bot's ranked play of the job's ticket, recorded as the game writes it.
void PlayJob(const Options& o, Job& job, int index) {
    const std::string dir = "/tmp/frostclimb-board-bench-" + std::to_string(::getpid()) + "-" + std::to_string(index);
    Run("mkdir -p " + dir);
    const std::string out =
        Run(o.game + " --headless --autoplay human --until-gameover --ticket " + job.ticket +
            " --seed " + std::to_string(job.seed) + " --data-dir " + dir + "/data --record " + dir +
            "/run.rec --status 2>/dev/null");
    const json status = json::parse(out.substr(std::min(out.size(), out.rfind('{'))), nullptr, false);
    job.score = status.is_object() ? status.value("score", -1LL) : -1;
    std::ifstream in(dir + "/run.rec");
    std::stringstream text;
    text << in.rdbuf();
    job.record = text.str();
    Run("rm -rf " + dir);
}

// One run's cost: frames, wall seconds from the process start to its exit, processor seconds.
struct Cost {
    long frames = 0;
    double wall = 0, cpu = 0;
};

// The same play as the job's record, by the game itself headless (no --input), on a fresh data
// folder as a replay has: started, waited for and timed as the server times a replay.
std::optional<Cost> GameRun(const Options& o, const Job& job, int index) {
    const std::string dir = "/tmp/frostclimb-board-bench-own-" + std::to_string(::getpid()) + "-" +
                            std::to_string(index);
    Run("mkdir -p " + dir);
    std::vector<std::string> args = {o.game,       "--headless",       "--autoplay",
                                     "human",      "--until-gameover", "--ticket",
                                     job.ticket,   "--seed",           std::to_string(job.seed),
                                     "--data-dir", dir + "/data",      "--status"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir + "/status").c_str(), O_WRONLY | O_CREAT,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = -1;
    const bool spawned =
        posix_spawn(&pid, o.game.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int exit = 0;
    rusage usage{};
    if (spawned) ::wait4(pid, &exit, 0, &usage);
    Cost cost;
    cost.wall = std::chrono::duration<double>(Clock::now() - start).count();
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    cost.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    std::ifstream in(dir + "/status");
    std::string line;
    std::getline(in, line);
    const json status = json::parse(line, nullptr, false);
    Run("rm -rf " + dir);
    if (!spawned || !WIFEXITED(exit) || WEXITSTATUS(exit) != 0 || !status.is_object())
        return std::nullopt;
    cost.frames = status.value("frames", 0L);
    return cost;
}

// The job's record replayed as the server replays it: board::Replay with the server's settings.
std::optional<Cost> ReplayRun(const Options& o, const Job& job) {
    board::ServerSettings server;
    server.games[frostclimb::RECORD_VERSION] = o.game;
    std::string error;
    const std::optional<board::RecordHeader> header =
        board::ReadRecordHeader(job.record, server.limits, error);
    if (!header || !server.games.count(header->version)) return std::nullopt;
    const auto start = Clock::now();
    const board::ReplayResult r =
        board::Replay(job.record, board::ReplaySettingsFor(server, *header, job.seed));
    if (!r.finished || r.score != job.score) {
        std::fprintf(stderr, "replay of %s: %s (score %lld, played %lld)\n", job.ticket.c_str(),
                     r.error.c_str(), r.score, job.score);
        return std::nullopt;
    }
    return Cost{r.frames, std::chrono::duration<double>(Clock::now() - start).count(),
                r.cpuSeconds};
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Frames a second over all runs, and the medians of one run's figures.
void PrintCosts(const char* what, const std::vector<Cost>& costs) {
    long frames = 0;
    double wall = 0, cpu = 0;
    std::vector<double> fps, cpuPerFrame, walls, frameCounts;
    for (const Cost& c : costs) {
        frames += c.frames;
        wall += c.wall;
        cpu += c.cpu;
        fps.push_back(static_cast<double>(c.frames) / c.wall);
        cpuPerFrame.push_back(c.cpu / static_cast<double>(c.frames));
        walls.push_back(c.wall);
        frameCounts.push_back(static_cast<double>(c.frames));
    }
    std::printf(
        "  %-28s %zu runs, median %.0f frames in %.1f ms: %.0f frames/s (median), %.0f "
        "frames/s (all); CPU a frame %.2f us (median), %.2f us (all)\n",
        what, costs.size(), Median(frameCounts), Median(walls) * 1e3, Median(fps),
        static_cast<double>(frames) / wall, Median(cpuPerFrame) * 1e6,
        cpu / static_cast<double>(frames) * 1e6);
}

// Weighs each chosen record's replay against the game's own headless run of the same play, one
// run at a time so that neither waits for the other; false when the replays are too slow.
bool WeighReplays(const Options& o, const std::vector<Job>& jobs) {
    const size_t n =
        o.costs < 0 ? jobs.size() : std::min(jobs.size(), static_cast<size_t>(o.costs));
    if (n == 0) return true;
    std::printf("weighing %zu replays against the game's own headless runs, one at a time...\n", n);
    std::vector<Cost> own, replays;
    std::vector<double> ratios;
    for (size_t i = 0; i < n; ++i) {
        const std::optional<Cost> g = GameRun(o, jobs[i], static_cast<int>(i));
        const std::optional<Cost> r = ReplayRun(o, jobs[i]);
        if (!g || !r) continue;
        if (g->frames != r->frames)
            std::fprintf(stderr, "ticket %s: the game ran %ld frames, its replay %ld\n",
                         jobs[i].ticket.c_str(), g->frames, r->frames);
        own.push_back(*g);
        replays.push_back(*r);
        // Speeds from the process start: frames over wall seconds.
        ratios.push_back((static_cast<double>(r->frames) / r->wall) /
                         (static_cast<double>(g->frames) / g->wall));
    }
    PrintCosts("the game's own headless run:", own);
    PrintCosts("its replay (board::Replay):", replays);
    const double ratio = Median(ratios);
    std::printf("  replay speed / the game's own: %.2f (median of %zu plays; goal >= 0.50): %s\n",
                ratio, ratios.size(), ratio >= 0.5 ? "met" : "NOT met");
    return ratios.size() == n && ratio >= 0.5;
}

struct Latencies {
    std::vector<double> ms;
    // Sorts the samples in place, so call it once the threads that add to them are joined. Of 4
    // samples, q = 0.5 picks index 2, the third smallest; the clamp keeps q = 1 inside the vector.
    double Quantile(double q) {
        if (ms.empty()) return 0;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))];
    }
};

// Asks for `path` until `stop`, each client on its own kept-alive connection.
Latencies QueryUntil(const Options& o, const std::string& path, const std::atomic<bool>& stop) {
    std::mutex mutex;
    Latencies all;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < o.queryClients; ++c)
        threads.emplace_back([&] {
            httplib::Client client(o.host, o.port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(60);
            std::vector<double> mine;
            while (!stop) {
                const auto start = Clock::now();
                auto r = client.Get(path);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (!r || r->status != 200) ++failures;
                else mine.push_back(ms);
            }
            std::lock_guard lock(mutex);
            all.ms.insert(all.ms.end(), mine.begin(), mine.end());
        });
    for (std::thread& t : threads) t.join();
    if (failures) std::printf("  %s queries that failed: %d\n", path.c_str(), failures.load());
    return all;
}

// The top ten, and the standing of `o.standing` when given, each asked for by its own clients
// at the same time until `stop`.
struct Queries {
    Latencies top, standing;
};

Queries QueryAllUntil(const Options& o, const std::atomic<bool>& stop) {
    Queries q;
    std::thread standing;
    if (!o.standing.empty())
        standing =
            std::thread([&] { q.standing = QueryUntil(o, "/v1/players/" + o.standing, stop); });
    q.top = QueryUntil(o, "/v1/top?n=10", stop);
    if (standing.joinable()) standing.join();
    return q;
}

void PrintQueries(const Options& o, const char* when, Queries& q) {
    std::printf("top query, %s: %zu queries, median %.3f ms, p99 %.3f ms\n", when, q.top.ms.size(),
                q.top.Quantile(0.5), q.top.Quantile(0.99));
    if (!o.standing.empty())
        std::printf("standing of %s, %s: %zu queries, median %.3f ms, p99 %.3f ms\n",
                    o.standing.c_str(), when, q.standing.ms.size(), q.standing.Quantile(0.5),
                    q.standing.Quantile(0.99));
}

// Runs `command` again and again until `stop`, each run's output printed after a "during: ".
void RunUntil(const std::string& command, const std::atomic<bool>& stop) {
    while (!stop) {
        std::istringstream out(Run(command));
        for (std::string line; std::getline(out, line);) std::printf("during: %s\n", line.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--port") o.port = std::stoi(v);
        else if (a == "--game") o.game = v;
        else if (a == "--records") o.records = std::stoi(v);
        else if (a == "--players") o.players = std::stoi(v);
        else if (a == "--submitters") o.submitters = std::stoi(v);
        else if (a == "--query-clients") o.queryClients = std::stoi(v);
        else if (a == "--workers") o.workers = std::stoi(v);
        else if (a == "--costs")
            o.costs = std::stoi(v);
        else if (a == "--standing")
            o.standing = v;
        else if (a == "--during")
            o.during = v;
        else {
            std::fprintf(stderr, "frostclimb-board-bench: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (o.port <= 0 || o.game.empty()) {
        std::fprintf(
            stderr,
            "usage: frostclimb-board-bench --port P --game FROSTCLIMB [--records 200] "
            "[--players 20] [--submitters 8] [--query-clients 4] [--workers W] [--costs N] "
            "[--standing PLAYER] [--during COMMAND]\n");
        return 2;
    }
    httplib::Client client(o.host, o.port);
    std::vector<Job> jobs(static_cast<size_t>(o.records));
    std::vector<std::pair<std::string, std::string>> accounts;
    for (int p = 0; p < o.players; ++p) {
        auto r = client.Post("/v1/players", "{}", "application/json");
        if (!r || r->status != 200) {
            std::fprintf(stderr, "frostclimb-board-bench: cannot make a player\n");
            return 1;
        }
        const json body = json::parse(r->body);
        accounts.emplace_back(body["player"], body["token"]);
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        std::tie(job.player, job.token) = accounts[i % accounts.size()];
        auto r = client.Post("/v1/tickets", {{"Authorization", "Bearer " + job.token}}, "{}", "application/json");
        if (!r || r->status != 200) {
            std::fprintf(stderr, "frostclimb-board-bench: cannot get a ticket\n");
            return 1;
        }
        const json body = json::parse(r->body);
        job.ticket = body["ticket"];
        job.seed = body["seed"];
    }
    std::printf("playing %zu tickets with the bot...\n", jobs.size());
    {
        std::atomic<size_t> next{0};
        std::vector<std::thread> players;
        for (int t = 0; t < 6; ++t)
            players.emplace_back([&] {
                for (size_t i; (i = next++) < jobs.size();) PlayJob(o, jobs[i], static_cast<int>(i));
            });
        for (std::thread& t : players) t.join();
    }
    const bool fastEnough = WeighReplays(o, jobs);

    {
        std::atomic<bool> stop{false};
        std::thread timer([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(o.idleSeconds));
            stop = true;
        });
        Queries idle = QueryAllUntil(o, stop);
        timer.join();
        PrintQueries(o, "no submissions", idle);
    }

    std::atomic<bool> stop{false};
    std::atomic<size_t> next{0};
    std::atomic<int> accepted{0}, refused{0}, busy{0};
    Queries loaded;
    std::thread queries([&] { loaded = QueryAllUntil(o, stop); });
    std::thread during;
    if (!o.during.empty()) during = std::thread([&] { RunUntil(o.during, stop); });
    const auto start = Clock::now();
    std::vector<std::thread> senders;
    for (int s = 0; s < o.submitters; ++s)
        senders.emplace_back([&] {
            httplib::Client c(o.host, o.port);
            c.set_read_timeout(300);
            for (size_t i; (i = next++) < jobs.size();) {
                const Job& job = jobs[i];
                const json body = {{"player", job.player}, {"score", job.score}, {"ticket", job.ticket},
                                   {"record", job.record}};
                for (;;) {
                    auto r = c.Post("/v1/scores", {{"Authorization", "Bearer " + job.token}}, body.dump(),
                                    "application/json");
                    if (r && r->status == 503) {  // the queue is full: as a game would, later
                        ++busy;
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                        continue;
                    }
                    if (r && r->status == 200) ++accepted;
                    else {
                        ++refused;
                        std::fprintf(stderr, "refused: %d %s\n", r ? r->status : -1, r ? r->body.c_str() : "");
                    }
                    break;
                }
            }
        });
    for (std::thread& t : senders) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    queries.join();
    if (during.joinable()) during.join();
    const std::string when = "while " + std::to_string(o.submitters) + " submitters send";
    PrintQueries(o, when.c_str(), loaded);
    std::printf("replays: %d accepted, %d refused, %d times 503 in %.1f s: %.2f a second, %.2f a "
                "second per worker (%d workers)\n",
                accepted.load(), refused.load(), busy.load(), seconds, accepted / seconds,
                accepted / seconds / o.workers, o.workers);
    return refused == 0 && fastEnough ? 0 : 1;
}
