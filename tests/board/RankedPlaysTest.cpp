// Games against the real board server, played by the human-like bot three plays each: every
// play is ranked and every score accepted, whatever content the game had around it. The server
// judges a proof by the score its replay reaches, never by the score it claims.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/board/BoardFixture.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace board::test {
namespace {

using nlohmann::json;

// The built-in content server's folder, served over HTTP on 127.0.0.1 while this lives.
class ContentOverHttp final {
public:
    ContentOverHttp() {
        const std::string folder =
            (std::filesystem::path(FROSTCLIMB_BIN).parent_path() / "server").string();
        m_server.set_mount_point("/", folder);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~ContentOverHttp() {
        m_server.stop();
        m_thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

class RankedPlaysTest : public BoardFixture {
protected:
    // What the game was told of each of its reports.
    std::vector<std::string> ReportResults(const fc::test::TempDir& dir) {
        std::vector<std::string> out;
        for (const json& e : Events(dir, "board"))
            if (e["request"] == "POST /v1/scores")
                out.push_back(e["result"].get<std::string>() + " " + e.value("reason", ""));
        return out;
    }
    // The player id the game was given, as its store keeps it.
    std::string PlayerIdOf(const fc::test::TempDir& dir) {
        sqlite3* db = nullptr;
        std::string id;
        if (sqlite3_open_v2(dir.File("data/prefs.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt* q = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT player FROM board_account", -1, &q, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(q) == SQLITE_ROW)
                id = json::parse(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), nullptr,
                                 false)
                         .dump();
            sqlite3_finalize(q);
        }
        sqlite3_close(db);
        if (!id.empty() && id.front() == '"') id = id.substr(1, id.size() - 2);
        return id;
    }
    // The score the game's own replay of `proof` reaches, offline on a fresh folder.
    long long ReplayedScore(const std::string& proof) {
        fc::test::TempDir dir("replayed");
        std::ofstream(dir.File("proof")) << proof;
        int code = -1;
        const std::string out = fc::test::RunCommand(
            std::string(FROSTCLIMB_BIN) + " --headless --offline --until-gameover --status " +
                "--input " + dir.File("proof") + " --data-dir " + dir.File("data"),
            &code);
        EXPECT_EQ(code, 0) << out;
        return json::parse(out, nullptr, false).value("score", -1LL);
    }
};

TEST_P(RankedPlaysTest, EveryPlayOfARunIsRankedAndAcceptedWhateverTheContent) {
    ContentOverHttp http;
    const struct {
        const char* what;
        std::string args;
    } cases[] = {
        {"the built-in content", ""},
        {"the content over HTTP", "--server " + http.Url()},
        {"the content server down", "--server http://127.0.0.1:1/"},
        {"in Korean", "--language ko"},
    };
    long seed = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fc::test::TempDir dir("ranked");
        const json status = Run(dir, "--autoplay human --until-gameover 3 --frames 400000 --seed " +
                                         std::to_string(++seed) + " " + c.args);
        EXPECT_EQ(status["gameOvers"], 3) << status;
        const std::vector<json> plays = Events(dir, "play");
        ASSERT_EQ(plays.size(), 3u);
        for (const json& p : plays) EXPECT_EQ(p["ranked"], true) << p;
        EXPECT_EQ(ReportResults(dir), std::vector<std::string>(3, "accepted "));
    }
}

// A proof put on `ticket`: its ticket line and, unless `seed` says otherwise, the ticket's seed.
std::string OnTicket(const std::string& proof, const TicketInfo& ticket, long long seed = -1) {
    std::istringstream in(proof);
    std::string line, out;
    for (int number = 1; std::getline(in, line); ++number) {
        if (number > 1 && line.rfind("ticket ", 0) == 0)
            line = "ticket " + ticket.id;
        else if (number == 2 && line.rfind("seed ", 0) == 0)
            line = "seed " + std::to_string(seed < 0 ? ticket.seed : seed);
        out += line + "\n";
    }
    return out;
}

TEST_P(RankedPlaysTest, AProofIsJudgedByTheScoreItsReplayReaches) {
    fc::test::TempDir dir("judged");
    Run(dir, "--autoplay human --until-gameover --frames 400000 --seed 77");
    ASSERT_EQ(ReportResults(dir), std::vector<std::string>{"accepted "});
    const Reply top = Call("GET", "/v1/top?n=1", json());
    ASSERT_EQ(top.status, 200);
    const std::string id = PlayerIdOf(dir);
    const Reply run = Call("GET", "/v1/runs/" + id, json());
    ASSERT_EQ(run.status, 200) << run.text;
    const std::string proof = run.text;
    ASSERT_NE(proof.find("\nplay\n"), std::string::npos) << proof.substr(0, 200);

    // A seed the ticket does not have, or another player's ticket: refused.
    const Account other = NewPlayer("Other");
    const TicketInfo first = NewTicket(other);
    EXPECT_EQ(Submit(other, 1, first.id, OnTicket(proof, first, first.seed + 1)).status, 422);
    const Account thief = NewPlayer("Thief");
    EXPECT_NE(Submit(thief, 1, first.id, OnTicket(proof, first)).status, 200);

    // Touches and time steps edited: the score is what the replay reaches, whatever is claimed.
    std::string edited;
    bool keep = true;
    std::istringstream lines(proof);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" drag ") != std::string::npos && !(keep = !keep)) continue;
        edited += line + "\n";
        if (line == "play") edited += "400 dt 0x1.1p-6\n";
    }
    const TicketInfo second = NewTicket(other);
    const std::string claimed = OnTicket(edited, second);
    EXPECT_EQ(Submit(other, ReplayedScore(claimed) + 5, second.id, claimed).status, 422);
    const TicketInfo third = NewTicket(other);
    const std::string honest = OnTicket(edited, third);
    const Reply judged = Submit(other, ReplayedScore(honest), third.id, honest);
    EXPECT_EQ(judged.status, 200) << judged.text;
}

INSTANTIATE_TEST_SUITE_P(Stores, RankedPlaysTest, ::testing::Values("sqlite", "redis"), StoreName);

}  // namespace
}  // namespace board::test
