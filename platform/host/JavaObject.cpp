/*
 * Forwards the handle's work to JavaBridge, which does the lookup and recording.
 */
#include "platform/host/JavaObject.h"

#include "platform/host/JavaBridge.h"

namespace fc {

JavaObject JavaObject::NewWith(const std::string& className, const JavaArgs& args) {
    // The error text is dropped here; a refused construction shows only as a null handle, with its
    // reason in the call record.
    return JavaObject(JavaBridge::Construct(className, args).Object());
}

JavaResult JavaObject::CallWith(const std::string& method, const JavaArgs& args) const {
    return JavaBridge::Call(m_instance, method, args);
}

JavaResult JavaObject::CallStaticWith(const std::string& method, const JavaArgs& args) const {
    if (!m_instance)
        return JavaResult::Fail("java.lang.NullPointerException: static " + method + " on null");
    return JavaBridge::CallStatic(m_instance->ClassName(), method, args);
}

JavaResult JavaObject::Get(const std::string& name) const {
    return JavaBridge::GetField(m_instance, name);
}

void JavaObject::Dispose() {
    if (!m_instance) return;
    // Recorded before the reset, as the record needs the object's class name.
    JavaBridge::RecordDispose(m_instance);
    m_instance.reset();
}

}  // namespace fc
