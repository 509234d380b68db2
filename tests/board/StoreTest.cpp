// What both stores must agree on: bests only rise, rank counts strictly higher bests, one board
// per version, a commit is all or nothing, and a deleted player leaves no trace. Then what the
// SQLite store alone must do: count ranks on a file made before it kept counts, and read while
// its writer waits.
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "board/RedisStore.h"
#include "board/SqliteStore.h"
#include "tests/board/BoardFixture.h"

namespace board::test {
namespace {

// One command to the shared redis-server, as a client other than the store sends it: the reply
// as text (an integer as its digits), empty for nil.
std::string RedisCall(const std::vector<std::string>& args) {
    redisContext* c = redisConnect("127.0.0.1", SharedRedis()->Port());
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const std::string& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(
        redisCommandArgv(c, static_cast<int>(args.size()), argv.data(), lengths.data()));
    std::string out;
    if (r && r->type == REDIS_REPLY_INTEGER)
        out = std::to_string(r->integer);
    else if (r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS))
        out.assign(r->str, r->len);
    else if (!r || r->type == REDIS_REPLY_ERROR)
        ADD_FAILURE() << "redis: " << (r ? r->str : c->errstr);
    freeReplyObject(r);
    redisFree(c);
    return out;
}

class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // Each test its own keys on the shared redis-server.
        static int count = 0;
        m_prefix = "store" + std::to_string(++count) + ":";
        m_store = MakeStore(GetParam(), m_dir, m_prefix);
        if (!m_store) GTEST_SKIP() << "redis-server is not installed";
    }
    // A second store on the same file or keys, as another server opens it.
    std::unique_ptr<Store> Reopen() { return MakeStore(GetParam(), m_dir, m_prefix); }
    Player Add(const std::string& id) {
        Player p{id, "name-" + id, "hash-" + id};
        EXPECT_EQ(m_store->AddPlayer(p), AddOutcome::Added);
        return p;
    }
    // One accepted record of `score` for `player` on `version`; its text is "run N", N
    // counting the records of the test.
    CommitOutcome Score(const std::string& player, long long score, int version = 1) {
        const Ticket t{"ticket-" + std::to_string(++m_tickets), player, 7, 0, false};
        m_store->AddTicket(t, 60, 16);
        Standing s;
        return m_store->Commit(version, t, "record-" + std::to_string(m_tickets),
                               "run " + std::to_string(m_tickets), score, s);
    }
    long long Rank(const std::string& player, int version = 1) {
        return m_store->StandingOf(version, player).rank;
    }

    fc::test::TempDir m_dir{"store"};
    std::string m_prefix;
    // Declared after m_dir so that it is destroyed first, while the folder object still exists.
    std::unique_ptr<Store> m_store;
    int m_tickets = 0;
};

TEST_P(StoreTest, EqualBestsShareARankAndABestOnlyRises) {
    for (const char* id : {"a", "b", "c", "d"}) Add(id);
    ASSERT_EQ(Score("a", 10), CommitOutcome::Accepted);
    ASSERT_EQ(Score("b", 30), CommitOutcome::Accepted);
    ASSERT_EQ(Score("c", 30), CommitOutcome::Accepted);
    ASSERT_EQ(Score("d", 20), CommitOutcome::Accepted);
    ASSERT_EQ(Score("a", 5), CommitOutcome::Accepted) << "a lower score is kept, the best is not lowered";
    // The bests are now a 10, b 30, c 30 and d 20. A rank is one more than the number of higher
    // bests: none above b or c, two above d gives 3, three above a gives 4.
    EXPECT_EQ(Rank("b"), 1);
    EXPECT_EQ(Rank("c"), 1);
    EXPECT_EQ(Rank("d"), 3);
    EXPECT_EQ(Rank("a"), 4);
    const Standing a = m_store->StandingOf(1, "a");
    EXPECT_EQ(a.best, 10);
    EXPECT_EQ(a.players, 4);
    long long players = 0;
    const std::vector<TopEntry> top = m_store->Top(1, 3, players);
    EXPECT_EQ(players, 4);
    ASSERT_EQ(top.size(), 3u);
    // b and c tie at 30, so only the scores are checked here and their order is left open.
    EXPECT_EQ(top[0].score, 30);
    EXPECT_EQ(top[1].score, 30);
    EXPECT_EQ(top[2].name, "name-d");
    EXPECT_EQ(top[2].score, 20);

    ASSERT_EQ(Score("a", 40), CommitOutcome::Accepted);
    EXPECT_EQ(Rank("a"), 1);
    EXPECT_EQ(Rank("b"), 2);
}

