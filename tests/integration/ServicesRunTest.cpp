// The platform services through the executable, as a player meets them: the exit question,
// the interstitial on every fifth game over, the standing, the leaderboard and a share.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/TempDataDir.h"
#include "tests/support/Commands.h"

namespace {

using fc::test::ReadTrace;

// Runs the game headless against an empty content folder: no banner over the home screen, so
// the scripted presses meet the screens they are meant for.
std::string RunGame(const std::string& args, int* exitCode = nullptr) {
    const std::string flags = " --headless --server file:///nonexistent-frostclimb-content/ ";
    return fc::test::RunCommand(std::string(FROSTCLIMB_BIN) + flags + args, exitCode);
}

// Plays round after round by itself: START, taps that soon meet a line's underside, RESTART
// once the result is up. Presses of controls not on the screen just miss.
std::string RoundsScript(int from, int to) {
    std::ostringstream s;
    for (int f = from; f < to; f += 20)
        s << f << " press START\n"
          << f + 5 << " tap\n"
          << f + 10 << " tap\n"
          << f + 15 << " press RESTART\n";
    return s.str();
}

// The first node named `name` of a --dump-ui tree.
const nlohmann::json* FindNode(const nlohmann::json& node, const std::string& name) {
    if (node.value("name", "") == name) return &node;
    for (const auto& c : node["children"])
        if (const nlohmann::json* found = FindNode(c, name)) return found;
    return nullptr;
}

TEST(ServicesRunTest, TheBackKeyAtHomeAsksInTheSystemLanguageAndYesQuits) {
    TempDataDir dir;
    std::ofstream(dir.Path() + "/input.txt") << "300 back\n330 dialog 1\n360 back\n400 dialog 0\n";
    const std::string trace = dir.Path() + "/trace.jsonl";
    int code = -1;
    const auto status = nlohmann::json::parse(
        RunGame("--frames 600 --seed 1 --language ko --data-dir " + dir.Path() + " --input " +
                    dir.Path() + "/input.txt --trace " + trace + " --status",
                &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(status["exit"], "quit");
    EXPECT_LT(status["frames"].get<int>(), 600);
    std::vector<nlohmann::json> dialogs;
    for (const auto& e : ReadTrace(trace))
        if (e["event"] == "dialog") dialogs.push_back(e);
    ASSERT_EQ(dialogs.size(), 2u);  // "no" to the first, "Yes" to the second
    EXPECT_EQ(dialogs[0]["title"], "");
    EXPECT_EQ(dialogs[0]["message"], "게임을 종료하시겠습니까?");
    EXPECT_EQ(dialogs[0]["buttons"], (nlohmann::json{"Yes", "no"}));
}

TEST(ServicesRunTest, TheFifthGameOverShowsTheInterstitialBeforeTheResult) {
    TempDataDir dir;
    std::ofstream(dir.Path() + "/input.txt") << RoundsScript(300, 4800);
    const std::string trace = dir.Path() + "/trace.jsonl";
    RunGame("--frames 5000 --until-gameover 6 --seed 1 --data-dir " + dir.Path() + " --input " +
            dir.Path() + "/input.txt --trace " + trace);
    // Per game over: whether an interstitial showed between it and its result screen.
    std::vector<bool> adBeforeResult;
    bool over = false, ad = false;
    for (const auto& e : ReadTrace(trace)) {
        if (e["event"] == "playState" && e["value"] == "GAMEOVER") {
            over = true;
            ad = false;
        }
        if (over && e["event"] == "ad" && e["kind"] == "interstitial" && e["action"] == "show")
            ad = true;
        if (over && e["event"] == "bgm" && e["name"] == "GAMEOVER") {
            adBeforeResult.push_back(ad);
            over = false;
        }
    }
    ASSERT_GE(adBeforeResult.size(), 6u);
    for (size_t i = 0; i < adBeforeResult.size(); ++i)
        EXPECT_EQ(adBeforeResult[i], i == 4) << "game over " << i + 1;
}

TEST(ServicesRunTest, TheResultShowsTheStandingWhenSignedInAndGreyWithout) {
    const struct {
        const char* flags;
        const char* text;
        const char* color;
    } cases[] = {
        // The first score on an empty board: 0 against a best of 0.
        {"", "TOP 100.0%", "b0ee61ff"},
        {"--signed-out", "TOP ??.??%", "808080ff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempDataDir dir;
        std::ofstream(dir.Path() + "/input.txt") << RoundsScript(300, 400);
        RunGame(std::string(c.flags) + " --until-gameover --frames 3000 --seed 1 --data-dir " +
                dir.Path() + " --input " + dir.Path() + "/input.txt --dump-ui " + dir.Path() +
                "/ui.json");
        std::ifstream in(dir.Path() + "/ui.json");
        const nlohmann::json ui = nlohmann::json::parse(in);
        const nlohmann::json* rank = nullptr;
        for (const auto& tree : ui["children"])
            if (!rank) rank = FindNode(tree, "Rank");
        ASSERT_NE(rank, nullptr);
        EXPECT_EQ((*rank)["text"], c.text);
        EXPECT_EQ((*rank)["color"], c.color);
    }
}

TEST(ServicesRunTest, RankOpensTheBoardAndATargetSharesTheLocalisedMessage) {
    TempDataDir dir;
    // One round, then on its result screen: RANK, close the board, SHARE, the short-message
    // target, close the share page, close the popup.
    std::ofstream(dir.Path() + "/input.txt")
        << RoundsScript(300, 400) << "1000 press RANK\n1040 press CLOSE\n"
        << "1080 press SHARE\n1120 press TWITTER\n1160 press CLOSE\n";
    const std::string trace = dir.Path() + "/trace.jsonl";
    RunGame("--frames 1200 --seed 1 --language ja --data-dir " + dir.Path() + " --input " +
            dir.Path() + "/input.txt --trace " + trace);
    bool boardShown = false;
    std::vector<nlohmann::json> shares, analytics;
    for (const auto& e : ReadTrace(trace)) {
        if (e["event"] == "leaderboard" && e["action"] == "show") boardShown = true;
        if (e["event"] == "share") shares.push_back(e);
        if (e["event"] == "analytics") analytics.push_back(e);
    }
    EXPECT_TRUE(boardShown);
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0]["type"], 1);
    EXPECT_EQ(shares[0]["message"].get<std::string>().rfind("Frostclimbで0段まで登ったよ！", 0),
              0u);
    std::vector<std::string> events;
    for (const auto& e : analytics)
        events.push_back(e["name"].get<std::string>() + "/" + e["param"].get<std::string>());
    EXPECT_EQ(events,
              (std::vector<std::string>{"result/result_bt_ranking", "result/result_bt_share",
                                        "result_p_share/result_share_twitter"}));
}

}  // namespace
