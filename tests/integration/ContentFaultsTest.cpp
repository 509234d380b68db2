// The content server's faults through the executable: a server that is down, silent, missing
// its documents or sending broken, huge, redirected or hostile ones. The more-games list tells
// the player once, the banner stays silent unless the request manager's own time limit runs
// out, and nothing outside the data folder's picture caches is read or written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/render/Picture.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

namespace {

namespace fs = std::filesystem;
using fc::test::TestHttpServer;

const std::string NETWORK_ERROR =
    "Could not connect to the network. Please check your connection and try again.";
const std::string BANNER_OFF = R"({"isActive": false, "games": []})";

std::string Png() {
    fc::Picture p;
    p.width = p.height = 4;
    p.rgba.assign(4 * 4 * 4, 200);
    return *p.EncodePng();
}

// A more-games document listing these pictures, and a last entry the list never looks at.
std::string Games(const std::vector<std::string>& imagePaths) {
    nlohmann::json games = nlohmann::json::array();
    for (size_t i = 0; i <= imagePaths.size(); ++i)
        games.push_back({{"name", "Game " + std::to_string(i)},
                         {"imagePath", i < imagePaths.size() ? imagePaths[i] : ""},
                         {"description", "d"},
                         {"rewardCoin", "0"},
                         {"landingPageURL", "https://example.com/"},
                         {"iosBundleID", "x"},
                         {"aosBundleID", "com.velmora.game" + std::to_string(i)}});
    return nlohmann::json{{"games", games}}.dump();
}

std::string Banner(const std::string& imagePath) {
    return nlohmann::json{{"isActive", true},
                          {"games",
                           {{{"name", "B"},
                             {"isActive", true},
                             {"imagePath", imagePath},
                             {"landingPageURL", "https://example.com/"},
                             {"iosBundleID", "x"},
                             {"aosBundleID", "com.velmora.banner"}}}}}
        .dump();
}

TestHttpServer::Response Answer(int status, std::string body, TestHttpServer::Headers h = {}) {
    TestHttpServer::Response r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(h);
    return r;
}

TestHttpServer::Response Silent() {
    TestHttpServer::Response r;
    r.answer = false;
    return r;
}

TestHttpServer::Response Huge() {
    TestHttpServer::Response r;
    r.body.assign(20u << 20, ' ');  // spaces: a document, were it not too large
    r.withLength = false;
    return r;
}

// Every regular file and link under `root`, relative, with its size.
std::map<std::string, uintmax_t> Files(const fs::path& root) {
    std::map<std::string, uintmax_t> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::end(it); ++it) {
        const bool link = it->is_symlink();
        if (link || it->is_regular_file())
            out[fs::relative(it->path(), root).string()] = link ? 0 : it->file_size();
    }
    return out;
}

struct Outcome {
    std::vector<std::string> dialogs;
    std::map<std::string, std::string> http;  // url -> result
};