TEST_P(StoreTest, EachVersionHasItsOwnBoard) {
    Add("a");
    Add("b");
    ASSERT_EQ(Score("a", 10, 1), CommitOutcome::Accepted);
    ASSERT_EQ(Score("b", 50, 2), CommitOutcome::Accepted);
    EXPECT_EQ(Rank("a", 1), 1);
    EXPECT_EQ(m_store->StandingOf(1, "a").players, 1);
    // b exists as a player but has scored on version 2 only, so version 1 must not rank it.
    EXPECT_FALSE(m_store->StandingOf(1, "b").ranked);
    EXPECT_EQ(m_store->StandingOf(2, "b").best, 50);
}

TEST_P(StoreTest, ACommitIsAllOrNothing) {
    const Player a = Add("a");
    EXPECT_EQ(m_store->AddPlayer({"a", "another name", "another hash"}), AddOutcome::IdTaken)
        << "ids are unique";
    EXPECT_EQ(m_store->FindPlayerByToken("hash-a")->id, "a");
    const Ticket t{"t1", "a", 99, 123, false};
    m_store->AddTicket(t, 60, 16);
    const std::optional<Ticket> found = m_store->FindTicket("t1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->seed, 99);
    EXPECT_EQ(found->issued, 123);
    EXPECT_FALSE(found->used);
    Standing s;
    ASSERT_EQ(m_store->Commit(1, t, "h1", "run h1", 12, s), CommitOutcome::Accepted);
    EXPECT_EQ(s.best, 12);
    EXPECT_TRUE(m_store->FindTicket("t1")->used);
    EXPECT_EQ(m_store->FindSubmission("h1")->score, 12);
    EXPECT_EQ(m_store->Commit(1, t, "h2", "run h2", 20, s), CommitOutcome::TicketUsed);
    EXPECT_EQ(m_store->Commit(1, t, "h1", "run h1", 12, s), CommitOutcome::RecordTaken)
        << "a retry that shared the replay: the kept record is told before the spent ticket";

    const Ticket t2{"t2", "a", 99, 123, false};
    m_store->AddTicket(t2, 60, 16);
    EXPECT_EQ(m_store->Commit(1, t2, "h1", "run h1 again", 20, s), CommitOutcome::RecordTaken);
    EXPECT_FALSE(m_store->FindTicket("t2")->used) << "a refused commit leaves the ticket unused";
    EXPECT_EQ(m_store->StandingOf(1, "a").best, 12);
    EXPECT_FALSE(m_store->FindSubmission("h2"));
    EXPECT_EQ(m_store->BestRecord(1, "a"), "run h1") << "a refused commit keeps the best's record";
}

TEST_P(StoreTest, TheRecordOfABestIsKeptUntilTheBestRises) {
    Add("a");
    Add("b");
    EXPECT_FALSE(m_store->BestRecord(1, "a")) << "no play yet";
    const struct {
        long long score;
        const char* kept;  ///< the best's record after this commit
    } commits[] = {
        {10, "run 1"},
        {5, "run 1"},   // lower: the best and its record stay
        {10, "run 1"},  // equal: the earlier record stays
        {25, "run 4"},
    };
    for (const auto& c : commits) {
        ASSERT_EQ(Score("a", c.score), CommitOutcome::Accepted);
        EXPECT_EQ(m_store->BestRecord(1, "a"), c.kept) << c.score;
    }
    ASSERT_EQ(Score("a", 3, 2), CommitOutcome::Accepted);
    ASSERT_EQ(Score("b", 40), CommitOutcome::Accepted);
    EXPECT_EQ(m_store->BestRecord(2, "a"), "run 5") << "each board its own";
    EXPECT_EQ(m_store->BestRecord(1, "a"), "run 4");
    long long players = 0;
    std::vector<TopEntry> top = m_store->Top(1, 10, players);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].player, "b");
    EXPECT_EQ(top[1].player, "a");
    EXPECT_TRUE(top[0].hasRecord && top[1].hasRecord);

    EXPECT_TRUE(m_store->DeletePlayer("a"));
    EXPECT_FALSE(m_store->BestRecord(1, "a"));
    EXPECT_FALSE(m_store->BestRecord(2, "a"));
    // A best that came without a record (the bulk loader's) has none to show.
    m_store->BulkLoad(1, {{"c", "name-c", "hash-c"}}, {{0, 99}});
    top = m_store->Top(1, 1, players);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].player, "c");
    EXPECT_FALSE(top[0].hasRecord);
    EXPECT_FALSE(m_store->BestRecord(1, "c"));
    EXPECT_EQ(m_store->BestRecord(1, "b"), "run 6");
}

