/*
 * Stores a class name in dotted form and forwards static calls and field reads to JavaBridge,
 * which looks the class up each time.
 */
#include "platform/host/JavaClass.h"

#include "platform/host/JavaBridge.h"

namespace fc {

JavaClass::JavaClass(const std::string& className)
    : m_name(JavaBridge::NormalizeClassName(className)) {}

JavaResult JavaClass::CallStaticWith(const std::string& method, const JavaArgs& args) const {
    return JavaBridge::CallStatic(m_name, method, args);
}

JavaResult JavaClass::GetStatic(const std::string& name) const {
    return JavaBridge::GetStatic(m_name, name);
}

}  // namespace fc
