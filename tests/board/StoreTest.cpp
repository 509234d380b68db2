// What both stores must agree on: bests only rise, rank counts strictly higher bests, one board
// per version, a commit is all or nothing, and a deleted player leaves no trace.
#include <gtest/gtest.h>

#include "tests/board/BoardFixture.h"

namespace board::test {
namespace {

class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // Each test its own keys on the shared redis-server.
        static int count = 0;
        m_store = MakeStore(GetParam(), m_dir, "store" + std::to_string(++count) + ":");
        if (!m_store) GTEST_SKIP() << "redis-server is not installed";
    }
    Player Add(const std::string& id) {
        Player p{id, "name-" + id, "hash-" + id};
        EXPECT_TRUE(m_store->AddPlayer(p));
        return p;
    }
    // One accepted record of `score` for `player` on `version`; its text is "run N", N
    // counting the records of the test.
    CommitOutcome Score(const std::string& player, long long score, int version = 1) {
        const Ticket t{"ticket-" + std::to_string(++m_tickets), player, 7, 0, false};
        m_store->AddTicket(t, 60);
        Standing s;
        return m_store->Commit(version, t, "record-" + std::to_string(m_tickets),
                               "run " + std::to_string(m_tickets), score, s);
    }
    long long Rank(const std::string& player, int version = 1) {
        return m_store->StandingOf(version, player).rank;
    }

    fc::test::TempDir m_dir{"store"};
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
    EXPECT_FALSE(m_store->StandingOf(1, "b").ranked);
    EXPECT_EQ(m_store->StandingOf(2, "b").best, 50);
}

TEST_P(StoreTest, ACommitIsAllOrNothing) {
    const Player a = Add("a");
    EXPECT_FALSE(m_store->AddPlayer(a)) << "ids are unique";
    EXPECT_EQ(m_store->FindPlayerByToken("hash-a")->id, "a");
    const Ticket t{"t1", "a", 99, 123, false};
    m_store->AddTicket(t, 60);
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
    m_store->AddTicket(t2, 60);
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

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values("sqlite", "redis"), StoreName);

}  // namespace
}  // namespace board::test
