/*
 * Answers Java calls in C++ for an activity, alert dialogs, sharing, Uri and Intent.
 * HostJavaClasses() builds a table of constructors, static methods and static fields; the objects
 * these make take calls by method name through Invoke, which checks the arguments and leaves what
 * it does not match to JavaInstance. A dialog goes from DialogBuilder to AlertDialog to a host
 * overlay, and a press on it travels back through the user-interface thread to the button's
 * listener. Sharing shows an overlay too, and opens a web page only when its first button is
 * pressed.
 */
#include "platform/host/HostJavaClasses.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/Trace.h"
#include "platform/host/HostOverlays.h"
#include "platform/host/HostTexts.h"
#include "platform/host/JavaInstance.h"
#include "platform/host/PhoneHost.h"
#include "platform/render/Picture.h"
#include "platform/storage/Files.h"
#include "platform/text/TextUtil.h"

namespace fc {
namespace {

// Argument readers: a Java string may be null, which reads as the empty text.
bool IsText(const JavaValue& v) {
    return std::holds_alternative<std::string>(v) || std::holds_alternative<std::nullptr_t>(v);
}
// A value of another type, a number say, also reads as empty, so callers check IsText first where
// that must be an error.
std::string Text(const JavaValue& v) {
    const auto* s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
}
// Gives nullptr both for a null object and for a value that is no object at all; where the
// difference matters, IsNull tells them apart.
std::shared_ptr<JavaInstance> ObjectOf(const JavaValue& v) {
    const auto* o = std::get_if<std::shared_ptr<JavaInstance>>(&v);
    return o ? *o : nullptr;
}
// Java's null can arrive in two forms, as nullptr or as an empty object pointer, and both count.
bool IsNull(const JavaValue& v) {
    return std::holds_alternative<std::nullptr_t>(v) ||
           (ObjectOf(v) == nullptr && std::holds_alternative<std::shared_ptr<JavaInstance>>(v));
}
JavaResult BadArguments(const std::string& where) {
    return JavaResult::Fail("java.lang.IllegalArgumentException: " + where);
}

JavaResult NotOnUiThread(const char* what) {
    return JavaResult::Fail(std::string("java.lang.RuntimeException: ") + what +
                            " off the user-interface thread (use runOnUiThread)");
}

// ---------------------------------------------------------------------------------------------

class HostActivity final : public JavaInstance {
public:
    HostActivity() : JavaInstance(JavaBridge::ACTIVITY_CLASS) {}

    // Answering to the Android base classes too is what lets this object pass the Context check in
    // the AlertDialog.Builder constructor.
    bool IsInstanceOf(const std::string& t) const override {
        return t == ClassName() || t == "android.app.Activity" || t == "android.content.Context";
    }

    JavaResult Invoke(const std::string& method, const JavaArgs& args) override {
        if (method == "runOnUiThread") {
            const auto runnable = args.size() == 1 ? ObjectOf(args[0]) : nullptr;
            if (!runnable || !runnable->IsInstanceOf(JavaBridge::RUNNABLE))
                return BadArguments("runOnUiThread(Runnable)");
            // The lambda shares ownership of the runnable, so it lives until run has been called
            // even if the caller lets go of it. The result of run is not passed back to the caller
            // of runOnUiThread.
            JavaBridge::RunOnUiThread([runnable] { JavaBridge::Call(runnable, "run", {}); });
            return {};
        }
        if (method == "sendBroadcast") {
            // The media scanner has nothing to index here: the request is only recorded.
            const auto intent = args.size() == 1 ? ObjectOf(args[0]) : nullptr;
            if (!intent || !intent->IsInstanceOf(JavaBridge::INTENT_CLASS))
                return BadArguments("sendBroadcast(Intent)");
            return {};
        }
        if (method == "getPackageName" && args.empty())
            return {true, PhoneHost::ApplicationIdentifier(), {}};
        return JavaInstance::Invoke(method, args);
    }
};

struct DialogButton {
    std::string text;
    // Identifies the button to its listener, and is the key by which SetButton replaces an earlier
    // button.
    int32_t which = 0;
    std::shared_ptr<JavaInstance> listener;  // may be null: the button only closes
};

struct DialogSettings {
    std::string title;
    std::string message;
    std::vector<DialogButton> buttons;  // positive first, then negative
    bool cancelable = true;
};

// One dialog with settings fixed at creation. m_overlayId is its whole changing state: 0 means not
// showing, anything else is the overlay that shows it. Show sets it, dismiss and Answer clear it,
// and m_mutex guards it because these calls may come from different threads.
class AlertDialog final : public JavaInstance {
public:
    explicit AlertDialog(DialogSettings settings)
        : JavaInstance(JavaBridge::DIALOG_CLASS), m_settings(std::move(settings)) {}

