/*
 * Tests HTTP requests whose answers are looked for once per second of game time. Get or Post
 * starts a transfer, which runs in real time in the shared HttpClient. After each second the
 * request either finds it finished and ends, or adds one to a counter shared by the requests in
 * flight, and ten raises the alert. The tests keep the two clocks apart: WaitTransfers lets
 * transfers finish without a frame, then NetFrames moves game time on to a known look.
 */
#include "services/NetManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/PlayScene.h"
#include "platform/net/HttpRequest.h"
#include "tests/services/ServicesFixture.h"
#include "tests/support/TestHttpServer.h"

namespace {

// Tests stop half a second or a few frames off a whole second, so that a look due on that second
// has clearly happened or clearly not.
constexpr int FPS = 60;  // fixed frames a second of game time

class NetManagerTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        ASSERT_TRUE(server.Start());
        StartGameManager();
        // A play scene with only its loading indicator, hidden as the scene starts it.
        loading = engine.CreateObject("Loading");
        loading->SetActive(false);
        PlayScene::Wiring w;
        w.loadingUIObj = loading;
        engine.CreateObject("PlayScene")->AddComponent<PlayScene>()->Wire(w);
        Frames(1);
        net = NetManager::Instance();
    }

    /// Waits in real time (never game time) until at most `running` transfers are left, so
    /// that the game sees the answer at a known frame.
    void WaitTransfers(size_t running) {
        fc::HttpClient& client = fc::HttpClient::Shared();
        // Poll runs before the count is read, so that transfers just finished are taken off it.
        // The 200 rounds bound the wait: a transfer that never ends fails the assertion below
        // instead of hanging the run.
        for (int i = 0; i < 200 && (client.Poll(), client.RunningCount() > running); ++i)
            client.Wait(50);
        ASSERT_LE(client.RunningCount(), running);
    }

    // What each callback received.
    struct Outcome {
        std::vector<std::string> bodies;
        std::vector<std::optional<std::string>> errors;
    };
    // The lambda keeps a reference, so the Outcome must live through every frame in which the
    // request could still answer.
    NetManager::ResponseCallback OnResponse(Outcome& o) {
        return [&o](const std::shared_ptr<fc::HttpRequest>& r) { o.bodies.push_back(r->Text()); };
    }
    NetManager::ErrorCallback OnError(Outcome& o) {
        return [&o](const std::optional<std::string>& e) { o.errors.push_back(e); };
    }

    std::vector<fc::HostOverlay> Dialogs() { return fc::HostOverlays::Snapshot(); }
    // Alerts add up during a test unless HostOverlays::Clear is called, so `count` is the total so
    // far and not the number of new ones.
    void ExpectNetworkErrorAlerts(size_t count) {
        const auto shown = Dialogs();
        ASSERT_EQ(shown.size(), count);
        for (const fc::HostOverlay& d : shown) {
            EXPECT_EQ(d.kind, "dialog");
            EXPECT_EQ(d.title, "");
            EXPECT_EQ(d.message, CommErr());
            EXPECT_EQ(d.buttons, std::vector<std::string>{"OK"});
        }
    }

    fc::test::TestHttpServer server;
    fc::GameObject* loading = nullptr;
    NetManager* net = nullptr;
};

