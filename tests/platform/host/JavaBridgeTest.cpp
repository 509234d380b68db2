/*
 * Drives the Java bridge the way game code does: classes and methods are named by strings, and a
 * call answers with a JavaResult holding ok and an error text. The bridge logs calls with class,
 * method, argument texts, thread and outcome, and the tests compare this log with the overlays,
 * opened addresses and trace events that the calls cause. Dialogs are built on a separate
 * user-interface thread, and a pressed button comes back to a JavaProxy listener on that thread.
 * The test's own thread plays the frame loop, so dialog tests run Frames after a request or a
 * press and check the effects then.
 */
#include "platform/host/JavaBridge.h"
#include "platform/render/Picture.h"

#include <gtest/gtest.h>

#include <fstream>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/JavaClass.h"
#include "platform/host/JavaProxy.h"
#include "tests/platform/sdk/SdkTestFixture.h"

namespace fc {
namespace {

// A dialog button listener as the game writes one: records where and how it was called.
class ClickListener final : public JavaProxy {
public:
    explicit ClickListener(std::function<void()> onClick = {})
        : JavaProxy("android.content.DialogInterface$OnClickListener"),
          m_onClick(std::move(onClick)) {}

    // Only "onClick" with two arguments is handled here; anything else falls through to the base
    // class. The second argument must hold an int32_t, since std::get throws on any other type.
    JavaResult Invoke(const std::string& method, const JavaArgs& args) override {
        if (method != "onClick" || args.size() != 2) return JavaProxy::Invoke(method, args);
        std::lock_guard lock(m_mutex);
        m_threads.push_back(std::this_thread::get_id());
        m_which.push_back(std::get<int32_t>(args[1]));
        // Runs with the mutex still held, so the callback must not call Threads or Which on this
        // same listener: std::mutex cannot be locked twice by one thread.
        if (m_onClick) m_onClick();
        return {};
    }
    // Returns a copy made under the lock, because the user-interface thread may add an entry while
    // the test reads.
    std::vector<std::thread::id> Threads() {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }
    std::vector<int32_t> Which() {
        std::lock_guard lock(m_mutex);
        return m_which;
    }

private:
    std::function<void()> m_onClick;
    // Guards the two lists below, which are written on the user-interface thread and read on the
    // test's thread.
    std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
    std::vector<int32_t> m_which;
};

// Each use adds a currentActivity entry to the bridge's log, which the exact call lists below have
// to count in.
JavaObject Activity() {
    return JavaClass(JavaBridge::ACTIVITY_CLASS).GetStatic("currentActivity").Object();
}

// The request a game makes for a native dialog: built on the user-interface thread.
void RequestDialog(const std::string& title, const std::string& message,
                   std::shared_ptr<ClickListener> yes, std::shared_ptr<ClickListener> no) {
    JavaObject activity = Activity();
    // The lambda captures by copy because it runs on another thread, possibly after this function
    // has returned; references to the parameters could dangle by then.
    activity.Call("runOnUiThread", JavaRunnable{[=] {
                      JavaObject builder =
                          JavaObject::New("android/app/AlertDialog$Builder", activity);
                      builder.Call("setTitle", title);
                      builder.Call("setMessage", message);
                      builder.Call("setPositiveButton", "Yes", yes);
                      // Without a second listener the dialog gets a single button.
                      if (no) builder.Call("setNegativeButton", "no", no);
                      JavaObject dialog = builder.Call("create").Object();
                      dialog.Call("show");
                  }});
}

// Reduces the log to "class.method" strings so that a whole sequence can be compared at once; a
// constructor appears as "<init>".
std::vector<std::string> Methods(const std::vector<JavaCall>& calls) {
    std::vector<std::string> out;
    for (const JavaCall& c : calls) out.push_back(c.className + "." + c.method);
    return out;
}

using JavaBridgeTest = test::SdkFixture;

TEST_F(JavaBridgeTest, DialogIsBuiltAndAnsweredOnTheUserInterfaceThread) {
    // The callback runs on the user-interface thread, so this also checks that Quit can be called
    // from outside the frame loop.
    auto yes = std::make_shared<ClickListener>([this] { engine.Quit(); });
    auto no = std::make_shared<ClickListener>();
    RequestDialog("", "Leave the game?", yes, no);
    Frames(1);

    const std::vector<HostOverlay> shown = HostOverlays::Snapshot();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "dialog");
    EXPECT_EQ(shown[0].title, "");
    EXPECT_EQ(shown[0].message, "Leave the game?");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Yes", "no"}));
    const auto traced = Traced("dialog");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0]["title"], "");
    EXPECT_EQ(traced[0]["buttons"], nlohmann::json::array({"Yes", "no"}));

    const std::vector<JavaCall> calls = JavaBridge::Calls();
    // Class names are logged with dots even where they were given with slashes, as in
    // "android/app/AlertDialog$Builder". The order matters, because the checks below pick entries
    // by position.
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
    EXPECT_EQ(Methods(calls), expected);
    const std::thread::id ui = JavaBridge::UiThreadId();
    // A default thread id stands for no thread at all, so the user-interface thread must exist and
    // must also differ from the test's thread.
    ASSERT_NE(ui, std::thread::id());
    ASSERT_NE(ui, std::this_thread::get_id());
    // Starts at 2 because entries 0 and 1, currentActivity and runOnUiThread, were called from the
    // test's own thread.
    for (size_t i = 2; i < calls.size(); ++i) {
        EXPECT_TRUE(calls[i].ok) << expected[i] << ": " << calls[i].error;
        EXPECT_EQ(calls[i].thread, ui) << expected[i];
    }
    // Objects are logged as their class name in angle brackets, strings as their plain text.
    EXPECT_EQ(calls[3].args, std::vector<std::string>{"<com.frostclimb.host.HostActivity>"});
    EXPECT_EQ(calls[4].args,
              std::vector<std::string>{""});  // an empty title is handed over, not left out
    EXPECT_EQ(calls[6].args, (std::vector<std::string>{
                                 "Yes", "<android.content.DialogInterface$OnClickListener>"}));

    // The frame loop presses "no": the listener runs later, on the user-interface thread.
    ASSERT_TRUE(HostOverlays::Press(1));
    Frames(1);
    EXPECT_FALSE(HostOverlays::Any());
    // Press takes the position 1, but the listener receives the code that belongs to
    // setNegativeButton, not that position.
    EXPECT_EQ(no->Which(), std::vector<int32_t>{JavaBridge::BUTTON_NEGATIVE});
    EXPECT_EQ(no->Threads(), std::vector<std::thread::id>{ui});
    EXPECT_TRUE(yes->Which().empty());
    EXPECT_FALSE(engine.QuitRequested());

    // A second dialog, confirmed: the listener may quit from that thread.
    RequestDialog("", "Leave the game?", yes, nullptr);
    Frames(1);
    ASSERT_EQ(HostOverlays::Snapshot().at(0).buttons, std::vector<std::string>{"Yes"});
    EXPECT_FALSE(HostOverlays::Press(1));  // no such button: the dialog stays
    ASSERT_TRUE(HostOverlays::Press(0));
    Frames(1);
    // The same listener served the first dialog, where it was not called, so the single entry
    // comes from this press.
    EXPECT_EQ(yes->Which(), std::vector<int32_t>{JavaBridge::BUTTON_POSITIVE});
    EXPECT_EQ(yes->Threads(), std::vector<std::thread::id>{ui});
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(JavaBridgeTest, DialogMisuseFailsWithoutShowingAnything) {
    // The builder itself may be made on any thread, as here on the test's; it is create and show
    // that insist on the user-interface thread.
    JavaObject builder = JavaObject::New(JavaBridge::DIALOG_BUILDER_CLASS, Activity());
    ASSERT_FALSE(builder.IsNull());
    // Off the user-interface thread, as on the phone.
    const JavaResult created = builder.Call("create");
    EXPECT_FALSE(created.ok);
    // The error has to name the call that would have put the work on the right thread.
    EXPECT_NE(created.error.find("runOnUiThread"), std::string::npos);
    EXPECT_FALSE(builder.Call("show").ok);
    // A listener of another interface, and no context at all.
    const JavaResult wrongListener = builder.Call("setPositiveButton", "OK", JavaRunnable{[] {}});
    EXPECT_FALSE(wrongListener.ok);
    EXPECT_TRUE(JavaObject::New(JavaBridge::DIALOG_BUILDER_CLASS).IsNull());
    // A null listener is fine: the button only closes.
    EXPECT_TRUE(builder.Call("setNegativeButton", "no", nullptr).ok);
    // The frame gives a dialog that was queued by mistake the chance to appear before the overlays
    // are checked.
    Frames(1);
    EXPECT_FALSE(HostOverlays::Any());
    EXPECT_TRUE(Traced("dialog").empty());
}

