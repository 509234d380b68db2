// Base of every object on the Java side of the bridge.
#pragma once

#include <memory>
#include <string>

#include "platform/host/JavaValue.h"

namespace fc {

/// A Java object as the bridge holds it: the host's own classes and the game's interface
/// proxies. Calls reach it through `JavaBridge`, which records them; do not call `Invoke`
/// directly from game code.
class JavaInstance : public std::enable_shared_from_this<JavaInstance> {
public:
    /// `className` in dotted form ("android.net.Uri").
    explicit JavaInstance(std::string className) : m_className(std::move(className)) {}
    virtual ~JavaInstance() = default;
    JavaInstance(const JavaInstance&) = delete;
    JavaInstance& operator=(const JavaInstance&) = delete;

    /// The class name; for a proxy, the interface it implements.
    const std::string& ClassName() const { return m_className; }
    /// True when this object is of Java type `typeName` (dotted form).
    virtual bool IsInstanceOf(const std::string& typeName) const { return typeName == m_className; }

    /// Runs instance method `method`. May be called on any thread. The default has no methods.
    virtual JavaResult Invoke(const std::string& method, const JavaArgs& /*args*/) {
        return JavaResult::Fail("java.lang.NoSuchMethodError: " + m_className + "." + method);
    }
    /// Reads instance field `name`. The default has no fields.
    virtual JavaResult GetField(const std::string& name) {
        return JavaResult::Fail("java.lang.NoSuchFieldError: " + m_className + "." + name);
    }

private:
    std::string m_className;
};

}  // namespace fc