    JavaResult Invoke(const std::string& method, const JavaArgs& args) override {
        if (method == "show" && args.empty()) return Show();
        if (method == "dismiss" && args.empty()) {
            int id = 0;
            {
                std::lock_guard lock(m_mutex);
                // Taking the id and clearing it is one step under the lock, so a second dismiss
                // finds 0 and closes nothing. With m_overlayId 7, the first call leaves 0 behind
                // and closes 7. The lock is released before HostOverlays::Close is called.
                std::swap(id, m_overlayId);
            }
            if (id) HostOverlays::Close(id);
            return {};
        }
        if (method == "isShowing" && args.empty()) {
            std::lock_guard lock(m_mutex);
            return {true, m_overlayId != 0, {}};
        }
        return JavaInstance::Invoke(method, args);
    }

private:
    JavaResult Show() {
        if (!JavaBridge::IsUiThread()) return NotOnUiThread("AlertDialog.show");
        std::lock_guard lock(m_mutex);
        // Showing a dialog that is already up changes nothing, so one dialog has at most one
        // overlay. Once dismissed or answered it can be shown again.
        if (m_overlayId) return {};
        HostOverlay overlay;
        overlay.kind = "dialog";
        overlay.title = m_settings.title;
        overlay.message = m_settings.message;
        // The labels are collected a second time for the trace, because the overlay is moved away
        // before the event is emitted.
        nlohmann::json buttons = nlohmann::json::array();
        for (const DialogButton& b : m_settings.buttons) {
            // Labels go in the order of m_settings.buttons; Answer relies on this to turn the
            // overlay's index back into a button.
            overlay.buttons.push_back(b.text);
            buttons.push_back(b.text);
        }
        // A shown dialog lives on while it is up, as the window system keeps it, even when the
        // game dropped every reference. Press runs on the frame loop; the listener belongs on
        // the user-interface thread.
        const auto self = std::static_pointer_cast<AlertDialog>(shared_from_this());
        m_overlayId = HostOverlays::Show(std::move(overlay), [self](int index) {
            JavaBridge::RunOnUiThread([self, index] { self->Answer(index); });
        });
        Trace::Emit(
            "dialog",
            {{"title", m_settings.title}, {"message", m_settings.message}, {"buttons", buttons}});
        return {};
    }

    // Runs on the user-interface thread after a press. The id is cleared and the mutex released
    // before the listener is called, so a listener may call show, dismiss or isShowing on this
    // same dialog without locking m_mutex twice.
    void Answer(int index) {
        {
            std::lock_guard lock(m_mutex);
            m_overlayId = 0;
        }
        // An index that names no button, such as -1, just leaves the dialog marked as closed; no
        // listener hears of it.
        if (index < 0 || index >= static_cast<int>(m_settings.buttons.size())) return;
        const DialogButton& button = m_settings.buttons[index];
        // The listener gets the button's `which`, not the overlay index: in a dialog with only a
        // negative button, index 0 still reports BUTTON_NEGATIVE.
        if (button.listener)
            JavaBridge::Call(button.listener, "onClick", {shared_from_this(), button.which});
    }