// One headless run of the game against a server of its own, in a folder of its own; runs
// start at once and are waited for together, so that paced runs cost their time once.
class GameRun final {
public:
    GameRun() {
        EXPECT_TRUE(server.Start());
        fs::create_directories(outside);
        std::ofstream(outside / "secret.png", std::ios::binary) << Png();
        std::ofstream(outside / "games.json") << Games({});
    }
    ~GameRun() {
        if (m_process) ::pclose(m_process);
    }
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    /// Starts the run with `input` as its --input file; `realtime` paces it at 60 frames a
    /// second, so that each transfer has its real time in frames (headless runs outrun it).
    void Start(const std::string& serverUrl, const std::string& input, long frames, bool realtime) {
        std::ofstream(m_tmp.File("input.txt")) << input;
        m_before = Files(m_tmp.Path());
        const std::string command =
            std::string(FROSTCLIMB_BIN) + " --headless" + (realtime ? " --realtime" : "") +
            " --seed 2 --language en --frames " + std::to_string(frames) + " --server " +
            serverUrl + " --data-dir " + data.string() + " --input " + m_tmp.File("input.txt") +
            " --trace " + m_tmp.File("trace.jsonl") + " >/dev/null 2>&1";
        m_process = ::popen(command.c_str(), "r");
        ASSERT_NE(m_process, nullptr);
    }
    /// Waits for the run and reads its trace; checks that outside the data folder only the
    /// trace changed and that inside it pictures landed only in the two caches.
    Outcome Finish() {
        Outcome run;
        if (!m_process) return run;
        EXPECT_EQ(::pclose(m_process), 0);
        m_process = nullptr;
        for (const auto& [path, size] : Files(m_tmp.Path())) {
            if (path == "trace.jsonl") continue;
            if (path.rfind("data/", 0) != 0) {
                EXPECT_EQ(m_before.count(path) ? m_before.at(path) : uintmax_t(-1), size) << path;
            } else if (path.find(".png") != std::string::npos && path != "data/shareImage.png") {
                EXPECT_TRUE(path.rfind("data/ourgames/", 0) == 0 ||
                            path.rfind("data/gamebanner/", 0) == 0)
                    << path;
            }
        }
        for (const auto& e : fc::test::ReadTrace(m_tmp.File("trace.jsonl"))) {
            if (e["event"] == "dialog") run.dialogs.push_back(e["message"]);
            if (e["event"] == "http") run.http[e["url"]] = e["result"];
        }
        return run;
    }
    std::set<std::string> Cached(const std::string& folder) const {
        std::set<std::string> out;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(data / folder, ec))
            out.insert(entry.path().filename().string());
        return out;
    }

private:
    fc::test::TempDir m_tmp{"faults"};
    std::map<std::string, uintmax_t> m_before;
    FILE* m_process = nullptr;

public:
    const fs::path data = fs::path(m_tmp.Path()) / "data";
    const fs::path outside = fs::path(m_tmp.Path()) / "outside";
    TestHttpServer server;
};

TEST(ContentFaultsTest, EachFaultOfTheDocumentsGetsItsDialogOrSilence) {
    struct Case {
        const char* name;
        TestHttpServer::Response banner, games;
        bool openList;  // at frame 300, after the banner's request at the first HOME
        long frames;
        size_t dialogs;  // the network error, shown this many times
    };
    const TestHttpServer::Response off = Answer(200, BANNER_OFF), none = Answer(200, Games({}));
    auto redirect = [](const std::string& to) { return Answer(302, "", {{"Location", to}}); };
    // Paced runs: every answer arrives in the frames that real time gives it.
    const std::vector<Case> cases = {
        {"down", {}, {}, true, 400, 1},
        // The request manager's time limit, 10 s of game time, tells the player for both.
        {"banner never answers", Silent(), none, false, 960, 1},
        {"list never answers", off, Silent(), true, 960, 1},
        {"404", Answer(404, "missing"), Answer(404, "missing"), true, 400, 1},
        {"garbage", Answer(200, "<html>{\"games\": ["), Answer(200, "\x89PNG\r\n{]"), true, 400, 0},
        {"wrong shapes", Answer(200, R"({"isActive": "yes", "games": 3})"),
         Answer(200, R"({"games": [1, null, {"name": 5}]})"), true, 400, 0},
        {"20 MiB", Huge(), Huge(), true, 400, 1},
        {"redirect loop", redirect("/GameBanner.json"), redirect("/ourgames.json"), true, 400, 1},
        // To a local document that would list games, were it ever read.
        {"redirect to file", redirect("file://{outside}/games.json"),
         redirect("file://{outside}/games.json"), true, 400, 1},
    };
    std::vector<std::unique_ptr<GameRun>> runs;
    for (const Case& c : cases) {
        auto run = std::make_unique<GameRun>();
        std::string url = run->server.Url("/");
        if (std::string(c.name) == "down") run->server.Stop();  // its port is closed now
        for (auto [path, response] :
             {std::pair{"/GameBanner.json", c.banner}, {"/ourgames.json", c.games}}) {
            for (auto& [name, value] : response.headers)
                if (const size_t at = value.find("{outside}"); at != std::string::npos)
                    value.replace(at, 9, run->outside.string());
            run->server.SetRoute(path, response);
        }
        run->Start(url, c.openList ? "300 press OURGAMES\n" : "", c.frames, true);
        runs.push_back(std::move(run));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Outcome outcome = runs[i]->Finish();
        EXPECT_EQ(outcome.dialogs, std::vector<std::string>(cases[i].dialogs, NETWORK_ERROR))
            << nlohmann::json(outcome.http).dump(1);
        if (cases[i].banner.answer) {
            EXPECT_EQ(outcome.http.count(runs[i]->server.Url("/GameBanner.json")), 1u)
                << "the banner's request finished in the run";
        }
        for (const auto& [address, result] : outcome.http)
            EXPECT_NE(address.rfind("file:", 0), 0u) << address;
        EXPECT_TRUE(runs[i]->Cached("ourgames").empty());
        EXPECT_TRUE(runs[i]->Cached("gamebanner").empty());
    }
}

