// A ranked play made on any content server replays on the board from the downloads its record
// carries: with the built-in content and its banner, with content that is gone by the time of
// the replay, and never asking the content server for anything.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <sstream>

#include "BuildSettings.h"
#include "tests/board/BoardFixture.h"

namespace board::test {
namespace {

namespace fs = std::filesystem;

class OfflineReplayTest : public BoardFixture {
protected:
    // The record's line of the download of `url` with its body kept; empty when there is none.
    static std::string DownloadLine(const std::string& record, const std::string& url) {
        std::istringstream lines(record);
        for (std::string line; std::getline(lines, line);)
            if (line.find(" http GET ") != std::string::npos &&
                line.find(" " + url) != std::string::npos &&
                line.find(" b64:") != std::string::npos)
                return line;
        return "";
    }
    // A copy of the built-in content in `dir`, as a server folder of its own.
    static std::string CopyContent(const fc::test::TempDir& dir) {
        const std::string copy = dir.File("server");
        fs::copy(BuildSettings::SERVER_BUILD_DIR, copy, fs::copy_options::recursive);
        return copy;
    }
};

TEST_P(OfflineReplayTest, APlayIsAcceptedOnTheDownloadsItsRecordCarries) {
    // A build for a deployment has a content server on the network, not the built folder.
    if (*BuildSettings::SERVER_ADDRESS) GTEST_SKIP() << "SERVER_ADDRESS is set for this build";
    const Account a = NewPlayer("Ann");
    fc::test::TempDir dir("content");
    const std::string copy = CopyContent(dir);
    const struct {
        const char* what;
        std::string server;  ///< what the record must name
        std::string args;    ///< the play's own options
        bool removeContent;  ///< the content folder is deleted before the replay
    } cases[] = {
        {"the built-in content", std::string("file://") + BuildSettings::SERVER_BUILD_DIR + "/", "",
         false},
        {"a content folder removed before the replay", "file://" + copy + "/",
         "--server file://" + copy + "/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [t, play] = PlayTicket(a, c.args);
        ASSERT_GT(play.score, 0);
        EXPECT_NE(play.record.find("\nserver " + c.server + "\n"), std::string::npos)
            << play.record.substr(0, 300);
        // The banner was shown: its list and its picture came down and are in the record.
        EXPECT_NE(DownloadLine(play.record, c.server + "GameBanner.json"), "");
        EXPECT_NE(DownloadLine(play.record, c.server + "banner/"), "");
        if (c.removeContent) fs::remove_all(copy);
        const Reply r = Submit(a, play.score, t.id, play.record);
        EXPECT_EQ(r.status, 200) << r.text;
    }
}

TEST_P(OfflineReplayTest, TheReplayAsksTheContentServerForNothing) {
    fc::test::TempDir dir("content");
    httplib::Server content;
    std::atomic<int> requests{0};
    content.set_pre_routing_handler([&](const httplib::Request&, httplib::Response&) {
        ++requests;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    ASSERT_TRUE(content.set_mount_point("/", CopyContent(dir)));
    const int port = content.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { content.listen_after_bind(); });
    const std::string server = "http://127.0.0.1:" + std::to_string(port) + "/";

    const Account a = NewPlayer("Ann");
    const TicketInfo t = NewTicket(a);
    const Play play = PlaySeed(t.seed, t.id, "--server " + server);
    ASSERT_GT(requests.load(), 0) << "the play downloads its banner";
    // The picture's body left out, as the game leaves out one too large to keep: a replay that
    // may use the network would fetch it from its address.
    const std::string picture = DownloadLine(play.record, server + "banner/");
    ASSERT_NE(picture, "");
    const size_t body = picture.find(" b64:") + 1;
    std::string bare = picture;
    bare.replace(body, picture.find(' ', body) - body, "-");
    std::string record = play.record;
    record.replace(record.find(picture), picture.size(), bare);
    requests = 0;
    Submit(a, play.score, t.id, record);
    EXPECT_EQ(requests.load(), 0);
    content.stop();
    serving.join();
}

INSTANTIATE_TEST_SUITE_P(Stores, OfflineReplayTest, ::testing::Values("sqlite", "redis"),
                         StoreName);

}  // namespace
}  // namespace board::test