    // Const, so Show and Answer can read it without any locking of its own.
    const DialogSettings m_settings;
    std::mutex m_mutex;
    int m_overlayId = 0;
};

// Collects settings under a mutex; each setter returns the builder itself so that calls can be
// chained. A dialog receives a copy, so changing the builder later does not alter dialogs already
// made.
class DialogBuilder final : public JavaInstance {
public:
    DialogBuilder() : JavaInstance(JavaBridge::DIALOG_BUILDER_CLASS) {}

    JavaResult Invoke(const std::string& method, const JavaArgs& args) override {
        // A unique_lock rather than a lock_guard, because the create and show branch has to
        // release it early.
        std::unique_lock lock(m_mutex);
        if ((method == "setTitle" || method == "setMessage") && args.size() == 1 &&
            IsText(args[0])) {
            (method == "setTitle" ? m_settings.title : m_settings.message) = Text(args[0]);
            return Self();
        }
        if ((method == "setPositiveButton" || method == "setNegativeButton") && args.size() == 2 &&
            IsText(args[0])) {
            const auto listener = ObjectOf(args[1]);
            // A null listener is allowed and makes a button that only closes; a number or a string
            // in its place is refused.
            if (!listener && !IsNull(args[1])) return BadArguments(method + ": not a listener");
            if (listener && !listener->IsInstanceOf(JavaBridge::CLICK_LISTENER))
                return BadArguments(method + ": " + listener->ClassName() + " is not a " +
                                    JavaBridge::CLICK_LISTENER);
            const bool positive = method == "setPositiveButton";
            SetButton({Text(args[0]),
                       positive ? JavaBridge::BUTTON_POSITIVE : JavaBridge::BUTTON_NEGATIVE,
                       listener});
            return Self();
        }
        if (method == "setCancelable" && args.size() == 1 &&
            std::holds_alternative<bool>(args[0])) {
            m_settings.cancelable = std::get<bool>(args[0]);
            return Self();
        }
        if ((method == "create" || method == "show") && args.empty()) {
            if (!JavaBridge::IsUiThread()) return NotOnUiThread("AlertDialog.Builder.create");
            auto dialog = std::make_shared<AlertDialog>(m_settings);
            // The dialog has its own copy of the settings by now, so the builder need not stay
            // locked while show runs.
            lock.unlock();
            if (method == "show") {
                JavaResult shown = JavaBridge::Call(dialog, "show", {});
                // When showing fails, the caller gets that failure instead of the dialog.
                if (!shown) return shown;
            }
            return {true, std::shared_ptr<JavaInstance>(dialog), {}};
        }
        return JavaInstance::Invoke(method, args);
    }

private:
    JavaResult Self() { return {true, shared_from_this(), {}}; }

    // Replaces any button with the same `which`, so each kind appears at most once. Setting
    // negative "No", positive "Yes", then negative "Later" leaves "Yes", "Later". The erase comes
    // before the insert position is taken, since erasing would invalidate that iterator.
    void SetButton(DialogButton button) {
        auto& list = m_settings.buttons;
        std::erase_if(list, [&](const DialogButton& b) { return b.which == button.which; });
        // The confirming button comes first on the overlay (index 0), the refusing one after.
        const auto at = button.which == JavaBridge::BUTTON_POSITIVE ? list.begin() : list.end();
        list.insert(at, std::move(button));
    }

    std::mutex m_mutex;
    DialogSettings m_settings;
};

class SharePlugin final : public JavaInstance {
public:
    SharePlugin() : JavaInstance(JavaBridge::SHARE_PLUGIN_CLASS) {}

