/*
 * Sends events through the analytics manager and compares them with the JSON lines that end up in
 * a file in the data folder. InitializeFirebase starts a dependency check that a worker thread
 * completes, so WaitIdle stands between each start and the assertions on the log, the stored
 * status or the collection switch. That switch is global to the SDK side and outlives a manager,
 * which is why tests set it off before they watch it.
 */
#include "services/FirebaseManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/services/ServicesFixture.h"

namespace {

using Status = fc::Analytics::DependencyStatus;

class FirebaseManagerTest : public ServicesFixture {
protected:
    // Reads the whole file again at each call. A missing file gives an empty vector, while a
    // half-written line would make parse throw, so call it after WaitIdle.
    std::vector<nlohmann::json> Logged() {
        std::ifstream in(DataFolder() + "/" + fc::Analytics::FILE_NAME);
        std::vector<nlohmann::json> out;
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
};

TEST_F(FirebaseManagerTest, EveryEventOfTheGameReachesTheLogAsSent) {
    struct Event {
        const char* screen;
        std::string name;
        const char* value;
    };
    const std::vector<Event> events = {
        {"home", "home_bt_ourgames", "button_click"},
        {"home", "home_bt_tip", "button_click"},
        {"our_games", "ourgames_frostclimb2", "button_click"},
        {"result", "result_bt_share", "button_click"},
        {"result", "result_bt_ranking", "button_click"},
        {"result", "result_bt_ourgames", "button_click"},
        {"result_p_share", "result_share_facebook", "button_click"},
        {"result_p_share", "result_share_twitter", "button_click"},
        {"result_p_share", "result_share_tuvik", "button_click"},
    };
    FirebaseManager* fm = FirebaseManager::Instance();
    fm->InitializeFirebase();
    fc::Analytics::WaitIdle();
    for (const Event& e : events) fm->SendAnalytics(e.screen, e.name, e.value);
    // Sent with a screen alone, the event must carry neither "param" nor "value": the last
    // comparison is on whole objects, so a key with an empty value would fail it.
    fm->SendAnalytics("home");
    fc::Analytics::WaitIdle();

    const std::vector<nlohmann::json> logged = Logged();
    ASSERT_EQ(logged.size(), events.size() + 1);
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(logged[i], (nlohmann::json{{"name", events[i].screen},
                                             {"param", events[i].name},
                                             {"value", events[i].value}}))
            << i;
    }
    EXPECT_EQ(logged.back(), (nlohmann::json{{"name", "home"}}));
}

TEST_F(FirebaseManagerTest, EventBeforeTheCheckCompletesIsStillHandedOver) {
    FirebaseManager* fm = FirebaseManager::Instance();
    fm->InitializeFirebase();
    // No WaitIdle comes before this call, so the check may still be running; the event must be
    // neither dropped nor doubled.
    fm->SendAnalytics("result", "result_bt_share", "button_click");
    fc::Analytics::WaitIdle();
    const auto logged = Logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["param"], "result_bt_share");
}

TEST_F(FirebaseManagerTest, CheckResultIsStoredAndOnlyAvailableSwitchesCollectionOn) {
    for (Status result : {Status::Available, Status::UnavailableMissing, Status::UnavailableOther}) {
        SCOPED_TRACE(static_cast<int>(result));
        fc::Analytics::SetCheckResult(result);
        fc::Analytics::SetAnalyticsCollectionEnabled(false);
        // A new manager in each round, because the next line expects the initial status; one kept
        // from the first round would already hold Available.
        FirebaseManager* fm = engine.CreateObject("FirebaseManager")->AddComponent<FirebaseManager>();
        EXPECT_EQ(fm->CurrentDependencyStatus(), Status::UnavailableOther);
        fm->InitializeFirebase();
        fc::Analytics::WaitIdle();
        EXPECT_EQ(fm->CurrentDependencyStatus(), result);
        EXPECT_EQ(fc::Analytics::IsCollectionEnabled(), result == Status::Available);
    }
}

TEST_F(FirebaseManagerTest, CheckCompletesOffTheFrameLoopEvenAfterTheManagerIsGone) {
    fc::Analytics::SetAnalyticsCollectionEnabled(false);
    FirebaseManager* fm = FirebaseManager::Instance();
    fm->InitializeFirebase();
    // No frame and no SDK pump: only the worker can complete it while this thread waits.
    fc::Analytics::WaitIdle();
    EXPECT_EQ(fm->CurrentDependencyStatus(), Status::Available);
    EXPECT_TRUE(fc::Analytics::IsCollectionEnabled());

    // A check still running when the manager goes away writes nothing of it.
    fc::Analytics::SetAnalyticsCollectionEnabled(false);
    fm->InitializeFirebase();
    // The check may end before or after the destruction. The expectation holds either way, since
    // the switch belongs to the SDK and not to the manager.
    engine.Destroy(&fm->Object());
    Frames(1);
    fc::Analytics::WaitIdle();
    EXPECT_TRUE(fc::Analytics::IsCollectionEnabled());
}

}  // namespace