TEST_F(JavaBridgeTest, SharePostOpensTheChosenNetworksPageWithEncodedMessageAndLink) {
    // The two escaped groups are Korean syllables in UTF-8, which are encoded byte by byte: EC A0
    // 90 becomes "%EC%A0%90". A space becomes "%20" rather than a plus sign, and the percent sign
    // itself becomes "%25".
    const std::string message = "Top 42% & climbing! \xEC\xA0\x90\xEC\x88\x98";
    const std::string link = "http://frostclimb.example/s?a=1";
    const std::string encodedMessage = "Top%2042%25%20%26%20climbing%21%20%EC%A0%90%EC%88%98";
    const std::string encodedLink = "http%3A%2F%2Ffrostclimb.example%2Fs%3Fa%3D1";
    // The pictures a share may point at: a real one, a broken file, none, a folder.
    const std::string picture = DataFolder() + "/shareImage.png";
    // Four by two pixels at four bytes each, 32 bytes in all. The extra parentheses are needed
    // because the macro would otherwise split its argument at the commas inside the braces.
    ASSERT_TRUE((Picture{4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 200)}.SavePng(picture)));
    const std::string broken = DataFolder() + "/broken.png";
    // Begins like a PNG signature but has no valid data after it, so decoding must fail even
    // though the file exists.
    std::ofstream(broken) << "\x89PNG not really";
    struct Case {
        int32_t type;
        std::string image;
        std::string opened;  // empty: nothing opened
        const char* title;
        bool hasPicture;
    };
    // Type 0 puts the link first and the text in "quote"; type 1 puts the text first and the link
    // in "url". Type 2 has no page to open, so its address is empty and its screen can only be
    // closed.
    const Case cases[] = {
        {0, picture,
         std::string(JavaBridge::SOCIAL_SHARE_PAGE) + "?u=" + encodedLink +
             "&quote=" + encodedMessage, "Social network", true},
        {1, broken,
         std::string(JavaBridge::SHORT_MESSAGE_SHARE_PAGE) + "?text=" + encodedMessage +
             "&url=" + encodedLink, "Short-message network", false},
        {1, DataFolder() + "/missing.png",
         std::string(JavaBridge::SHORT_MESSAGE_SHARE_PAGE) + "?text=" + encodedMessage +
             "&url=" + encodedLink, "Short-message network", false},
        {2, DataFolder(), "", "Messenger", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // The checks in this loop expect exact lists, so screens, addresses and calls from the
        // case before have to go.
        HostOverlays::Clear();
        PhoneHost::ClearOpenedURLs();
        JavaBridge::ClearCalls();
        JavaObject plugin = JavaObject::New(JavaBridge::SHARE_PLUGIN_CLASS);
        ASSERT_FALSE(plugin.IsNull());
        EXPECT_TRUE(
            plugin.CallStatic("CallSharePost", c.type, message, link, c.image, "000000000000000")
                .ok);
        // Disposed by hand so that the dispose entry is in the log when it is compared below. The
        // share page has to stay up without the plugin object.
        plugin.Dispose();

        // The share page shows what would be posted; nothing leaves before the player posts.
        EXPECT_TRUE(PhoneHost::OpenedURLs().empty());
        ASSERT_EQ(HostOverlays::Snapshot().size(), 1u);
        const HostOverlay page = HostOverlays::Snapshot().back();
        EXPECT_EQ(page.kind, "share");
        EXPECT_EQ(page.title, c.title);
        EXPECT_EQ(page.message, message);
        EXPECT_EQ(page.link, link);
        // A broken file, a missing file and a folder all leave the picture null, and the page
        // still appears with its text and link.
        EXPECT_EQ(page.picture != nullptr, c.hasPicture);
        if (page.picture) {
            EXPECT_EQ(page.picture->width, 4);
        }
        const int post = page.ButtonByControl("POST");
        // ButtonByControl gives a negative number for a control the page lacks, so the post button
        // must exist exactly when there is an address to open.
        EXPECT_EQ(post >= 0, !c.opened.empty());
        EXPECT_EQ(page.CancelIndex(), page.ButtonByControl("CLOSE"));
        // The press takes effect at once: no frame runs before the opened addresses are read. In
        // the case without a post button the page is closed instead, and nothing may open.
        ASSERT_TRUE(HostOverlays::Press(post >= 0 ? post : page.ButtonByControl("CLOSE")));

        const std::vector<OpenedURL> opened = PhoneHost::OpenedURLs();
        if (c.opened.empty()) {
            EXPECT_TRUE(opened.empty());
        } else {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].url, c.opened);
            EXPECT_TRUE(opened[0].accepted);
        }
        const std::vector<JavaCall> calls = JavaBridge::Calls();
        ASSERT_EQ(Methods(calls),
                  (std::vector<std::string>{"com.frostclimb.share.SharePlugin.<init>",
                                            "com.frostclimb.share.SharePlugin.CallSharePost",
                                            "com.frostclimb.share.SharePlugin.dispose"}));
        EXPECT_TRUE(calls[1].isStatic);
        EXPECT_EQ(calls[1].args, (std::vector<std::string>{std::to_string(c.type), message, link,
                                                           c.image, "000000000000000"}));
        // Events of earlier cases may still be in the trace, so the newest one is read.
        const nlohmann::json share = Traced("share").back();
        EXPECT_EQ(share["type"], c.type);
        EXPECT_EQ(share["message"], message);
        EXPECT_EQ(share["url"], link);
        EXPECT_EQ(share["image"], c.image);
    }
}