    static JavaResult CallSharePost(const JavaArgs& args) {
        // The target must be a real integer, but each text may be null and then reads as empty.
        if (args.size() != 5 || !std::holds_alternative<int32_t>(args[0]) || !IsText(args[1]) ||
            !IsText(args[2]) || !IsText(args[3]) || !IsText(args[4]))
            return BadArguments("CallSharePost(int, String, String, String, String)");
        const int32_t type = std::get<int32_t>(args[0]);
        // Keeps the index into TARGETS below within its three entries.
        if (type < 0 || type > 2)
            return BadArguments("CallSharePost: no share target " + std::to_string(type));
        const std::string message = Text(args[1]);
        const std::string url = Text(args[2]);
        const std::string image = Text(args[3]);
        Trace::Emit("share",
                    {{"type", type}, {"message", message}, {"url", url}, {"image", image}});
        // Indexed by `type`, so the order here must agree with the range check above and with the
        // choice of address below.
        static constexpr HostText TARGETS[] = {HostText::SocialNetwork,
                                               HostText::ShortMessageNetwork, HostText::Messenger};
        HostOverlay page{0, "share", HostLabel(TARGETS[type]), message, {}};
        page.link = url;
        page.picture = Thumbnail(image);
        // The web pages take the text and the link, not the picture, and only when the player
        // posts; the messenger only records the request.
        std::string address;
        // Both values are encoded so that a '&' or '=' inside them is not taken for the start of
        // another query parameter. Type 2 matches neither branch and leaves the address empty.
        if (type == 0)
            address = std::string(JavaBridge::SOCIAL_SHARE_PAGE) + "?u=" + UrlEncode(url) +
                      "&quote=" + UrlEncode(message);
        else if (type == 1)
            address = std::string(JavaBridge::SHORT_MESSAGE_SHARE_PAGE) +
                      "?text=" + UrlEncode(message) + "&url=" + UrlEncode(url);
        const std::string close = HostLabel(HostText::Close);
        // An empty address means there is nothing to post, so the page offers only Close;
        // otherwise Post comes first, at index 0.
        page.buttons = address.empty() ? std::vector<std::string>{close}
                                       : std::vector<std::string>{HostLabel(HostText::Post), close};
        // Fixed names for the same buttons, which must stay in the same order and number as the
        // labels.
        page.controls = address.empty() ? std::vector<std::string>{"CLOSE"}
                                        : std::vector<std::string>{"POST", "CLOSE"};
        // Index 0 is Post on the web targets but Close for the messenger, so the index alone
        // cannot decide. Both values are captured by copy because the press comes after this
        // function has returned.
        const bool posts = !address.empty();
        HostOverlays::Show(std::move(page), [posts, address](int index) {
            if (posts && index == 0) PhoneHost::OpenURL(address);
        });
        return {};
    }

private:
    // The picture to be posted, if the path names a readable one (a folder, a missing or a
    // broken file shows none).
    static std::shared_ptr<const Picture> Thumbnail(const std::string& path) {
        if (path.empty() || DirectoryExists(path) || !FileExists(path)) return nullptr;
        const std::optional<std::string> bytes = ReadFile(path);
        // A failed read and a failed decode both end as an empty optional, and so as no picture.
        std::optional<Picture> p = bytes ? Picture::Decode(*bytes) : std::nullopt;
        return p ? std::make_shared<const Picture>(std::move(*p)) : nullptr;
    }
};

// Holds the text exactly as given; nothing is checked or normalised when it is made.
class Uri final : public JavaInstance {
public:
    explicit Uri(std::string text) : JavaInstance(JavaBridge::URI_CLASS), m_text(std::move(text)) {}

    JavaResult Invoke(const std::string& method, const JavaArgs& args) override {
        if (method == "toString" && args.empty()) return {true, m_text, {}};
        if (method == "getScheme" && args.empty()) {
            const size_t colon = m_text.find(':');
            if (colon == std::string::npos || colon == 0 || m_text.find('/') < colon) return {};
            return {true, m_text.substr(0, colon), {}};
        }
        return JavaInstance::Invoke(method, args);
    }

private:
    std::string m_text;
};

class Intent final : public JavaInstance {
public:
    Intent(std::string action, std::shared_ptr<JavaInstance> data)
        : JavaInstance(JavaBridge::INTENT_CLASS),
          m_action(std::move(action)),
          m_data(std::move(data)) {}

