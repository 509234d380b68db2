// A handle to a Java object, as the game holds one.
#pragma once

#include <memory>
#include <string>

#include "platform/host/JavaInstance.h"
#include "platform/host/JavaValue.h"

namespace fc {

/// A reference to an object on the Java side (null when empty). Copies share the object.
/// Every call goes through `JavaBridge` and is recorded there. Calls never throw: a failure is
/// a `JavaResult` with `ok` false, and a failed construction gives a null object.
class JavaObject final {
public:
    JavaObject() = default;
    /// Implicit, so that `JavaObject o = result.Object();` reads as it would in Java.
    JavaObject(std::shared_ptr<JavaInstance> instance) : m_instance(std::move(instance)) {}

    /// Constructs an object of class `className` ('/' or '.' separated) with `args`. Null when
    /// the class is unknown or refuses the arguments (recorded with the error).
    template <class... A>
    static JavaObject New(const std::string& className, A&&... args) {
        return NewWith(className, JavaArgs{ToJavaValue(std::forward<A>(args))...});
    }
    static JavaObject NewWith(const std::string& className, const JavaArgs& args);

    /// Calls instance method `method`. Fails on a null object.
    template <class... A>
    JavaResult Call(const std::string& method, A&&... args) const {
        return CallWith(method, JavaArgs{ToJavaValue(std::forward<A>(args))...});
    }
    JavaResult CallWith(const std::string& method, const JavaArgs& args) const;
    /// Calls static method `method` of the object's class. Fails on a null object.
    template <class... A>
    JavaResult CallStatic(const std::string& method, A&&... args) const {
        return CallStaticWith(method, JavaArgs{ToJavaValue(std::forward<A>(args))...});
    }
    JavaResult CallStaticWith(const std::string& method, const JavaArgs& args) const;
    /// Reads instance field `name`.
    JavaResult Get(const std::string& name) const;

    /// Releases this reference (recorded as "dispose"); the handle becomes null. Releasing a
    /// null handle does nothing.
    void Dispose();

    bool IsNull() const { return !m_instance; }
    explicit operator bool() const { return m_instance != nullptr; }
    /// The class name, or the empty text for null.
    std::string ClassName() const { return m_instance ? m_instance->ClassName() : std::string(); }
    const std::shared_ptr<JavaInstance>& Instance() const { return m_instance; }

private:
    std::shared_ptr<JavaInstance> m_instance;
};

inline JavaValue ToJavaValue(const JavaObject& object) { return object.Instance(); }

}  // namespace fc
