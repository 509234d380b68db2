// The board's API over a real store, the real game replaying each record: the same cases on
// SQLite and on Redis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <tuple>

#include "board/PlayerNames.h"

#include "main/InputScript.h"
#include "tests/board/BoardFixture.h"
#include "tests/board/Pseudonym.h"

namespace board::test {
namespace {

using nlohmann::json;

// Each test walks the API the way a client does: NewPlayer gives an account, PlayTicket a ticket
// with a play recorded on its seed, and Submit sends score, ticket and record, after which the
// status and the answer's text are checked. The status alone seldom tells refusals apart, so most
// refusals are also matched on a piece of their reason. Time is the fixture's m_now, moved by
// hand, so expiries and rate limits are tested without waiting. Restart changes the server's
// settings in the middle of a test, and players and tickets made before it must still work after
// it. The suite is instantiated once for each store, so a test may rely only on what both stores
// do.
class BoardServerTest : public BoardFixture {};

TEST_P(BoardServerTest, PlayersGetANameOrAPseudonymAndBadNamesAreRefused) {
    const Account named = NewPlayer("Ölaf the Ice ❄");
    EXPECT_EQ(named.name, "Ölaf the Ice ❄");
    EXPECT_EQ(named.token.size(), 64u);
    // A missing name, a null one and an empty one all mean "pick one for me". They are not errors,
    // unlike the name made only of spaces in the next test.
    for (const json& body : {json::object(), json{{"name", nullptr}}, json{{"name", ""}}}) {
        const Reply r = Call("POST", "/v1/players", body);
        ASSERT_EQ(r.status, 200) << r.text;
        EXPECT_TRUE(IsPseudonym(r.body["name"])) << r.text;
    }
    const Reply shown = Call("GET", "/v1/players/" + named.id, nullptr);
    // Four players exist by now, yet `players` is 0: it counts those with a score on the board.
    // Without a score the best is 0 and the rank is null.
    EXPECT_EQ(shown.body,
              (json{{"name", named.name}, {"best", 0}, {"rank", nullptr}, {"players", 0}}));
    EXPECT_EQ(Call("GET", "/v1/players/nosuchplayer", nullptr).status, 404);

    // Each case fails for one reason, named by `why`. Twenty-five letters are one over the limit,
    // and the bytes C2 85 are the single character U+0085, a control character that a test for
    // bytes below 0x20 would let through.
    const struct {
        json body;
        const char* why;
    } bad[] = {
        {{{"name", std::string(25, 'a')}}, "longer than 24"},
        {{{"name", "tab\there"}}, "control"},
        {{{"name", "del\x7f"}}, "control"},
        {{{"name", "next\xc2\x85line"}}, "control"},
        {{{"name", 5}}, "string"},
    };
    for (const auto& c : bad) {
        const Reply r = Call("POST", "/v1/players", c.body);
        EXPECT_EQ(r.status, 400) << c.body.dump();
        EXPECT_NE(r.text.find(c.why), std::string::npos) << r.text;
    }
    // Bytes that are not UTF-8 cannot even be put into JSON text by a well-behaved client.
    httplib::Client client("127.0.0.1", m_port);
    // The body is written by hand because nlohmann's dump throws on invalid UTF-8 by default, so a
    // json value could not carry these bytes to the server.
    auto r = client.Post("/v1/players", "{\"name\":\"\xff\xfe\"}", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(Call("POST", "/v1/players", "not an object").status, 400);
    // Twenty-four characters are fine, however many bytes they take.
    std::string accents;
    // Each é takes two bytes in UTF-8, so this name is 48 bytes long. A limit counted in bytes
    // would refuse it.
    for (int i = 0; i < 24; ++i) accents += "é";
    EXPECT_EQ(NewPlayer(accents).name, accents);
}

TEST_P(BoardServerTest, TheStoredNameIsTheCleanedOneAndDisguisedNamesAreRefused) {
    // Decomposed and padded: kept in NFC without the spaces, as the board then shows it.
    const Account a = NewPlayer("  O\u0308laf  ");
    // The O and the combining diaeresis U+0308 go in as two code points and come back as the one
    // Ö. The answer to the POST must already hold the cleaned name, not an echo of what was sent.
    EXPECT_EQ(a.name, "Ölaf");
    EXPECT_EQ(Call("GET", "/v1/players/" + a.id, nullptr).body["name"], "Ölaf");
    // U+202E makes the text after it run right to left, so the first name would be displayed as
    // JOYSTICK. The second has nothing left once its spaces are trimmed, and the third piles
    // combining marks on one letter.
    for (const char* sent : {"\u202EKCITSYOJ", "   ", "Z\u0336\u0353\u0336\u0353"}) {
        const Reply r = Call("POST", "/v1/players", {{"name", sent}});
        EXPECT_EQ(r.status, 400) << sent;
        EXPECT_NE(r.body.value("error", "").find("the name"), std::string::npos) << r.text;
    }
}

TEST_P(BoardServerTest, CallsNeedTheirPlayersToken) {
    const Account a = NewPlayer("A"), b = NewPlayer("B");
    // The tokens go from worst to best: none at all, then one of the right length that belongs to
    // nobody, then a real one used for someone else's account.
    EXPECT_EQ(Call("POST", "/v1/tickets", json::object()).status, 401);
    EXPECT_EQ(Call("POST", "/v1/tickets", json::object(), std::string(64, '0')).status, 401);
    EXPECT_EQ(Call("POST", "/v1/tickets", {{"player", a.id}}, b.token).status, 401);
    EXPECT_EQ(Call("DELETE", "/v1/players/" + a.id, nullptr, b.token).status, 401);
    EXPECT_EQ(Call("DELETE", "/v1/players/" + a.id, nullptr).status, 401);
    // Ticket and record are junk here too, but the answer is 401 and not 422: the token is checked
    // before anything in the submission is judged.
    EXPECT_EQ(Submit(Account{a.id, b.token, ""}, 1, "t", "version 1\n").status, 401);
    // Naming the player in the body is optional when asking for a ticket. If named, it must be the
    // token's owner, and the token alone is enough otherwise.
    EXPECT_EQ(Call("POST", "/v1/tickets", {{"player", a.id}}, a.token).status, 200);
    const Reply t = Call("POST", "/v1/tickets", json::object(), a.token);
    ASSERT_EQ(t.status, 200);
    EXPECT_EQ(t.body["ticket"].get<std::string>().size(), 32u);
    EXPECT_GE(t.body["seed"].get<long long>(), 1);
}

TEST_P(BoardServerTest, AReplayedRecordCountsAndARetryGetsTheSameAnswer) {
    const Account a = NewPlayer("Ann");
    // A raised score is refused without the score the replay reached (a ticket is no oracle),
    // and the replay spends the ticket: the true score cannot follow on it.
    {
        const auto [spent, tried] = PlayTicket(a);
        const Reply raised = Submit(a, tried.score + 1, spent.id, tried.record);
        EXPECT_EQ(raised.status, 422);
        EXPECT_NE(raised.text.find("does not reach the score sent"), std::string::npos)
            << raised.text;
        EXPECT_EQ(raised.text.find(std::to_string(tried.score)), std::string::npos) << raised.text;
        const Reply after = Submit(a, tried.score, spent.id, tried.record);
        EXPECT_EQ(after.status, 422);
        EXPECT_NE(after.text.find("the ticket was used"), std::string::npos) << after.text;
    }
    const auto [ticket, play] = PlayTicket(a);
    // A score of 0 would prove little below, since a player with no score at all also shows a best
    // of 0.
    ASSERT_GT(play.score, 0);
    const Reply ok = Submit(a, play.score, ticket.id, play.record);
    ASSERT_EQ(ok.status, 200) << ok.text;
    const json expected = {{"accepted", true}, {"best", play.score}, {"rank", 1}, {"players", 1}};
    EXPECT_EQ(ok.body, expected);
    // The ticket is spent by now, yet the identical submission gets the whole first answer again,
    // so a client that lost the reply can simply resend. That holds for an accepted play; the
    // refused one above got "the ticket was used" instead.
    EXPECT_EQ(Submit(a, play.score, ticket.id, play.record).body, expected) << "a retry";
    // The same ticket and record with another score is not a retry, and must not be answered as
    // one.
    EXPECT_EQ(Submit(a, play.score + 5, ticket.id, play.record).status, 422);

    // Another player's copy earns nothing, with a ticket of their own or not.
    const Account b = NewPlayer("Bob");
    const TicketInfo theirs = NewTicket(b);
    // The answer is 409, not the 422 given for a ticket that does not fit. The record names Ann's
    // ticket in both calls, so the copy has to be recognised before the ticket is compared with
    // it.
    EXPECT_EQ(Submit(b, play.score, ticket.id, play.record).status, 409);
    EXPECT_EQ(Submit(b, play.score, theirs.id, play.record).status, 409);

    // The refused submissions have left no trace: Ann keeps her score and rank, and Bob is not
    // counted among the players.
    EXPECT_EQ(Call("GET", "/v1/players/" + a.id, nullptr).body,
              (json{{"name", "Ann"}, {"best", play.score}, {"rank", 1}, {"players", 1}}));
    EXPECT_EQ(Call("GET", "/v1/top?n=5", nullptr).body,
              (json{{"players", 1}, {"top", {{{"name", "Ann"}, {"score", play.score}}}}}));
}

TEST_P(BoardServerTest, TicketsThatDoNotFitTheRecordAreRefused) {
    const Account a = NewPlayer("Ann"), b = NewPlayer("Bob");
    const auto [ticket, play] = PlayTicket(a);
    const TicketInfo other = NewTicket(a), bobs = NewTicket(b);
    // The record with its header's ticket line put as `line`.
    auto withTicketLine = [&](const std::string& line) {
        // The search includes the newline before the word, so `at` is the start of the line, and
        // the replaced length takes in the line's own newline. In "version 1\nseed 5\nticket ab\n"
        // the match is at 16, `at` is 17 and the length 26 + 1 - 17 = 10. An empty `line`
        // therefore removes the line without leaving a blank one. The ticket line must not be the
        // record's first.
        std::string r = play.record;
        const size_t at = r.find("\nticket ") + 1;
        return r.replace(at, r.find('\n', at) + 1 - at, line);
    };
    auto withTicket = [&](const std::string& id) { return withTicketLine("ticket " + id + "\n"); };
    std::string otherSeed = play.record;
    // Only the text up to the newline is replaced, so the seed line stays in place and is merely
    // off by one from the seed the ticket was issued with.
    otherSeed.replace(otherSeed.find("seed "),
                      otherSeed.find('\n', otherSeed.find("seed ")) - otherSeed.find("seed "),
                      "seed " + std::to_string(ticket.seed + 1));
    // Each case breaks one thing and keeps the rest consistent. For the unknown ticket and for
    // Bob's, the record's own line is rewritten to match the ticket sent; otherwise the refusal
    // could be for the mismatch instead of the reason under test.
    const struct {
        const char* what;
        Account who;
        std::string ticket, record, reason;
    } cases[] = {
        {"unknown", a, "feedfeed", withTicket("feedfeed"), "unknown ticket"},
        {"another player's", a, bobs.id, withTicket(bobs.id), "another player's"},
        {"submitted with another ticket", a, other.id, play.record, "of another ticket"},
        {"of another seed", a, ticket.id, otherSeed, "ticket's seed"},
        {"with no ticket line", a, ticket.id, withTicketLine(""), "no ticket line"},
    };
    for (const auto& c : cases) {
        const Reply r = Submit(c.who, play.score, c.ticket, c.record);
        EXPECT_EQ(r.status, 422) << c.what;
        EXPECT_NE(r.text.find(c.reason), std::string::npos) << c.what << ": " << r.text;
    }
    ASSERT_EQ(Submit(a, play.score, ticket.id, play.record).status, 200) << "all left it unused";
    // The same play again under the used ticket, told apart only by a comment line.
    const Reply used = Submit(a, play.score, ticket.id, play.record + "# again\n");
    // The added line matters: the exact text of the accepted record would count as a retry and be
    // answered with 200.
    EXPECT_EQ(used.status, 422);
    EXPECT_NE(used.text.find("was used"), std::string::npos) << used.text;

    const auto [late, latePlay] = PlayTicket(a);
    // One second past the lifetime. The play itself is good, so its age is the only ground for
    // refusal.
    m_now += m_settings.ticketLifetimeSeconds + 1;
    const Reply expired = Submit(a, latePlay.score, late.id, latePlay.record);
    EXPECT_EQ(expired.status, 422);
    EXPECT_NE(expired.text.find("expired"), std::string::npos) << expired.text;
}

TEST_P(BoardServerTest, BadRecordsAreRefusedBeforeOrByTheReplay) {
    const Account a = NewPlayer("Ann");
    const auto [ticket, play] = PlayTicket(a);
    // Room for the play with the downloads it carries, and not for much more.
    const size_t limit = play.record.size() + 4096;
    // The ticket was issued before this restart and is accepted at the end of the test, so tickets
    // have to live in the store and not in the server's memory.
    Restart([limit](ServerSettings& s) { s.limits.maxBytes = limit; });
    // `version` ends in a newline and `unknown` does not: the latter is joined to the rest of the
    // record from its first newline on, and is also reused as the start of the expected reason.
    const std::string version = "version " + std::to_string(frostclimb::RECORD_VERSION) + "\n";
    const std::string unknown = "version " + std::to_string(frostclimb::RECORD_VERSION + 1);
    const std::string head =
        version + "seed " + std::to_string(ticket.seed) + "\nticket " + ticket.id + "\n";
    // Refused before any replay: the ticket stays good.
    const struct {
        // Sizes and numbers are derived from the limits, so the cases follow when those change.
        // Appending `limit` characters goes over whatever the record's length, and the tap comes
        // one frame past the cap. The record ends in a newline, so a line added after n newlines
        // is line n + 1, which is the number the drag's error must give.
        const char* what;
        std::string record;
        int status;
        std::string reason;
    } cases[] = {
        {"oversized", play.record + std::string(limit, '#'), 413, "longer than"},
        {"past the frame cap",
         play.record + std::to_string(m_settings.limits.maxFrames + 1) + " tap\n", 422,
         "past the limit"},
        {"of an unknown version", unknown + play.record.substr(play.record.find('\n')), 422,
         unknown + " are not ranked"},
        {"with no version", play.record.substr(play.record.find('\n') + 1), 422, "no version"},
        {"not a record", "hello", 422, "must start with a frame"},
        {"with two seed lines", head + "seed 5\n", 422, "second seed"},
        // Read by the game's own parser, and held to what a play can hold, at the board.
        {"with a bad line", play.record + "10 fly away\n", 422, "unknown event 'fly'"},
        {"with a drag held for years", play.record + "0 drag 0 0 640 1136 999999999\n", 422,
         "record line " +
             std::to_string(std::count(play.record.begin(), play.record.end(), '\n') + 1) +
             ": the drag is held past the limit"},
    };
    // The score sent is the true one and the ticket is shared by all cases, so a refusal can only
    // come from the record, and a case that spent the ticket would make the later ones fail with
    // another reason.
    for (const auto& c : cases) {
        const Reply r = Submit(a, play.score, ticket.id, c.record);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.text;
        EXPECT_NE(r.text.find(c.reason), std::string::npos) << c.what << ": " << r.text;
    }
    // Refused by the replay: each spends a ticket of its own.
    const struct {
        const char* what;
        // These lines follow a valid header made for each case. One tap parses well and breaks no
        // limit, so only playing it shows that the game is not over when the record ends.
        std::string events;
        std::string reason;
    } replayed[] = {
        {"ending before its game over", "screen 640x1136\n10 tap\n", "before its game over"},
    };
    for (const auto& c : replayed) {
        // A fresh ticket for each case, as the replay uses it up. Its seed and id go into the
        // header, or the record would be refused before the replay.
        const TicketInfo own = NewTicket(a);
        const std::string record =
            version + "seed " + std::to_string(own.seed) + "\nticket " + own.id + "\n" + c.events;
        const Reply r = Submit(a, 1, own.id, record);
        EXPECT_EQ(r.status, 422) << c.what << ": " << r.text;
        EXPECT_NE(r.text.find(c.reason), std::string::npos) << c.what << ": " << r.text;
        // A refusal is not repeated the way an accepted answer is: the same text sent again finds
        // its ticket spent.
        EXPECT_NE(Submit(a, 1, own.id, record).text.find("the ticket was used"), std::string::npos)
            << c.what;
    }
    // Requests of the wrong shape get 400, in contrast to the 422 for records that were read and
    // refused: a body that is no object, a score sent as a string, and a negative score.
    EXPECT_EQ(Call("POST", "/v1/scores", "[]", a.token).status, 400);
    EXPECT_EQ(
        Call("POST", "/v1/scores",
             {{"player", a.id}, {"score", "9"}, {"ticket", ticket.id}, {"record", play.record}},
             a.token)
            .status,
        400);
    EXPECT_EQ(Submit(a, -1, ticket.id, play.record).status, 400);

    // Even the version the game writes now can be retired by a setting. The refusal must come
    // before the replay, because the same ticket is used once more below.
    Restart([](ServerSettings& s) { s.retired = {frostclimb::RECORD_VERSION}; });
    const Reply retired = Submit(a, play.score, ticket.id, play.record);
    EXPECT_EQ(retired.status, 422);
    EXPECT_NE(retired.text.find("retired"), std::string::npos) << retired.text;
    Restart([](ServerSettings& s) { s.retired.clear(); });
    const Reply last = Submit(a, play.score, ticket.id, play.record);
    EXPECT_EQ(last.status, 200) << "nothing was used: " << last.text;
}

// A headless play outruns the clock: sent sooner after its ticket than it takes to play (less a
// margin), it is refused and its ticket kept, unless the server ranks fast plays.
TEST_P(BoardServerTest, APlaySentSoonerThanItTakesIsRefusedUnlessFastPlaysAreAllowed) {
    const Account a = NewPlayer("Quick");
    const auto [early, fast] = PlayTicket(a);
    EXPECT_EQ(Submit(a, fast.score, early.id, fast.record).status, 200) << "fast plays allowed";

    Restart([](ServerSettings& s) { s.allowFastPlays = false; });
    // The times below are counted from here, which relies on the clock standing still while the
    // plays are made: each ticket in the loop is then issued at this same second.
    const long long issued = m_now;
    // A play longer than the margin, so that there is a time too soon to send it.
    TicketInfo ticket;
    Play play;
    std::optional<RecordHeader> header;
    std::string error;
    // How long a play lasts depends on its seed, so up to eight are tried. The extra 2 keeps the
    // second time tested below above zero: with a margin of 5, a play of more than 7 seconds is
    // wanted, and 7 - 5 - 1 is 1.
    for (int tries = 0; tries < 8; ++tries) {
        std::tie(ticket, play) = PlayTicket(a);
        header = ReadRecordHeader(play.record, m_settings.limits, error);
        ASSERT_TRUE(header) << error;
        if (header->seconds > m_settings.playTimeMarginSeconds + 2) break;
    }
    ASSERT_GT(header->seconds, m_settings.playTimeMarginSeconds + 2) << "no play long enough";
    // The fraction is dropped here and made up for by the + 1 in the accepted time. With 7.4
    // seconds and a margin of 5, the play is refused after 0 and 1 seconds and accepted after 7 +
    // 1 - 5 = 3, past the true bound of 2.4.
    const long long playTime = static_cast<long long>(header->seconds);
    for (const long long since : {0LL, playTime - m_settings.playTimeMarginSeconds - 1}) {
        m_now = issued + since;
        const Reply r = Submit(a, play.score, ticket.id, play.record);
        EXPECT_EQ(r.status, 422) << since << " s after the ticket: " << r.text;
        EXPECT_EQ(r.body.value("error", ""), "the play is longer than the time since its ticket");
    }
    // Now late enough by the margin's rule, though still sooner than the play's full length. The
    // ticket is the one refused twice above, so those refusals must not have spent it.
    m_now = issued + playTime + 1 - m_settings.playTimeMarginSeconds;
    const Reply late = Submit(a, play.score, ticket.id, play.record);
    EXPECT_EQ(late.status, 200) << "the ticket was kept: " << late.text;
}

TEST_P(BoardServerTest, APlayerSendingTooOftenWaitsAMinute) {
    Restart([](ServerSettings& s) {
        s.submissionsPerMinute = 3;
        s.submissionsPerAddressMinute = 5;
    });
    const Account a = NewPlayer("Ann"), b = NewPlayer("Bob");
    // Submissions refused for their content count against the limit too; no valid play is needed
    // to use it up.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Submit(a, 1, "t", "nothing").status, 422);
    const Reply r = Submit(a, 1, "t", "nothing");
    EXPECT_EQ(r.status, 429) << r.text;
    EXPECT_EQ(r.retryAfter, "60");
    EXPECT_NE(r.text.find("more than 3 submissions a minute"), std::string::npos) << r.text;
    // Ann's three and Bob's two make the address's five. Ann's fourth, turned away with 429, must
    // not be counted, or Bob's second would already be the sixth.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Submit(b, 1, "t", "nothing").status, 422) << "others are not held up";
    // The address's five are spent: a new player from it waits too.
    const Account c = NewPlayer("Cy");
    m_now += 20;
    const Reply address = Submit(c, 1, "t", "nothing");
    EXPECT_EQ(address.status, 429) << address.text;
    // The wait is what remains of the minute: 60 seconds less the 20 that have passed.
    EXPECT_EQ(address.retryAfter, "40");
    EXPECT_NE(address.text.find("from this address"), std::string::npos) << address.text;
    // That makes 61 seconds since the first submissions, so both the player's limit and the
    // address's have room again.
    m_now += 41;
    EXPECT_EQ(Submit(a, 1, "t", "nothing").status, 422);
    EXPECT_EQ(Submit(c, 1, "t", "nothing").status, 422);
}

TEST_P(BoardServerTest, TwoServersOnOneStoreShareTheLimits) {
    Restart([](ServerSettings& s) {
        s.submissionsPerMinute = 2;
        s.playersPerAddressHour = 3;
        s.playersPerAddressDay = 5;
    });
    // A second store object on the same data as the fixture's, as a separate server process would
    // have. It is declared before the server that is given it, so it is destroyed after it.
    const std::unique_ptr<Store> store = MakeStore(GetParam(), *m_dir, m_prefix);
    BoardServer other(*store, m_settings);
    // Port 0 lets the system choose a free port, and Start returns the one chosen.
    const int otherPort = other.Start("127.0.0.1", 0);
    ASSERT_GT(otherPort, 0);
    const int port = m_port;
    // Each call through one server or the other, in turn.
    int turn = 0;
    auto call = [&](const std::string& path, const json& body, const std::string& token = "") {
        // Call sends to m_port, so the port is swapped for one call and put back. Odd turns go to
        // the fixture's server and even ones to `other`.
        m_port = ++turn % 2 ? port : otherPort;
        Reply r = Call("POST", path, body, token);
        m_port = port;
        return r;
    };
    const Reply a = call("/v1/players", json::object());
    ASSERT_EQ(a.status, 200) << a.text;
    const Account ann{a.body["player"], a.body["token"], a.body["name"]};
    const json submission = {{"player", ann.id}, {"score", 1}, {"ticket", "t"}, {"record", "x"}};
    EXPECT_EQ(call("/v1/scores", submission, ann.token).status, 422);
    EXPECT_EQ(call("/v1/scores", submission, ann.token).status, 422);
    // This is the third submission in all but only the second that `other` has seen, so a count
    // kept in each server would let it pass.
    EXPECT_EQ(call("/v1/scores", submission, ann.token).status, 429);
    EXPECT_EQ(call("/v1/players", json::object()).status, 200);
    EXPECT_EQ(call("/v1/players", json::object()).status, 200);
    // The fixture's server has itself seen only three new players by now, which is within the
    // limit; only the shared count makes this the fourth.
    const Reply fourth = call("/v1/players", json::object());
    EXPECT_EQ(fourth.status, 429) << fourth.text;
    EXPECT_EQ(fourth.retryAfter, "3600");
    EXPECT_NE(fourth.text.find("more than 3 players made an hour from this address"),
              std::string::npos)
        << fourth.text;
    // Exactly an hour later the hourly limit is open again. The day's count stands at three, since
    // the refused fourth is not in it, which leaves room for the two below.
    m_now += 3600;
    EXPECT_EQ(call("/v1/players", json::object()).status, 200) << "an hour later";
    EXPECT_EQ(call("/v1/players", json::object()).status, 200);
    const Reply sixth = call("/v1/players", json::object());
    EXPECT_EQ(sixth.status, 429) << sixth.text;
    // The day runs from the first players, made an hour ago, so 23 of its 24 hours remain.
    EXPECT_EQ(sixth.retryAfter, std::to_string(23 * 3600));
    EXPECT_NE(sixth.text.find("more than 5 players made a day"), std::string::npos) << sixth.text;
    other.Stop();
}

TEST_P(BoardServerTest, AGivenNameIsTakenUntilItsPlayerIsDeleted) {
    const Account ann = NewPlayer("Ann");
    // The last one begins with a full-width A (U+FF21). Names are compared without regard to case
    // or character width, so none of the three can pass for a different player.
    for (const char* name : {"Ann", "aNN", "\xef\xbc\xa1nn"}) {
        const Reply r = Call("POST", "/v1/players", {{"name", name}});
        EXPECT_EQ(r.status, 409) << name;
        EXPECT_NE(r.text.find("the name is taken"), std::string::npos) << r.text;
    }
    ASSERT_EQ(Call("DELETE", "/v1/players/" + ann.id, nullptr, ann.token).status, 200);
    EXPECT_EQ(NewPlayer("aNN").name, "aNN");
}

TEST_P(BoardServerTest, AMadePseudonymIsNeverOneTaken) {
    // About a quarter of the pseudonyms taken already: a draw that is not drawn again on a clash
    // fails within twenty players all but once in hundreds of runs.
    std::set<std::string> taken;
    // The set drops repeated draws, so it ends up with somewhat fewer than 20000 names, each of
    // which can be added as a player.
    for (int i = 0; i < 20000; ++i) taken.insert(MakePseudonym());
    int n = 0;
    for (const std::string& name : taken) {
        const std::string id = std::string("pre").append(std::to_string(++n));
        // Added straight to the store, which is far quicker than a call for each. The running
        // number keeps both the id and the third field distinct, so that a clash could only be
        // over the name.
        ASSERT_EQ(m_store->AddPlayer({id, name, std::string("h").append(id)}), AddOutcome::Added);
    }
    for (int i = 0; i < 20; ++i) {
        const Reply r = Call("POST", "/v1/players", json::object());
        ASSERT_EQ(r.status, 200) << r.text;
        EXPECT_TRUE(IsPseudonym(r.body["name"])) << r.text;
        // The insert fails for a name taken beforehand as well as for one handed out earlier in
        // this loop.
        EXPECT_TRUE(taken.insert(r.body["name"]).second) << r.body["name"] << " again";
    }
}

TEST_P(BoardServerTest, ANewTicketReplacesTheOldestUnused) {
    Restart([](ServerSettings& s) { s.ticketsPerPlayer = 2; });
    const Account a = NewPlayer("Ann");
    // The initialisers run from left to right, so `first` is the oldest. With two tickets allowed,
    // making `third` drops it.
    const TicketInfo first = NewTicket(a), second = NewTicket(a), third = NewTicket(a);
    const std::string record =
        "version " + std::to_string(frostclimb::RECORD_VERSION) + "\nseed " + std::to_string(first.seed) + "\nticket " + first.id + "\n10 tap\n";
    const Reply r = Submit(a, 1, first.id, record);
    EXPECT_EQ(r.status, 422);
    EXPECT_NE(r.text.find("unknown ticket"), std::string::npos) << r.text;
    // The store is asked directly, so the tickets that should have stayed are checked without
    // spending them.
    EXPECT_TRUE(m_store->FindTicket(second.id));
    EXPECT_TRUE(m_store->FindTicket(third.id));
}

TEST_P(BoardServerTest, AFullReplayQueueAsksToComeBackLater) {
    const Account a = NewPlayer("Ann");
    const auto [ticket, play] = PlayTicket(a);
    // No room in the queue: every replay is turned away at once.
    Restart([](ServerSettings& s) { s.queueCap = 0; });
    // A full queue is the server's trouble and not the player's: the answer is 503 with a time to
    // wait, and the same ticket and record must still be good afterwards.
    const Reply full = Submit(a, play.score, ticket.id, play.record);
    EXPECT_EQ(full.status, 503) << full.text;
    EXPECT_EQ(full.retryAfter, "10");
    Restart([](ServerSettings& s) { s.queueCap = 8; });
    const Reply later = Submit(a, play.score, ticket.id, play.record);
    EXPECT_EQ(later.status, 200) << "nothing was used: " << later.text;
    EXPECT_EQ(later.retryAfter, "");
}

TEST_P(BoardServerTest, DeletingAPlayerRemovesTheirScores) {
    const Account a = NewPlayer("Ann");
    const auto [ticket, play] = PlayTicket(a);
    ASSERT_EQ(Submit(a, play.score, ticket.id, play.record).status, 200);
    EXPECT_EQ(Call("DELETE", "/v1/players/" + a.id, nullptr, a.token).status, 200);
    EXPECT_EQ(Call("GET", "/v1/top", nullptr).body, (json{{"players", 0}, {"top", json::array()}}));
    EXPECT_EQ(Call("GET", "/v1/players/" + a.id, nullptr).status, 404);
    // The token dies with the player, so it gets the same 401 as one that never existed.
    EXPECT_EQ(Call("POST", "/v1/tickets", json::object(), a.token).status, 401);
    // The record is forgotten with them: someone else may send that run now.
    const Account b = NewPlayer("Bob");
    // While Ann existed, a copy like this got 409. The 422 shows that her record is no longer
    // known, and that the ticket is now what stops it.
    EXPECT_EQ(Submit(b, play.score, ticket.id, play.record).status, 422)
        << "but not on Ann's ticket";
}

TEST_P(BoardServerTest, TheTopListGoesBestFirstAndEqualScoresShareARank) {
    // Ties need equal scores, which random seeds rarely give: StoreTest covers them.
    const Account a = NewPlayer("Ann"), b = NewPlayer("Bob"), c = NewPlayer("Cy");
    const auto [ta, pa] = PlayTicket(a);
    const auto [tb, pb] = PlayTicket(b);
    ASSERT_EQ(Submit(a, pa.score, ta.id, pa.record).status, 200);
    ASSERT_EQ(Submit(b, pb.score, tb.id, pb.record).status, 200);
    const auto [tc, pc] = PlayTicket(c);
    ASSERT_EQ(Submit(c, pc.score, tc.id, pc.record).status, 200);
    std::vector<std::pair<long long, std::string>> expected = {
        {pa.score, "Ann"}, {pb.score, "Bob"}, {pc.score, "Cy"}};
    // Sorted by score alone, and only scores are compared below, so the order of names among equal
    // scores is left open.
    std::sort(expected.begin(), expected.end(), [](auto& x, auto& y) { return x.first > y.first; });
    const Reply top = Call("GET", "/v1/top?n=100", nullptr);
    ASSERT_EQ(top.body["top"].size(), 3u) << top.text;
    EXPECT_EQ(top.body["players"], 3);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(top.body["top"][i]["score"], expected[i].first);
    for (const auto& [who, score] :
         {std::pair{a, pa.score}, std::pair{b, pb.score}, std::pair{c, pc.score}}) {
        // A rank is one more than the number of strictly higher scores: 50, 50 and 30 would rank
        // 1, 1 and 3. The expectation therefore holds even if the seeds do happen to give a tie.
        long long higher = 0;
        for (const auto& e : expected) higher += e.first > score;
        EXPECT_EQ(Call("GET", "/v1/players/" + who.id, nullptr).body["rank"], higher + 1)
            << who.name;
    }
    EXPECT_EQ(Call("GET", "/v1/top?n=1", nullptr).body["top"].size(), 1u);
    EXPECT_EQ(Call("GET", "/v1/top?n=0", nullptr).status, 400);
    EXPECT_EQ(Call("GET", "/v1/top?n=ten", nullptr).status, 400);
    // Scores are ranked separately for each record version. A version without scores is an empty
    // board, not an error.
    const std::string other = std::to_string(frostclimb::RECORD_VERSION + 1);
    EXPECT_EQ(Call("GET", "/v1/top?version=" + other, nullptr).body["players"], 0)
        << "its own board";
}

TEST_P(BoardServerTest, TheRecordOfAPlayersBestIsServedAndReplaysToIt) {
    const Account a = NewPlayer("Ann");
    const std::string run = "/v1/runs/" + a.id;
    // A player who exists but has no run yet and a player who does not exist get the same 404,
    // both with a JSON error.
    for (const std::string& path : {run, std::string("/v1/runs/nosuchplayer")}) {
        const Reply none = Call("GET", path, nullptr);
        EXPECT_EQ(none.status, 404) << path;
        EXPECT_TRUE(none.body.contains("error")) << path << ": " << none.text;
    }
    const auto [first, firstPlay] = PlayTicket(a);
    const auto [second, secondPlay] = PlayTicket(a);
    ASSERT_EQ(Submit(a, firstPlay.score, first.id, firstPlay.record).status, 200);
    ASSERT_EQ(Submit(a, secondPlay.score, second.id, secondPlay.record).status, 200);
    // The best's record; on equal scores the earlier one.
    const bool secondIsBest = secondPlay.score > firstPlay.score;
    const Play& best = secondIsBest ? secondPlay : firstPlay;
    const Reply shown = Call("GET", run, nullptr);
    ASSERT_EQ(shown.status, 200) << shown.text;
    // Only the start of the type is compared, which leaves room for a charset after it.
    EXPECT_EQ(shown.contentType.rfind("text/plain", 0), 0u) << shown.contentType;
    EXPECT_EQ(shown.text, best.record);
    // What it shows proves the score to anyone who replays it.
    ReplaySettings replay;
    replay.game = FROSTCLIMB_BIN;
    // The replay needs the seed of the ticket the best play was made on; with the other one the
    // same inputs would meet a different game.
    replay.seed = (secondIsBest ? second : first).seed;
    replay.maxFrames = 60L * 60 * 30;
    const ReplayResult result = Replay(shown.text, replay);
    EXPECT_TRUE(result.finished) << result.error;
    EXPECT_EQ(result.score, best.score);

    // The version picks the board here as it does for the top list, but a board on which the
    // player has no run gives 404 and not an empty answer.
    EXPECT_EQ(
        Call("GET", run + "?version=" + std::to_string(frostclimb::RECORD_VERSION + 1), nullptr)
            .status,
        404)
        << "each board its own";
    EXPECT_EQ(Call("GET", run + "?version=two", nullptr).status, 400);
    ASSERT_EQ(Call("DELETE", "/v1/players/" + a.id, nullptr, a.token).status, 200);
    EXPECT_EQ(Call("GET", run, nullptr).status, 404) << "gone with the player";
}

INSTANTIATE_TEST_SUITE_P(Stores, BoardServerTest, ::testing::Values("sqlite", "redis"), StoreName);

}  // namespace
}  // namespace board::test