    JavaResult Invoke(const std::string& method, const JavaArgs& args) override {
        // An intent made without an action, with a null one or with an empty one answers alike: no
        // value.
        if (method == "getAction" && args.empty())
            return m_action.empty() ? JavaResult{} : JavaResult{true, m_action, {}};
        // Without data this is an empty object pointer, which IsNull reads as null.
        if (method == "getData" && args.empty()) return {true, m_data, {}};
        return JavaInstance::Invoke(method, args);
    }

private:
    std::string m_action;
    std::shared_ptr<JavaInstance> m_data;
};

std::shared_ptr<JavaInstance> CurrentActivityInstance() {
    // Made on first use and then shared, so each read of currentActivity yields the same object;
    // C++ makes this initialisation happen once even when threads race for it.
    static const std::shared_ptr<JavaInstance> s_activity = std::make_shared<HostActivity>();
    return s_activity;
}

}  // namespace

std::map<std::string, JavaClassDef> HostJavaClasses() {
    std::map<std::string, JavaClassDef> classes;

    // The field is stored as a function, so building the table does not yet create the activity.
    classes[JavaBridge::ACTIVITY_CLASS].staticFields["currentActivity"] = [] {
        return JavaValue(CurrentActivityInstance());
    };

    classes[JavaBridge::DIALOG_BUILDER_CLASS].constructor = [](const JavaArgs& args) -> JavaResult {
        const auto context = args.size() == 1 ? ObjectOf(args[0]) : nullptr;
        if (!context || !context->IsInstanceOf("android.content.Context"))
            return BadArguments("AlertDialog.Builder(Context)");
        return {true, std::shared_ptr<JavaInstance>(std::make_shared<DialogBuilder>()), {}};
    };

    JavaClassDef& share = classes[JavaBridge::SHARE_PLUGIN_CLASS];
    share.constructor = [](const JavaArgs& args) -> JavaResult {
        if (!args.empty()) return BadArguments("SharePlugin()");
        return {true, std::shared_ptr<JavaInstance>(std::make_shared<SharePlugin>()), {}};
    };
    share.staticMethods["CallSharePost"] = &SharePlugin::CallSharePost;

    classes[JavaBridge::URI_CLASS].staticMethods["parse"] = [](const JavaArgs& args) -> JavaResult {
        // Stricter than the IsText checks elsewhere: a null string is refused here, not read as
        // empty.
        if (args.size() != 1 || !std::holds_alternative<std::string>(args[0]))
            return BadArguments("Uri.parse(String)");
        return {true, std::shared_ptr<JavaInstance>(std::make_shared<Uri>(Text(args[0]))), {}};
    };

    classes[JavaBridge::INTENT_CLASS].constructor = [](const JavaArgs& args) -> JavaResult {
        // Action and data may both be left out, and the action may be null.
        if (args.size() > 2 || (!args.empty() && !IsText(args[0])))
            return BadArguments("Intent(String, Uri)");
        std::shared_ptr<JavaInstance> data;
        if (args.size() == 2) {
            data = ObjectOf(args[1]);
            // When a second argument is given it must be a Uri object; null is refused, so leaving
            // it out is the way to have no data.
            if (!data || !data->IsInstanceOf(JavaBridge::URI_CLASS))
                return BadArguments("Intent(String, Uri)");
        }
        return {true,
                std::shared_ptr<JavaInstance>(
                    std::make_shared<Intent>(args.empty() ? "" : Text(args[0]), data)),
                {}};
    };
    return classes;
}

}  // namespace fc
