/*
 * Follows a dialog request from ShowDialog through the recorded Java calls to the overlay the host
 * shows, and back from a pressed button to the caller's callback. ShowDialog only queues the work,
 * so a test runs a frame before it looks at the overlay, and another after a press. The building
 * and the callbacks happen on the user interface thread while the test reads the results on its
 * own.
 */
#include "services/AlertManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/services/ServicesFixture.h"

namespace {

using AlertType = AlertManager::AlertType;

class AlertManagerTest : public ServicesFixture {
protected:
    // The prefix matches both AlertDialog$Builder and AlertDialog, so the list runs from the
    // constructor to show and leaves out the activity lookup and the thread hand-over.
    std::vector<std::string> DialogCalls() {
        std::vector<std::string> out;
        for (const fc::JavaCall& c : fc::JavaBridge::Calls())
            if (c.className.rfind("android.app.AlertDialog", 0) == 0) out.push_back(c.method);
        return out;
    }
    // Presses button `index` of the dialog on top and lets the host answer it.
    void Press(int index) {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(fc::HostOverlays::Press(index));
        Frames(1);
    }
};

// What a callback saw when it ran.
struct Ran {
    // Both fields are atomic because the callback writes them on the user interface thread while
    // the test thread reads them. The flag is set before the count rises, so a reader that sees
    // the new count also sees the right flag.
    std::atomic<int> count{0};
    std::atomic<bool> onUiThread{false};
    // The returned callback captures this, so the Ran must outlive any dialog that can still run
    // it.
    fc::Callback Callback() {
        return [this] {
            onUiThread = fc::JavaBridge::IsUiThread();
            ++count;
        };
    }
};

TEST_F(AlertManagerTest, ButtonsFollowTheKindWhateverCallbacksArePassed) {
    struct Case {
        AlertType type;
        bool withRefuse;
        std::vector<std::string> buttons;
        std::vector<std::string> calls;
    };
    // The type alone decides the buttons: OK with a refuse callback still has one button, and
    // YES_OR_NO without one still has two.
    const std::vector<Case> cases = {
        {AlertType::OK, false, {"OK"},
         {"<init>", "setTitle", "setMessage", "setPositiveButton", "create", "show"}},
        {AlertType::OK, true, {"OK"},
         {"<init>", "setTitle", "setMessage", "setPositiveButton", "create", "show"}},
        {AlertType::YES_OR_NO, true, {"Yes", "no"},
         {"<init>", "setTitle", "setMessage", "setPositiveButton", "setNegativeButton", "create",
          "show"}},
        {AlertType::YES_OR_NO, false, {"Yes", "no"},
         {"<init>", "setTitle", "setMessage", "setPositiveButton", "setNegativeButton", "create",
          "show"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        fc::JavaBridge::ClearCalls();
        Ran refuse;
        AlertManager::Instance()->ShowDialog("Title", "Message", c.type, nullptr,
                                             c.withRefuse ? refuse.Callback() : nullptr);
        Frames(1);
        const auto shown = fc::HostOverlays::Snapshot();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, "dialog");
        EXPECT_EQ(shown[0].title, "Title");
        EXPECT_EQ(shown[0].message, "Message");
        EXPECT_EQ(shown[0].buttons, c.buttons);
        EXPECT_EQ(DialogCalls(), c.calls);
        // The dialog is taken away unanswered; left in place, it would make the next case count
        // two overlays and keep a callback into a Ran that is gone.
        fc::HostOverlays::Clear();
    }
}

TEST_F(AlertManagerTest, DialogIsBuiltOnTheUserInterfaceThreadInOrder) {
    AlertManager::Instance()->ShowDialog("", "Leave the game?", AlertType::YES_OR_NO, nullptr,
                                         nullptr);
    Frames(1);

    std::vector<fc::JavaCall> calls = fc::JavaBridge::Calls();
    std::vector<std::string> names;
    for (const fc::JavaCall& c : calls) names.push_back(c.className + "." + c.method);
    const std::vector<std::string> expected = {
        "com.frostclimb.host.HostActivity.currentActivity",
        "com.frostclimb.host.HostActivity.runOnUiThread",
        "java.lang.Runnable.run",
        "android.app.AlertDialog$Builder.<init>",
        "android.app.AlertDialog$Builder.setTitle",
        "android.app.AlertDialog$Builder.setMessage",
        "android.app.AlertDialog$Builder.setPositiveButton",
        "android.app.AlertDialog$Builder.setNegativeButton",
        "android.app.AlertDialog$Builder.create",
        "android.app.AlertDialog.show",
    };
    ASSERT_EQ(names, expected);
    const std::thread::id ui = fc::JavaBridge::UiThreadId();
    // If both threads were the same, the thread checks below would pass without proving anything.
    ASSERT_NE(ui, std::this_thread::get_id());
    // The caller makes only the first two calls, the activity lookup and the hand-over; everything
    // from index 2, the Runnable's run, belongs to the user interface thread.
    EXPECT_EQ(calls[1].thread, std::this_thread::get_id());
    for (size_t i = 2; i < calls.size(); ++i) {
        EXPECT_TRUE(calls[i].ok) << names[i] << ": " << calls[i].error;
        EXPECT_EQ(calls[i].thread, ui) << names[i];
    }
    // Recorded arguments show an object as its class name in angle brackets and a text as itself.
    EXPECT_EQ(calls[3].args, std::vector<std::string>{"<com.frostclimb.host.HostActivity>"});
    // An empty title is handed over as an empty text, not left out.
    EXPECT_EQ(calls[4].args, std::vector<std::string>{""});
    EXPECT_EQ(calls[5].args, std::vector<std::string>{"Leave the game?"});
    EXPECT_EQ(calls[6].args, (std::vector<std::string>{"Yes", "<android.content.DialogInterface$OnClickListener>"}));
    EXPECT_EQ(calls[7].args, (std::vector<std::string>{"no", "<android.content.DialogInterface$OnClickListener>"}));
}

TEST_F(AlertManagerTest, EachButtonRunsItsOwnCallbackOnTheUserInterfaceThread) {
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        Ran yes;
        Ran no;
        AlertManager::Instance()->ShowDialog("", "Leave?", AlertType::YES_OR_NO, yes.Callback(),
                                             no.Callback());
        Frames(1);
        Press(button);
        EXPECT_FALSE(fc::HostOverlays::Any());
        Ran& pressed = button == 0 ? yes : no;
        Ran& other = button == 0 ? no : yes;
        EXPECT_EQ(pressed.count, 1);
        EXPECT_TRUE(pressed.onUiThread);
        EXPECT_EQ(other.count, 0);
    }
}

TEST_F(AlertManagerTest, NoWithoutARefuseCallbackRunsNothing) {
    Ran yes;
    AlertManager::Instance()->ShowDialog("", "Leave?", AlertType::YES_OR_NO, yes.Callback(), nullptr);
    Frames(1);
    Press(1);
    // The second button closes the dialog without falling back to the accept callback.
    EXPECT_EQ(yes.count, 0);
    EXPECT_FALSE(fc::HostOverlays::Any());
    EXPECT_FALSE(engine.QuitRequested());
}

TEST_F(AlertManagerTest, SecondRequestBeforeTheFirstIsBuiltKeepsBothDialogsApart) {
    Ran first;
    Ran second;
    AlertManager* alerts = AlertManager::Instance();
    // Both requests are made before a frame runs, so each has to carry its own message, type and
    // callback; a single shared set would give two dialogs with the second one's content.
    alerts->ShowDialog("", "first", AlertType::OK, first.Callback(), nullptr);
    alerts->ShowDialog("", "second", AlertType::YES_OR_NO, second.Callback(), nullptr);
    Frames(1);
    const auto shown = fc::HostOverlays::Snapshot();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "first");
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(shown[1].message, "second");
    EXPECT_EQ(shown[1].buttons, (std::vector<std::string>{"Yes", "no"}));
    Press(0);  // the top one: "second"
    Press(0);
    // The second press reached "first" because answering "second" had removed it from the top.
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
}

}  // namespace