TEST_F(JavaBridgeTest, SharePostWithArgumentsThatDoNotFitFails) {
    const JavaClass plugin(JavaBridge::SHARE_PLUGIN_CLASS);
    // Each row departs from a valid call in one point. Argument types must match exactly: neither
    // a 64-bit zero nor the text "0" is converted to the int that is expected.
    const JavaResult results[] = {
        plugin.CallStatic("CallSharePost", 3, "m", "u", "i", "id"),  // no such target
        plugin.CallStatic("CallSharePost", -1, "m", "u", "i", "id"),
        plugin.CallStatic("CallSharePost", 0, "m", "u", "i"),                 // four arguments
        plugin.CallStatic("CallSharePost", int64_t{0}, "m", "u", "i", "id"),  // a long, not an int
        plugin.CallStatic("CallSharePost", "0", "m", "u", "i", "id"),
        plugin.CallStatic("CallSharePost", 0, 5, "u", "i", "id"),
        plugin.CallStatic("SharePost", 0, "m", "u", "i", "id"),  // no such method
    };
    for (const JavaResult& r : results) {
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
    }
    EXPECT_TRUE(PhoneHost::OpenedURLs().empty());
    EXPECT_TRUE(Traced("share").empty());
    // Refused calls are logged as well, marked as failed, so none of these may appear as a
    // success.
    for (const JavaCall& c : JavaBridge::Calls()) EXPECT_FALSE(c.ok) << c.method;
}