TEST(ContentFaultsTest, HostilePictureNamesStayInTheCacheAndLocalFilesOutsideItAreNotRead) {
    GameRun game, banner;
    banner.server.SetRoute("/GameBanner.json", 200, Banner("../../banner-up.png"));
    banner.server.SetRoute("/banner-up.png", 200, Png());
    banner.Start(banner.server.Url("/"), "", 400, true);
    TestHttpServer& server = game.server;
    const fs::path& data = game.data;
    const fs::path& outside = game.outside;
    const std::string png = Png();
    server.SetRoute("/up.png", 200, png);
    server.SetRoute("/pics/..%2F..%2Fencoded.png", 200, png);
    server.SetRoute("/pics/junk.png", 200, "this is no picture");
    server.SetRoute("/GameBanner.json", 200, BANNER_OFF);
    // A link planted in the cache that leads out of it.
    fs::create_directories(data / "ourgames");
    fs::create_symlink(outside / "secret.png", data / "ourgames" / "planted.png");
    const std::vector<std::string> paths = {
        server.Url("/pics/../../up.png"),
        server.Url("/pics/..%2F..%2Fencoded.png"),
        server.Url("/pics/junk.png"),
        "file://" + (outside / "secret.png").string(),
        "file://" + (data / "ourgames" / ".." / ".." / "outside" / "secret.png").string(),
        "file://" + (data / "ourgames").string() + "/%2e%2e/%2e%2e/outside/secret.png",
        server.Url("/pics/planted.png"),
        (outside / "secret.png").string(),
        server.Url("/pics/back\\..\\..\\slash.png"),
    };
    server.SetRoute("/ourgames.json", 200, Games(paths));
    game.Start(server.Url("/"), "300 press OURGAMES\n", 480, true);
    const Outcome run = game.Finish();
    EXPECT_TRUE(run.dialogs.empty());
    // Pictures that came are cached under their last segment, inside the cache; the junk, the
    // refused and the unnamed ones are not.
    EXPECT_EQ(game.Cached("ourgames"),
              (std::set<std::string>{"up.png", "..%2F..%2Fencoded.png", "planted.png"}));
    EXPECT_TRUE(game.Cached("gamebanner").empty());
    banner.Finish();
    EXPECT_EQ(banner.Cached("gamebanner"), std::set<std::string>{"banner-up.png"});
    for (const auto& [url, result] : run.http) {
        if (url.rfind("file:", 0) == 0 && url.find("/outside/") != std::string::npos) {
            EXPECT_EQ(result.rfind("file address refused", 0), 0u) << url << ": " << result;
        }
    }
    // The planted link was looked up through the cache and refused, not followed.
    bool plantedRefused = false;
    for (const auto& [url, result] : run.http)
        plantedRefused |= url.find("planted.png") != std::string::npos &&
                          result.rfind("file address refused", 0) == 0;
    EXPECT_TRUE(plantedRefused) << nlohmann::json(run.http).dump(1);
    EXPECT_TRUE(fs::is_symlink(data / "ourgames" / "planted.png"));
    EXPECT_EQ(fc::test::RunCommand("cat '" + (outside / "secret.png").string() + "'"), png)
        << "the file outside is untouched";
}

}  // namespace