TEST_P(StoreTest, ADeletedPlayerLeavesNoScoreRecordOrName) {
    Add("a");
    Add("b");
    ASSERT_EQ(Score("a", 10, 1), CommitOutcome::Accepted);
    ASSERT_EQ(Score("a", 10, 2), CommitOutcome::Accepted);
    ASSERT_EQ(Score("b", 5, 1), CommitOutcome::Accepted);
    EXPECT_TRUE(m_store->DeletePlayer("a"));
    EXPECT_FALSE(m_store->DeletePlayer("a"));
    EXPECT_FALSE(m_store->FindPlayer("a"));
    EXPECT_FALSE(m_store->FindPlayerByToken("hash-a"));
    EXPECT_FALSE(m_store->FindSubmission("record-1"));
    EXPECT_EQ(m_store->StandingOf(2, "b").players, 0);
    EXPECT_EQ(Rank("b"), 1);
    long long players = 0;
    const std::vector<TopEntry> top = m_store->Top(1, 10, players);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].name, "name-b");
    // A ticket of the deleted player cannot be committed.
    const Ticket t{"late", "a", 1, 0, false};
    Standing s;
    EXPECT_NE(m_store->Commit(1, t, "h9", "run h9", 50, s), CommitOutcome::Accepted);
}

TEST_P(StoreTest, ALimitCountsTheTakesOfItsWindowOnEveryConnection) {
    const std::unique_ptr<Store> other = Reopen();
    const RateLimit three{"k", 3, 60};
    // Takes of one key at times, through either connection: refused with the seconds until the
    // oldest take counted leaves the window.
    const struct {
        long long at;
        Store* through;
        long long wait;  ///< 0: taken
    } takes[] = {
        {1000, m_store.get(), 0}, {1000, other.get(), 0},
        {1030, m_store.get(), 0}, {1031, other.get(), 29},   // three in [1000, 1060)
        {1059, m_store.get(), 1}, {1060, m_store.get(), 0},  // the two of 1000 have left
        {1060, other.get(), 0},   {1061, other.get(), 29},
    };
    for (const auto& t : takes) {
        const std::optional<RateWait> wait = t.through->TakeSlots({three}, t.at);
        EXPECT_EQ(wait ? wait->seconds : 0, t.wait) << "at " << t.at;
    }
    EXPECT_FALSE(m_store->TakeSlots({{"another key", 3, 60}}, 1061)) << "each key its own count";

    // All or none: a take refused by one limit is not counted by the other.
    const RateLimit wide{"wide", 3, 60}, narrow{"narrow", 1, 60};
    EXPECT_FALSE(m_store->TakeSlots({wide, narrow}, 0));
    const std::optional<RateWait> full = other->TakeSlots({wide, narrow}, 0);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->limit, 1u);
    EXPECT_EQ(full->seconds, 60);
    EXPECT_FALSE(m_store->TakeSlots({wide}, 0));
    EXPECT_FALSE(m_store->TakeSlots({wide}, 0)) << "the refused take left room for this one";
    EXPECT_TRUE(m_store->TakeSlots({wide}, 0));
}

