// The more-games list and the banner through the executable, on the bundled content server and
// on a server that cannot be reached.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/TempDataDir.h"
#include "tests/support/Commands.h"

namespace {

using fc::test::ReadTrace;

void RunGame(const std::string& args) {
    const std::string command =
        std::string(FROSTCLIMB_BIN) + " --headless " + args + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::vector<nlohmann::json> Events(const std::vector<nlohmann::json>& all,
                                   const std::string& kind) {
    std::vector<nlohmann::json> out;
    for (const auto& e : all)
        if (e["event"] == kind) out.push_back(e);
    return out;
}

TEST(PromoRunTest, TheBundledServerShowsTheBannerOnceAndListsOurOtherGames) {
    TempDataDir dir;
    // The banner at the first HOME, closed; the list opened, dragged, an entry touched; then a
    // play lost and restarted: the banner is not asked for again in this run.
    std::ofstream(dir.Path() + "/input.txt")
        << "400 press CLOSE\n430 press OURGAMES\n620 press GAME1\n700 drag 320 900 320 500 20\n"
           "800 press CLOSE\n860 press START\n880 tap\n890 tap\n900 tap\n910 tap\n920 tap\n"
           "1100 press RESTART\n";
    const std::string trace = dir.Path() + "/trace.jsonl";
    RunGame("--frames 1300 --seed 2 --data-dir " + dir.Path() + " --input " + dir.Path() +
            "/input.txt --trace " + trace);
    const auto events = ReadTrace(trace);

    std::vector<std::string> documents;
    for (const auto& e : Events(events, "http")) {
        const std::string url = e["url"];
        EXPECT_EQ(e["result"], "ok") << url;
        if (url.find(".json") != std::string::npos)
            documents.push_back(url.substr(url.rfind('/') + 1));
    }
    EXPECT_EQ(documents, (std::vector<std::string>{"GameBanner.json", "ourgames.json"}));

    std::vector<std::string> presses;
    for (const auto& e : Events(events, "press"))
        presses.push_back(e["control"].get<std::string>() + (e["found"].get<bool>() ? "" : "?"));
    EXPECT_EQ(presses, (std::vector<std::string>{"CLOSE", "OURGAMES", "GAME1", "CLOSE", "START",
                                                 "RESTART"}));
    // The first listed game opens its page as the touch is lifted; the drag pressed nothing.
    const auto opened = Events(events, "openURL");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["frame"].get<int>(), 621);
    EXPECT_EQ(Events(events, "scene").size(), 4u);  // Start, logo, play, play again
}

TEST(PromoRunTest, AnUnreachableServerShowsTheNetworkErrorAndTheGameGoesOn) {
    TempDataDir dir;
    // Port 9 of 127.0.0.1: nothing listens there.
    std::ofstream(dir.Path() + "/input.txt")
        << "400 press OURGAMES\n500 dialog 0\n520 press START\n";
    const std::string trace = dir.Path() + "/trace.jsonl";
    RunGame("--frames 700 --seed 2 --language ko --server http://127.0.0.1:9/ --data-dir " +
            dir.Path() + " --input " + dir.Path() + "/input.txt --trace " + trace + " --dump-ui " +
            dir.Path() + "/ui.json");
    const auto events = ReadTrace(trace);
    const auto dialogs = Events(events, "dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]["message"],
              "네트워크에 연결할 수 없습니다. 연결 상태를 확인한 후 다시 시도해 주세요.");
    std::vector<std::string> states;
    for (const auto& e : Events(events, "playState")) states.push_back(e["value"]);
    EXPECT_EQ(states, (std::vector<std::string>{"HOME", "READY", "PLAY"}));
}

}  // namespace
