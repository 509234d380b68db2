#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"

namespace fc {

const std::string& Button::ControlName() const {
    return m_controlName.empty() ? Object().Name() : m_controlName;
}

void Button::Press() {
    if (!m_handler) return;
    // A copy: the handler may replace itself or destroy this button's object.
    Handler handler = m_handler;
    const std::string name = ControlName();
    handler(name);
}

}  // namespace fc