TEST_P(StoreTest, APlayerHoldsTheirNewestUnusedTickets) {
    Add("a");
    Add("b");
    // Issued in one second, ids against their order: the order of issue decides, not the id.
    const std::vector<std::string> ids = {"t9", "t8", "t7", "t6", "t5"};
    for (const std::string& id : ids) {
        m_store->AddTicket({id, "a", 1, 500, false}, 60, 3);
        if (id == "t8") {
            Standing s;
            ASSERT_EQ(m_store->Commit(1, {id, "a", 1, 500, false}, "h-" + id, "run", 5, s),
                      CommitOutcome::Accepted);
        }
    }
    m_store->AddTicket({"theirs", "b", 1, 500, false}, 60, 3);
    const struct {
        const char* id;
        bool kept;
    } expected[] = {
        {"t9", false},  // the oldest unused, replaced by the fourth
        {"t8", true},   // used: not held, and kept to answer "used"
        {"t7", true},  {"t6", true}, {"t5", true}, {"theirs", true},
    };
    for (const auto& e : expected) EXPECT_EQ(m_store->FindTicket(e.id).has_value(), e.kept) << e.id;
    EXPECT_TRUE(m_store->DeletePlayer("a"));
    EXPECT_FALSE(m_store->FindTicket("t7")) << "unused tickets go with their player";
}

TEST_P(StoreTest, ATicketIsForgottenADayAfterItExpired) {
    Add("a");
    const long long lifetime = 60;
    m_store->AddTicket({"old", "a", 1, 1000, false}, lifetime, 16);
    if (GetParam() == "redis") {
        // Redis forgets it by itself, on its own clock.
        const long long ttl = std::stoll(RedisCall({"TTL", m_prefix + "ticket:old"}));
        EXPECT_GT(ttl, lifetime + TICKET_GRACE_SECONDS - 10);
        EXPECT_LE(ttl, lifetime + TICKET_GRACE_SECONDS);
        return;
    }
    // SQLite forgets it when a later ticket is added.
    m_store->AddTicket({"late", "a", 1, 1000 + lifetime + TICKET_GRACE_SECONDS, false}, lifetime,
                       16);
    EXPECT_TRUE(m_store->FindTicket("old")) << "still in its day of grace";
    m_store->AddTicket({"later", "a", 1, 1001 + lifetime + TICKET_GRACE_SECONDS, false}, lifetime,
                       16);
    EXPECT_FALSE(m_store->FindTicket("old"));
    EXPECT_TRUE(m_store->FindTicket("late"));
}

TEST_P(StoreTest, ANameIsTakenInAnyCaseOrWidthUntilItsPlayerGoes) {
    ASSERT_EQ(m_store->AddPlayer({"ann", "Ann", "h1"}), AddOutcome::Added);
    const struct {
        const char* name;
        AddOutcome outcome;
    } cases[] = {
        {"Ann", AddOutcome::NameTaken},
        {"ANN", AddOutcome::NameTaken},
        {"\xef\xbc\xa1nn", AddOutcome::NameTaken},   // a fullwidth A
        {"A\xe2\x80\x8bnn", AddOutcome::NameTaken},  // a zero-width space inside
        {"Anne", AddOutcome::Added},
        {"\xc3\x85nn", AddOutcome::Added},  // Å is another letter
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = std::string("p").append(std::to_string(++n));
        EXPECT_EQ(m_store->AddPlayer({id, c.name, std::string("hash-").append(id)}), c.outcome)
            << c.name;
    }
    EXPECT_EQ(m_store->AddPlayer({"ann", "Ann", "h2"}), AddOutcome::IdTaken) << "the id first";
    EXPECT_EQ(Reopen()->AddPlayer({"q", "aNN", "hq"}), AddOutcome::NameTaken)
        << "on every connection";
    EXPECT_TRUE(m_store->DeletePlayer("ann"));
    EXPECT_EQ(m_store->AddPlayer({"q", "aNN", "hq"}), AddOutcome::Added) << "freed with its player";
    EXPECT_EQ(m_store->FindPlayer("q")->name, "aNN") << "kept as given";
}

