/*
 * Turns a Java dialog click into a call of the stored callback, dropping the dialog and the button
 * number on the way.
 */
#include "services/NegativeButtonListner.h"

#include <memory>
#include <utility>
#include <variant>

#include "platform/host/JavaBridge.h"

NegativeButtonListner::NegativeButtonListner(fc::Callback callFunc)
    : fc::JavaProxy(fc::JavaBridge::CLICK_LISTENER), m_callFunc(std::move(callFunc)) {}

fc::JavaResult NegativeButtonListner::Invoke(const std::string& method, const fc::JavaArgs& args) {
    if (method != "onClick" || args.size() != 2 || !std::holds_alternative<int32_t>(args[1]))
        return fc::JavaProxy::Invoke(method, args);
    // Null when the first argument holds another type; the click still counts, and onClick then
    // gets an empty JavaObject.
    const auto* dialog = std::get_if<std::shared_ptr<fc::JavaInstance>>(&args[0]);
    onClick(dialog ? fc::JavaObject(*dialog) : fc::JavaObject(), std::get<int32_t>(args[1]));
    return {};
}

void NegativeButtonListner::onClick(const fc::JavaObject&, int32_t) {
    if (m_callFunc) m_callFunc();
}
