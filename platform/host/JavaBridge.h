// The stand-in for the phone's Java bridge: the classes the game calls by their Java names,
// the record of every call, and the host's user-interface thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/JavaObject.h"
#include "platform/host/JavaValue.h"

namespace fc {

/// One bridge call as recorded.
struct JavaCall {
    std::string className;          ///< dotted; for a proxy, its interface
    std::string method;             ///< "<init>" for a constructor, "dispose" for a release
    std::vector<std::string> args;  ///< each as `JavaValueText` shows it
    bool isStatic = false;          ///< static method or static field
    bool ok = true;                 ///< false when the call failed
    std::string error;
    std::thread::id thread;  ///< the thread that made the call
};

/// How a class answers: its constructor, static methods and static fields. An empty
/// constructor means the class cannot be constructed from the bridge.
struct JavaClassDef {
    using Method = std::function<JavaResult(const JavaArgs&)>;
    Method constructor;
    std::map<std::string, Method> staticMethods;
    std::map<std::string, std::function<JavaValue()>> staticFields;
};

/// The classes the host implements, by Java name:
///   com.frostclimb.host.HostActivity   static field "currentActivity"; its methods
///       "runOnUiThread"(Runnable), "sendBroadcast"(Intent: recorded, no effect),
///       "getPackageName"()
///   android.app.AlertDialog$Builder    (context) "setTitle", "setMessage",
///       "setPositiveButton"(text, OnClickListener or null), "setNegativeButton"(text, listener),
///       "setCancelable"(bool), "create"() -> AlertDialog, "show"() -> AlertDialog
///   android.app.AlertDialog            "show", "dismiss", "isShowing"
///   com.frostclimb.share.SharePlugin   () ; static "CallSharePost"(int type, String message,
///       String url, String imagePath, String appId): traces `share` (type, message, url,
///       image) and shows the share page, a host overlay (kind "share") with what would be
///       posted: the target's name as title ("Social network", "Short-message network",
///       "Messenger"), the message, the link, and the picture at imagePath when it is a
///       readable one (none otherwise). Types 0 and 1 have "Post" and "Close": "Post" opens
///       the network's web share page with the message and link URL-encoded through
///       `PhoneHost::OpenURL`; the messenger (2) has only "Close" and just records. Another
///       type fails.
///   android.net.Uri                    static "parse"(String); "toString", "getScheme"
///   android.content.Intent             (), (action), (action, Uri); "getAction", "getData"
///
/// Dialogs: creating or showing one off the host's user-interface thread fails, as on the
/// phone; post the building with the activity's "runOnUiThread". "show" puts a "dialog" entry
/// on `HostOverlays` (buttons: positive first, then negative) and traces `dialog` (title,
/// message, buttons). `HostOverlays::Press` runs on the frame loop; the answer is handed to the
/// user-interface thread, where the listener's "onClick"(dialog, which) runs with
/// `BUTTON_POSITIVE` or `BUTTON_NEGATIVE`. So a listener never runs on the frame loop: it may
/// call `Engine::Quit()` (atomic, safe from any thread) but must not touch scene objects.
///
/// Thread-safe: any thread may call the bridge.
class JavaBridge final {
public:
    static constexpr const char* ACTIVITY_CLASS = "com.frostclimb.host.HostActivity";
    static constexpr const char* SHARE_PLUGIN_CLASS = "com.frostclimb.share.SharePlugin";
    static constexpr const char* DIALOG_BUILDER_CLASS = "android.app.AlertDialog$Builder";
    static constexpr const char* DIALOG_CLASS = "android.app.AlertDialog";
    static constexpr const char* CLICK_LISTENER = "android.content.DialogInterface$OnClickListener";
    static constexpr const char* RUNNABLE = "java.lang.Runnable";
    static constexpr const char* URI_CLASS = "android.net.Uri";
    static constexpr const char* INTENT_CLASS = "android.content.Intent";
    /// The `which` values a dialog listener receives.
    static constexpr int32_t BUTTON_POSITIVE = -1;
    static constexpr int32_t BUTTON_NEGATIVE = -2;
    /// The share plugin's web share pages; the message and link follow URL-encoded.
    static constexpr const char* SOCIAL_SHARE_PAGE = "https://www.facebook.com/sharer/sharer.php";
    static constexpr const char* SHORT_MESSAGE_SHARE_PAGE = "https://twitter.com/intent/tweet";

    /// "android/app/AlertDialog$Builder" -> "android.app.AlertDialog$Builder".
    static std::string NormalizeClassName(const std::string& name);
    /// Adds or replaces class `name`; the host's own classes are registered on first use.
    static void RegisterClass(const std::string& name, JavaClassDef def);

    /// The calls behind `JavaObject` and `JavaClass`; each is recorded before it runs.
    static JavaResult Construct(const std::string& className, const JavaArgs& args);
    static JavaResult CallStatic(const std::string& className, const std::string& method,
                                 const JavaArgs& args);
    static JavaResult GetStatic(const std::string& className, const std::string& name);
    static JavaResult Call(const std::shared_ptr<JavaInstance>& object, const std::string& method,
                           const JavaArgs& args);
    static JavaResult GetField(const std::shared_ptr<JavaInstance>& object,
                               const std::string& name);
    /// Records the release of a reference.
    static void RecordDispose(const std::shared_ptr<JavaInstance>& object);

    /// The recorded calls since the last `ClearCalls`, in the order they began (the most
    /// recent 10000 at most).
    static std::vector<JavaCall> Calls();
    static void ClearCalls();

    /// The host's current activity ("currentActivity" of `ACTIVITY_CLASS`), not recorded.
    static JavaObject CurrentActivity();

    /// Runs `task` on the host's user-interface thread (started on first use).
    static void RunOnUiThread(std::function<void()> task);
    static bool IsUiThread();
    /// The user-interface thread's id; a default id before it has started.
    static std::thread::id UiThreadId();
    /// Blocks until the user-interface thread has run everything posted so far. Returns at
    /// once on that thread itself.
    static void WaitUiIdle();
    /// Runs what is queued, then joins the user-interface thread (application end, tests).
    static void StopUiThread();
};

}  // namespace fc