TEST_P(StoreTest, PlayersKeptBeforeNamesWereUniqueKeepTheirNames) {
    // Two players named alike as an older server kept them, straight into its file or keys.
    std::unique_ptr<Store> old;
    if (GetParam() == "sqlite") {
        const std::string path = m_dir.File("old.sqlite");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE players (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                               "token_hash TEXT NOT NULL UNIQUE);"
                               "CREATE TABLE tickets (id TEXT PRIMARY KEY, player TEXT NOT NULL, "
                               "seed INTEGER NOT NULL, issued INTEGER NOT NULL, used INTEGER NOT "
                               "NULL DEFAULT 0);"
                               "INSERT INTO players VALUES ('a', 'Ann', 'ha'), ('b', 'ANN', 'hb');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        std::string error;
        old = SqliteStore::Open(path, error);
        ASSERT_TRUE(old) << error;
    } else {
        const std::string prefix = "old" + m_prefix;
        for (const auto& [id, name] : {std::pair{"a", "Ann"}, std::pair{"b", "ANN"}}) {
            RedisCall(
                {"HSET", prefix + "player:" + id, "token", std::string("h") + id, "name", name});
            RedisCall({"HSET", prefix + "names", id, name});
            RedisCall({"SET", prefix + "token:h" + id, id});
        }
        old = MakeStore("redis", m_dir, prefix);
    }
    EXPECT_EQ(old->FindPlayer("a")->name, "Ann");
    EXPECT_EQ(old->FindPlayer("b")->name, "ANN");
    EXPECT_EQ(old->AddPlayer({"c", "ann", "hc"}), AddOutcome::NameTaken)
        << "new players are held to it";
    EXPECT_TRUE(old->DeletePlayer("b"));
    EXPECT_EQ(old->AddPlayer({"c", "ann", "hc"}), AddOutcome::NameTaken)
        << "the first keeps the name";
    EXPECT_TRUE(old->DeletePlayer("a"));
    EXPECT_EQ(old->AddPlayer({"c", "ann", "hc"}), AddOutcome::Added);
}

// Bests on both sides of the edges of the SQLite store's rank counts (multiples of 256, 65536,
// 2^40 and 2^48), with ties, checked after each change against a count of the higher bests.
TEST_P(StoreTest, RanksCountHigherBestsThroughTiesRaisesDeletesAndBulkLoads) {
    std::map<std::string, long long> bests;
    auto check = [&](const std::string& step) {
        for (const auto& [id, best] : bests) {
            long long higher = 0;
            for (const auto& other : bests) higher += other.second > best;
            const Standing s = m_store->StandingOf(1, id);
            EXPECT_TRUE(s.ranked) << step << ": " << id;
            EXPECT_EQ(s.best, best) << step << ": " << id;
            EXPECT_EQ(s.rank, higher + 1) << step << ": " << id;
            EXPECT_EQ(s.players, static_cast<long long>(bests.size())) << step;
        }
    };
    for (const char* id : {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"}) Add(id);
    const struct {
        const char* player;
        long long score;
    } commits[] = {
        {"p0", 0},           {"p1", 255},   {"p2", 256},   {"p3", 256},  // a tie
        {"p4", 257},         {"p5", 65535}, {"p6", 65536}, {"p7", (1LL << 40) + 1},
        {"p0", 255},          // a raise onto a tie, within the lowest range
        {"p1", 65535},        // across one edge onto a tie
        {"p2", 200},          // lower: nothing changes
        {"p3", 1LL << 48},    // across several edges
        {"p4", 1LL << 40},    // just under p7
        {"p5", (1LL << 48)},  // onto the top's tie from far below
    };
    for (const auto& c : commits) {
        ASSERT_EQ(Score(c.player, c.score), CommitOutcome::Accepted);
        bests[c.player] = std::max(bests.count(c.player) ? bests[c.player] : 0, c.score);
        check(std::string(c.player) + " scores " + std::to_string(c.score));
    }
    for (const char* gone : {"p3", "p1"}) {
        ASSERT_TRUE(m_store->DeletePlayer(gone));
        bests.erase(gone);
        check(std::string("after deleting ") + gone);
    }
    // A bulk load's players, one with several scores in either order.
    m_store->BulkLoad(
        1,
        {{"b0", "name-b0", "hash-b0"}, {"b1", "name-b1", "hash-b1"}, {"b2", "name-b2", "hash-b2"}},
        {{0, 70000}, {1, 3}, {0, 65536}, {2, 1LL << 48}, {1, 65537}});
    bests["b0"] = 70000;
    bests["b1"] = 65537;
    bests["b2"] = 1LL << 48;
    check("after the bulk load");
    ASSERT_EQ(Score("b1", 70000), CommitOutcome::Accepted);
    bests["b1"] = 70000;
    check("after a raise of a bulk-loaded best");
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values("sqlite", "redis"), StoreName);

// The SQLite store's own file, with a plain connection beside the store's.
class SqliteStoreTest : public ::testing::Test {
protected:
    void SetUp() override { Reopen(); }
    void TearDown() override {
        m_store.reset();
        sqlite3_close(m_raw);
    }
    void Reopen() {
        m_store.reset();
        std::string error;
        m_store = SqliteStore::Open(m_dir.File("board.sqlite"), error);
        ASSERT_TRUE(m_store) << error;
    }
    void Raw(const char* sql) {
        if (!m_raw) {
            ASSERT_EQ(sqlite3_open(m_dir.File("board.sqlite").c_str(), &m_raw), SQLITE_OK);
        }
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(m_raw, sql, nullptr, nullptr, &message), SQLITE_OK) << message;
    }
    Ticket AddTicket(const std::string& player) {
        const Ticket t{"ticket-" + std::to_string(++m_tickets), player, 7, 0, false};
        m_store->AddTicket(t, 60, 16);
        return t;
    }

    fc::test::TempDir m_dir{"sqlite-store"};
    std::unique_ptr<SqliteStore> m_store;
    sqlite3* m_raw = nullptr;
    int m_tickets = 0;
};

TEST_F(SqliteStoreTest, AFileMadeBeforeRankCountsGetsThemWhenOpened) {
    m_store->BulkLoad(1, {{"a", "A", "ha"}, {"b", "B", "hb"}, {"c", "C", "hc"}, {"d", "D", "hd"}},
                      {{0, 300}, {1, 5}, {2, 300}});
    m_store->BulkLoad(2, {{"e", "E", "he"}}, {{0, 9}});
    m_store.reset();
    // As an older server left it: no counts, and bests written without them.
    Raw("DROP TRIGGER rank_added; DROP TRIGGER rank_removed; DROP TRIGGER rank_raised; "
        "DROP TABLE rank_counts; "
        "INSERT INTO scores (version, player, best, reached) VALUES (1, 'd', 70000, 1); "
        "UPDATE scores SET best = 400 WHERE player = 'b';");
    sqlite3_close(m_raw);
    m_raw = nullptr;
    for (int open = 0; open < 2; ++open) {  // the second open must not count them again
        Reopen();
        const struct {
            int version;
            const char* player;
            long long rank;
        } ranks[] = {{1, "d", 1}, {1, "b", 2}, {1, "a", 3}, {1, "c", 3}, {2, "e", 1}};
        for (const auto& r : ranks)
            EXPECT_EQ(m_store->StandingOf(r.version, r.player).rank, r.rank)
                << "open " << open << ": " << r.player;
    }
    // The counts are kept from then on.
    Standing s;
    ASSERT_EQ(m_store->Commit(1, AddTicket("c"), "h1", "run", 500, s), CommitOutcome::Accepted);
    EXPECT_EQ(s.rank, 2);
    EXPECT_EQ(m_store->StandingOf(1, "a").rank, 4);
}

TEST_F(SqliteStoreTest, ReadsGoOnWhileTheWriterWaitsForTheFile) {
    ASSERT_EQ(m_store->AddPlayer({"a", "A", "ha"}), AddOutcome::Added);
    Standing s;
    ASSERT_EQ(m_store->Commit(1, AddTicket("a"), "h1", "run", 10, s), CommitOutcome::Accepted);
    const Ticket t = AddTicket("a");
    // Another process holds the file's write lock: the store's commit waits for it...
    Raw("BEGIN IMMEDIATE");
    auto commit = std::async(std::launch::async, [&] {
        Standing after;
        return m_store->Commit(1, t, "h2", "run 2", 20, after);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // ...while reads answer from the last commit.
    EXPECT_EQ(m_store->StandingOf(1, "a").best, 10);
    EXPECT_TRUE(m_store->FindPlayer("a"));
    EXPECT_FALSE(m_store->FindTicket(t.id)->used);
    long long players = 0;
    EXPECT_EQ(m_store->Top(1, 10, players).size(), 1u);
    EXPECT_EQ(commit.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the reads waited for the commit";
    Raw("ROLLBACK");
    EXPECT_EQ(commit.get(), CommitOutcome::Accepted);
    EXPECT_EQ(m_store->StandingOf(1, "a").best, 20);
}

}  // namespace
}  // namespace board::test