TEST_F(NetManagerTest, AnsweredGetReachesTheResponseCallbackAfterOneWait) {
    server.SetRoute("/doc.json", 200, "{\"list\":[]}");
    Outcome o;
    net->Get(server.Url("/doc.json"), OnResponse(o), OnError(o), true);
    EXPECT_TRUE(loading->ActiveSelf());
    // The answer is in before the first frame, so the delay seen below comes from the game-time
    // wait and not from the network.
    WaitTransfers(0);

    NetFrames(FPS - 1);
    EXPECT_TRUE(o.bodies.empty());  // the first look comes after one second of game time
    NetFrames(3);
    EXPECT_EQ(o.bodies, std::vector<std::string>{"{\"list\":[]}"});
    EXPECT_TRUE(o.errors.empty());
    EXPECT_FALSE(loading->ActiveSelf());
    EXPECT_EQ(net->Timeout(), 0.0f);
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(NetManagerTest, UnansweredGetTimesOutAfterTenWaitsWithTheAlertOnly) {
    server.SetNoAnswer("/never");
    Outcome o;
    net->Get(server.Url("/never"), OnResponse(o), OnError(o), true);
    // 570 frames are 9.5 s: the looks at 1 to 9 s have each added one. The next 60 frames pass the
    // tenth look at 10 s, which raises the alert and clears the count.
    NetFrames(FPS * 9 + FPS / 2);
    EXPECT_EQ(net->Timeout(), 9.0f);
    EXPECT_TRUE(loading->ActiveSelf());
    EXPECT_TRUE(Dialogs().empty());

    NetFrames(FPS);
    ExpectNetworkErrorAlerts(1);
    EXPECT_FALSE(loading->ActiveSelf());
    EXPECT_EQ(net->Timeout(), 0.0f);

    // The answer that never came ends now (the server closes): nobody hears of it.
    server.Stop();
    WaitTransfers(0);
    NetFrames(FPS * 2);
    EXPECT_TRUE(o.bodies.empty());
    EXPECT_TRUE(o.errors.empty());
    ExpectNetworkErrorAlerts(1);
}

TEST_F(NetManagerTest, PausedGameClockNeverTimesOut) {
    server.SetNoAnswer("/never");
    Outcome o;
    net->Get(server.Url("/never"), OnResponse(o), OnError(o), false);
    NetFrames(FPS / 2);
    engine.GetTime().timeScale = 0.0f;
    // 1800 frames would be 30 s, three times the limit, but at scale zero they add no game time.
    // With the 0.5 s from before, the 10 s that follow reach 10.5 s and so pass the tenth look.
    NetFrames(FPS * 30);
    EXPECT_EQ(net->Timeout(), 0.0f);
    EXPECT_TRUE(Dialogs().empty());

    engine.GetTime().timeScale = 1.0f;
    NetFrames(FPS * 10);
    ExpectNetworkErrorAlerts(1);
    EXPECT_TRUE(o.bodies.empty());
    EXPECT_TRUE(o.errors.empty());
}

TEST_F(NetManagerTest, RequestsInFlightShareOneCounter) {
    server.SetNoAnswer("/never");
    Outcome first;
    Outcome second;
    net->Get(server.Url("/never"), OnResponse(first), OnError(first), false);
    // Starting the second at 3.5 s keeps the looks of the two half a second apart. From then on
    // each adds five to the count, at 4 to 8 s and at 4.5 to 8.5 s, so the second times out after
    // only five seconds of its own.
    NetFrames(FPS * 3 + FPS / 2);
    EXPECT_EQ(net->Timeout(), 3.0f);

    // Starting the second sets the count back for both; then each one's waits add to it.
    net->Get(server.Url("/never"), OnResponse(second), OnError(second), false);
    EXPECT_EQ(net->Timeout(), 0.0f);
    NetFrames(FPS * 2 + FPS / 4);  // 5.75 s: waits at 4, 4.5, 5, 5.5
    EXPECT_EQ(net->Timeout(), 4.0f);
    NetFrames(FPS * 3);  // 8.75 s: the second reached ten at 8.5 and timed out
    ExpectNetworkErrorAlerts(1);
    EXPECT_EQ(net->Timeout(), 0.0f);

    // The first goes on alone from zero: waits at 9 .. 18.
    NetFrames(FPS * 9);  // 17.75 s
    EXPECT_EQ(net->Timeout(), 9.0f);
    ExpectNetworkErrorAlerts(1);
    NetFrames(FPS / 2);
    ExpectNetworkErrorAlerts(2);
    EXPECT_TRUE(first.bodies.empty() && first.errors.empty());
    EXPECT_TRUE(second.bodies.empty() && second.errors.empty());
}

TEST_F(NetManagerTest, FinishedRequestSetsTheSharedCounterBack) {
    server.SetNoAnswer("/never");
    server.SetRoute("/doc.json", 200, "ok");
    Outcome slow;
    Outcome fast;
    net->Get(server.Url("/never"), OnResponse(slow), OnError(slow), false);
    NetFrames(FPS * 3 + FPS / 2);
    net->Get(server.Url("/doc.json"), OnResponse(fast), OnError(fast), false);
    // One transfer is left running on purpose: "/never" gets no answer, so waiting for none would
    // fail.
    WaitTransfers(1);
    NetFrames(FPS + 2);  // 4.5 s: the slow one waited at 4, the fast one ended after 4.5
    EXPECT_EQ(fast.bodies, std::vector<std::string>{"ok"});
    EXPECT_EQ(net->Timeout(), 0.0f);
    NetFrames(FPS * 9);  // 13.5 s: waits at 5 .. 13
    EXPECT_EQ(net->Timeout(), 9.0f);
    EXPECT_TRUE(Dialogs().empty());
    NetFrames(FPS);
    ExpectNetworkErrorAlerts(1);
}

TEST_F(NetManagerTest, FailuresGoToTheErrorCallbackOrElseTheAlert) {
    server.SetRoute("/missing", 404, "not here");
    struct Case {
        const char* name;
        std::string url;
        bool withErrorCallback;
    };
    // A 404 brings a body that must not reach the response callback; port 0 cannot be connected
    // to, so there no answer comes at all.
    const std::vector<Case> cases = {
        {"status", server.Url("/missing"), true},
        {"status without callback", server.Url("/missing"), false},
        {"bad address", "http://127.0.0.1:0/", true},
        {"bad address without callback", "http://127.0.0.1:0/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fc::HostOverlays::Clear();
        Outcome o;
        net->Get(c.url, OnResponse(o), c.withErrorCallback ? OnError(o) : nullptr, true);
        WaitTransfers(0);
        NetFrames(FPS + 2);
        EXPECT_TRUE(o.bodies.empty());
        EXPECT_FALSE(loading->ActiveSelf());
        if (c.withErrorCallback) {
            ASSERT_EQ(o.errors.size(), 1u);
            ASSERT_TRUE(o.errors[0].has_value());
            EXPECT_FALSE(o.errors[0]->empty());
            EXPECT_TRUE(Dialogs().empty());
        } else {
            ExpectNetworkErrorAlerts(1);
        }
    }
    EXPECT_EQ(net->Timeout(), 0.0f);
}

TEST_F(NetManagerTest, PostSendsOneFieldPerEntry) {
    server.SetRoute("/post", 200, "done");
    // The map orders its keys, so "name" comes before "score" in the expected body. The empty form
    // must still go out as a POST.
    const std::vector<std::map<std::string, std::string>> forms = {
        {}, {{"name", "ice climber"}, {"score", "12"}}};
    const std::vector<std::string> bodies = {"", "name=ice%20climber&score=12"};
    for (size_t i = 0; i < forms.size(); ++i) {
        Outcome o;
        net->Post(server.Url("/post"), forms[i], OnResponse(o), OnError(o), false);
        WaitTransfers(0);
        NetFrames(FPS + 2);
        EXPECT_EQ(o.bodies, std::vector<std::string>{"done"}) << i;
        const auto received = server.Requests();
        ASSERT_EQ(received.size(), i + 1);
        EXPECT_EQ(received.back().method, "POST");
        EXPECT_EQ(received.back().body, bodies[i]);
    }
}

TEST_F(NetManagerTest, SurvivesSceneLoadsAndIsFoundAgain) {
    engine.RegisterScene("Other", [](fc::Scene& s) { s.CreateObject("Root"); });
    const fc::Ref<NetManager> kept(net);
    engine.LoadSceneAsync("Other");
    NetFrames(3);
    ASSERT_EQ(engine.FindObjectOfType<PlayScene>(), nullptr);  // the scene did change
    ASSERT_TRUE(kept);
    // The same object as before the load: Instance must not have made a second manager.
    EXPECT_EQ(NetManager::Instance(), kept.Get());
}

}  // namespace
