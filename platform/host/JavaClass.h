// A Java class by name, for its static methods and fields.
#pragma once

#include <string>

#include "platform/host/JavaObject.h"
#include "platform/host/JavaValue.h"

namespace fc {

/// The class `className` ('/' or '.' separated). Every call is recorded by `JavaBridge`;
/// an unknown class fails each call rather than the construction.
class JavaClass final {
public:
    explicit JavaClass(const std::string& className);

    /// Calls static method `method`.
    template <class... A>
    JavaResult CallStatic(const std::string& method, A&&... args) const {
        return CallStaticWith(method, JavaArgs{ToJavaValue(std::forward<A>(args))...});
    }
    JavaResult CallStaticWith(const std::string& method, const JavaArgs& args) const;
    /// Reads static field `name` ("currentActivity" of the activity class).
    JavaResult GetStatic(const std::string& name) const;

    /// The dotted class name.
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

}  // namespace fc
