/*
 * Builds Android alert dialogs from the frame loop by posting a runnable to the activity's
 * user-interface thread. ShowDialog settles the button texts and callbacks first, then hands
 * copies to the runnable, which creates the dialog and its button listeners there.
 * ShowNetworkError is the same path with fixed arguments.
 */
#include "services/AlertManager.h"

#include <memory>

#include "app/GameManager.h"
#include "platform/core/InstanceAccessor.h"
#include "platform/host/JavaBridge.h"
#include "platform/host/JavaClass.h"
#include "platform/host/JavaObject.h"
#include "services/NegativeButtonListner.h"
#include "services/PositiveButtonListner.h"

AlertManager* AlertManager::Instance() {
    return fc::FindOrCreateInstance(m_instance, "AlertManager");
}
// Keeps the one manager across scene changes.
void AlertManager::OnCreated() { GetEngine().MarkSurvivesLoads(&Object()); }

void AlertManager::ShowDialog(const std::string& title, const std::string& message, AlertType type,
                              fc::Callback positiveCallFunc, fc::Callback negativeCallFunc) {
    const std::string positiveText = type == AlertType::YES_OR_NO ? "Yes" : "OK";
    const std::string negativeText = "no";
    m_type = type;
    // A null callback becomes one that does nothing, so the button listeners are given something
    // to call in either case.
    m_positiveCallFunc = positiveCallFunc ? std::move(positiveCallFunc) : fc::NoOp();
    m_negativeCallFunc = negativeCallFunc ? std::move(negativeCallFunc) : fc::NoOp();

    fc::JavaObject activity =
        fc::JavaClass(fc::JavaBridge::ACTIVITY_CLASS).GetStatic("currentActivity").Object();
    // Without a current activity no dialog appears and neither callback runs.
    if (activity.IsNull()) return;
    // The runnable carries its own copies, so a later request cannot change this dialog.
    activity.Call("runOnUiThread",
                  fc::JavaRunnable{[activity, title, message, positiveText, negativeText, type,
                                    positive = m_positiveCallFunc, negative = m_negativeCallFunc] {
                      // Android dialogs have to be created and shown on the user-interface thread,
                      // so the whole construction happens inside the runnable; the activity is the
                      // builder's context.
                      fc::JavaObject builder =
                          fc::JavaObject::New("android/app/AlertDialog$Builder", activity);
                      builder.Call("setTitle", title);
                      builder.Call("setMessage", message);
                      builder.Call("setPositiveButton", positiveText,
                                   std::make_shared<PositiveButtonListner>(positive));
                      // An OK alert gets no negative button, so its negative callback is never
                      // handed to a listener.
                      if (type == AlertType::YES_OR_NO)
                          builder.Call("setNegativeButton", negativeText,
                                       std::make_shared<NegativeButtonListner>(negative));
                      fc::JavaObject dialog = builder.Call("create").Object();
                      dialog.Call("show");
                  }});
}

void AlertManager::ShowNetworkError() {
    // The text is looked up at each call, so it follows the language in use at that moment. With
    // both callbacks null, pressing OK only closes the dialog.
    ShowDialog("", GameManager::Instance()->GetLanguageText(CustomEnum::LanguageTextType::COMM_ERR),
               AlertType::OK, nullptr, nullptr);
}
