/*
 * Runs a real board server inside the test, over the store named by the test parameter, and plays
 * the real game program against it. SetUp makes the folder, the key prefix and the store, then
 * Restart starts the server on a free port. A usual test makes a player, draws a ticket, has the
 * bot play the ticket's seed and submits the record, with each request going through Call over
 * HTTP. The server reads its time from m_now, so a test moves the clock by changing that value.
 */
#include "tests/board/BoardFixture.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include "board/RedisStore.h"
#include "board/SqliteStore.h"
#include "main/InputScript.h"
#include "tests/support/Commands.h"

namespace board::test {

using nlohmann::json;

// Started on the first call and kept until the program ends. A failed start is remembered as well,
// so later calls return nullptr without another try.
RedisProcess* SharedRedis() {
    static std::unique_ptr<RedisProcess> redis = RedisProcess::Start();
    return redis.get();
}

// A missing Redis gives nullptr without a failure, so the caller can skip; a store that fails to
// open records one. The prefix matters only for Redis, as SQLite stores are kept apart by `dir`.
std::unique_ptr<Store> MakeStore(const std::string& kind, const fc::test::TempDir& dir,
                                 const std::string& prefix) {
    std::string error;
    if (kind == "sqlite") {
        auto store = SqliteStore::Open(dir.File("board.sqlite"), error);
        EXPECT_TRUE(store) << error;
        return store;
    }
    RedisProcess* redis = SharedRedis();
    if (!redis) return nullptr;
    auto store = RedisStore::Open("127.0.0.1", redis->Port(), prefix, error);
    EXPECT_TRUE(store) << error;
    return store;
}

// `args` comes last on the command line, after the fixed flags. The folder is deleted on return,
// so the record is handed back as text.
Play PlaySeed(long long seed, const std::string& ticket, const std::string& args) {
    fc::test::TempDir dir("play");
    int code = -1;
    const std::string out = fc::test::RunCommand(
        std::string(FROSTCLIMB_BIN) + " --headless --autoplay human --until-gameover --ticket " +
            ticket + " --seed " + std::to_string(seed) + " --data-dir " + dir.File("data") +
            " --record " + dir.File("run.rec") + " --status " + args,
        &code);
    EXPECT_EQ(code, 0) << out;
    Play play;
    // The status is taken from the last '{' in the output, which works only while that object has
    // no other object inside it. A status without a score gives -1.
    const json status = json::parse(out.substr(out.rfind('{')), nullptr, false);
    play.score = status.value("score", -1LL);
    std::ifstream in(dir.File("run.rec"));
    std::stringstream text;
    text << in.rdbuf();
    play.record = text.str();
    return play;
}

// GoogleTest puts this at the end of each test's name, so the parameters must be plain letters,
// digits or underscores.
std::string StoreName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

void BoardFixture::SetUp() {
    // The process id and this count keep tests apart on the shared Redis: the second test of
    // process 4321 uses "t4321-2:".
    static std::atomic<int> count{0};
    m_dir = std::make_unique<fc::test::TempDir>("board");
    m_prefix = "t" + std::to_string(::getpid()) + "-" + std::to_string(++count) + ":";
    m_store = MakeStore(GetParam(), *m_dir, m_prefix);
    if (!m_store) GTEST_SKIP() << "redis-server is not installed";
    m_settings.games[frostclimb::RECORD_VERSION] = FROSTCLIMB_BIN;
    m_settings.workers = 2;
    // High enough that tests which submit often do not run into the limit by accident.
    m_settings.submissionsPerMinute = 1000;
    // The bots play headless, far faster than the clock: ranked at their own speed.
    m_settings.allowFastPlays = true;
    m_settings.clock = [this] { return m_now.load(); };
    Restart([](ServerSettings&) {});
}

// Ends the server while the store and the clock it uses still exist. After a skipped SetUp there
// is no server and this does nothing.
void BoardFixture::TearDown() { m_server.reset(); }

// The old server is gone before its settings change or a new one opens on the store. Changes stay
// in m_settings for later restarts, and the port may differ, so a Url() taken earlier is out of
// date.
void BoardFixture::Restart(const std::function<void(ServerSettings&)>& change) {
    m_server.reset();
    change(m_settings);
    m_server = std::make_unique<BoardServer>(*m_store, m_settings);
    m_port = m_server->Start("127.0.0.1", 0);
    ASSERT_GT(m_port, 0);
}

// Any method other than GET and DELETE is sent as POST, and a GET drops its body. No answer at all
// records a failure and returns status 0.
Reply BoardFixture::Call(const std::string& method, const std::string& path, const json& body,
                         const std::string& token) {
    httplib::Client client("127.0.0.1", m_port);
    client.set_read_timeout(120);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    // A null body is sent as empty text, while an empty object is sent as "{}".
    const std::string text = body.is_null() ? "" : body.dump();
    httplib::Result r = method == "GET"      ? client.Get(path.c_str(), headers)
                        : method == "DELETE" ? client.Delete(path.c_str(), headers, text, "application/json")
                                             : client.Post(path.c_str(), headers, text, "application/json");
    Reply reply;
    if (!r) {
        ADD_FAILURE() << method << " " << path << ": no answer";
        return reply;
    }
    reply.status = r->status;
    reply.text = r->body;
    reply.retryAfter = r->get_header_value("Retry-After");
    reply.contentType = r->get_header_value("Content-Type");
    reply.contentTypeOptions = r->get_header_value("X-Content-Type-Options");
    // Parsing does not throw: for a page or other text that is not JSON, `body` is a discarded
    // value and `text` is the one to read.
    reply.body = json::parse(r->body, nullptr, false);
    return reply;
}

// The name comes from the reply, not the argument, so it is the one the server settled on.
Account BoardFixture::NewPlayer(const std::string& name) {
    const Reply r = Call("POST", "/v1/players", {{"name", name}});
    EXPECT_EQ(r.status, 200) << r.text;
    if (r.status != 200) return {};
    return {r.body["player"], r.body["token"], r.body["name"]};
}

TicketInfo BoardFixture::NewTicket(const Account& a) {
    const Reply r = Call("POST", "/v1/tickets", json::object(), a.token);
    EXPECT_EQ(r.status, 200) << r.text;
    if (r.status != 200) return {};
    return {r.body["ticket"], r.body["seed"]};
}

// The status is left to the caller, so refusals can be tested too, and nothing here ties `score`
// to what the record holds.
Reply BoardFixture::Submit(const Account& a, long long score, const std::string& ticket,
                           const std::string& record) {
    return Call("POST", "/v1/scores",
                {{"player", a.id}, {"score", score}, {"ticket", ticket}, {"record", record}},
                a.token);
}

// Runs given the same `dir` share one data folder, so a later run finds what an earlier one saved.
json BoardFixture::Run(const fc::test::TempDir& dir, const std::string& args) {
    int code = -1;
    const std::string out = fc::test::RunCommand(
        std::string(FROSTCLIMB_BIN) + " --headless --board " + Url() + " --data-dir " +
            dir.File("data") + " --trace " + dir.File("trace.jsonl") + " --dump-ui " +
            dir.File("ui.json") + " --status " + args,
        &code);
    EXPECT_EQ(code, 0) << out;
    return json::parse(out.substr(out.rfind('{')), nullptr, false);
}

std::vector<json> BoardFixture::Events(const fc::test::TempDir& dir, const std::string& name) {
    std::vector<json> out;
    for (const json& e : fc::test::ReadTrace(dir.File("trace.jsonl")))
        if (e["event"] == name) out.push_back(e);
    return out;
}

std::pair<TicketInfo, Play> BoardFixture::PlayTicket(const Account& a, const std::string& args) {
    // A ticket's seed is the server's draw, and the bot loses some levels at once: a play that
    // scores nothing proves nothing, so the next ticket is tried.
    for (int tries = 0;; ++tries) {
        const TicketInfo t = NewTicket(a);
        Play play = PlaySeed(t.seed, t.id, args);
        // `tries` counts from 0, so 7 is the eighth ticket, and its play is returned even if it
        // scored nothing.
        if (play.score > 0 || tries == 7) return {t, std::move(play)};
    }
}

}  // namespace board::test
