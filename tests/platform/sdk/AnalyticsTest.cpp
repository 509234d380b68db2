/*
 * Checks that dependency checks are answered on a single worker thread, and that logged events
 * reach both a file in the data folder and the trace. Work given to the worker is awaited with
 * WaitIdle before its results are read; events are read back straight after LogEvent. The
 * collection switch is shared state: the last value set decides whether an event is written.
 */
#include "platform/sdk/Analytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/sdk/SdkTestFixture.h"

namespace fc {
namespace {

using Status = Analytics::DependencyStatus;

class AnalyticsTest : public test::SdkFixture {
protected:
    // Reopens the file on each call, so it sees lines added since the last one. A file that does
    // not exist reads as no lines, which is how a test shows that nothing was written.
    std::vector<std::string> Lines() {
        std::ifstream in(DataFolder() + "/" + Analytics::FILE_NAME);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

// Where and with what a continuation ran.
struct Outcome {
    std::mutex mutex;
    std::vector<std::pair<Status, std::thread::id>> runs;
    // Runs on the worker, hence the lock. The tests read runs without it, but only after WaitIdle,
    // when no continuation is left to add to it.
    void Add(Status s) {
        std::lock_guard lock(mutex);
        runs.emplace_back(s, std::this_thread::get_id());
    }
};

TEST_F(AnalyticsTest, DependencyCheckContinuesOnTheWorkerThread) {
    Outcome outcome;
    auto task = Analytics::CheckAndFixDependenciesAsync();
    task.ContinueWith([&](Status s) {
        outcome.Add(s);
        EXPECT_TRUE(Analytics::IsWorkerThread());
        // What the game does there: switch collection on.
        Analytics::SetAnalyticsCollectionEnabled(s == Status::Available);
    });
    Analytics::WaitIdle();
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), Status::Available);
    // A continuation added after completion runs on the worker too.
    task.ContinueWith([&](Status s) { outcome.Add(s); });
    Analytics::WaitIdle();

    ASSERT_EQ(outcome.runs.size(), 2u);
    for (const auto& [status, thread] : outcome.runs) {
        EXPECT_EQ(status, Status::Available);
        EXPECT_NE(thread, std::this_thread::get_id());
        // Both continuations must share one thread, not merely avoid the test's own.
        EXPECT_EQ(thread, outcome.runs[0].second);
    }
    EXPECT_TRUE(Analytics::IsCollectionEnabled());
    EXPECT_FALSE(Analytics::IsWorkerThread());

    // Set before the check is started, so that the new check reports it.
    Analytics::SetCheckResult(Status::UnavailableMissing);
    auto failing = Analytics::CheckAndFixDependenciesAsync();
    failing.ContinueWith([&](Status s) { outcome.Add(s); });
    Analytics::WaitIdle();
    EXPECT_EQ(outcome.runs.back().first, Status::UnavailableMissing);
}

TEST_F(AnalyticsTest, EventsAreAppendedAsOneJsonObjectALine) {
    struct Event {
        std::string name, param, value;
    };
    // The second entry holds quotes and a line break. Unescaped, the break would split one event
    // over two lines and upset the count below. The third goes beyond ASCII.
    const Event events[] = {
        {"home", "home_bt_ourgames", "button_click"},
        {"our_games", "ourgames_\"quoted\"\nline", "button_click"},
        {"result_p_share", "result_share_tuvik", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
    };
    for (const Event& e : events) Analytics::LogEvent(e.name, e.param, e.value);
    Analytics::LogEvent("result");
    Analytics::LogEvent("broken", "bad", "\xC3\x28");  // not UTF-8: still one valid line

    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), std::size(events) + 2);
    for (size_t i = 0; i < std::size(events); ++i) {
        const nlohmann::json line = nlohmann::json::parse(lines[i]);
        // Compares parsed objects, so key order and the style of escaping do not matter.
        EXPECT_EQ(line, (nlohmann::json{{"name", events[i].name},
                                        {"param", events[i].param},
                                        {"value", events[i].value}}));
    }
    // An event logged with a name alone has no param or value key, rather than empty ones.
    EXPECT_EQ(nlohmann::json::parse(lines[3]), (nlohmann::json{{"name", "result"}}));
    // Only validity is checked, because the bad bytes cannot come back unchanged in valid JSON.
    EXPECT_TRUE(nlohmann::json::accept(lines[4]));

    const auto traced = Traced("analytics");
    ASSERT_EQ(traced.size(), lines.size());
    EXPECT_EQ(traced[0]["name"], "home");
    EXPECT_EQ(traced[0]["param"], "home_bt_ourgames");
    EXPECT_EQ(traced[0]["value"], "button_click");

    // A later run appends to the same file.
    Analytics::LogEvent("home", "home_bt_tip", "button_click");
    EXPECT_EQ(Lines().size(), lines.size() + 1);
}

TEST_F(AnalyticsTest, CollectionOffDropsEventsAndAnUnwritableFolderLosesNothingElse) {
    Analytics::SetAnalyticsCollectionEnabled(false);
    Analytics::LogEvent("home", "home_bt_tip", "button_click");
    EXPECT_TRUE(Lines().empty());
    // A dropped event is still traced, marked as not collected.
    ASSERT_EQ(Traced("analytics").size(), 1u);
    EXPECT_EQ(Traced("analytics")[0]["collected"], false);

    Analytics::SetAnalyticsCollectionEnabled(true);
    // A plain file stands where a folder is expected, so nothing can be created beneath it. The
    // temporary stream closes at the end of its statement, before the path is used.
    const std::string blocker = DataFolder() + "/not-a-folder";
    std::ofstream(blocker) << "x";
    SetDataDir(blocker);
    Analytics::LogEvent("home", "home_bt_tip", "button_click");  // reported on stderr, no crash
    SetDataDir(DataFolder());
    Analytics::LogEvent("home", "home_bt_tip", "button_click");
    // Three events were logged and one line remains: the first was dropped, the second had nowhere
    // to go, and the third shows that logging recovers once the folder is usable.
    EXPECT_EQ(Lines().size(), 1u);
}

}  // namespace
}  // namespace fc