TEST_F(JavaBridgeTest, UnknownClassesAndNullObjectsFailAndAreRecorded) {
    JavaObject missing = JavaObject::New("com/nowhere/Missing", 1);
    // A failed New gives a null object instead of throwing, and calls on it fail in the ordinary
    // way through ok.
    EXPECT_TRUE(missing.IsNull());
    EXPECT_FALSE(missing.Call("anything").ok);
    EXPECT_FALSE(JavaClass("android.net.Uri").CallStatic("nope").ok);
    EXPECT_FALSE(JavaClass("com.nowhere.Missing").GetStatic("field").ok);
    EXPECT_FALSE(Activity().Call("finishAffinity").ok);

    const std::vector<JavaCall> calls = JavaBridge::Calls();
    // The log must have an entry before it is indexed. Entry 0 is the failed constructor, because
    // nothing was called before it in this test; how many entries follow is left open.
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0].className, "com.nowhere.Missing");
    EXPECT_EQ(calls[0].method, "<init>");
    // The number handed to New is logged as text, even though the class was never found.
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"1"});
    EXPECT_FALSE(calls[0].ok);
    EXPECT_NE(calls[0].error.find("ClassNotFoundException"), std::string::npos);
}

TEST_F(JavaBridgeTest, MediaScannerBroadcastIsRecordedAndDoesNothingElse) {
    const std::string path = DataFolder() + "/shareImage.png";
    JavaObject activity = Activity();
    JavaObject uri = JavaClass("android.net.Uri").CallStatic("parse", "file://" + path).Object();
    ASSERT_FALSE(uri.IsNull());
    EXPECT_EQ(uri.Call("toString").String(), "file://" + path);
    EXPECT_EQ(uri.Call("getScheme").String(), "file");
    JavaObject intent = JavaObject::New("android.content.Intent",
                                        "android.intent.action.MEDIA_SCANNER_SCAN_FILE", uri);
    ASSERT_FALSE(intent.IsNull());
    EXPECT_EQ(intent.Call("getAction").String(), "android.intent.action.MEDIA_SCANNER_SCAN_FILE");
    // Compares the Java instance itself, so the intent must hand back the very object it was
    // given, not an equal copy.
    EXPECT_EQ(intent.Call("getData").Object(), uri.Instance());
    EXPECT_TRUE(activity.Call("sendBroadcast", intent).ok);
    EXPECT_FALSE(activity.Call("sendBroadcast", uri).ok);  // not an intent

    const std::vector<JavaCall> calls = JavaBridge::Calls();
    // Two broadcasts were sent; find_if stops at the first, the accepted one with the intent.
    const auto broadcast = std::find_if(
        calls.begin(), calls.end(), [](const JavaCall& c) { return c.method == "sendBroadcast"; });
    ASSERT_NE(broadcast, calls.end());
    EXPECT_EQ(broadcast->args, std::vector<std::string>{"<android.content.Intent>"});
    Frames(1);
    EXPECT_FALSE(HostOverlays::Any());
    EXPECT_TRUE(PhoneHost::OpenedURLs().empty());
}

}  // namespace
}  // namespace fc
