// The values that cross the Java bridge, and the outcome of a bridge call.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace fc {

class JavaInstance;

/// A Java value: null, boolean, int, long, float, double, a string or an object.
using JavaValue = std::variant<std::nullptr_t, bool, int32_t, int64_t, float, double, std::string,
                               std::shared_ptr<JavaInstance>>;
using JavaArgs = std::vector<JavaValue>;

/// A "java.lang.Runnable" made from a C++ function. Passed as a bridge argument it becomes a
/// bridge object whose "run" calls `run`.
struct JavaRunnable {
    std::function<void()> run;
};

/// What a bridge call gives back. `ok` false, with `error`, stands for the Java exception the
/// call would throw (unknown class or method, arguments that do not fit, wrong thread);
/// otherwise `value` is the result (null for void).
struct JavaResult {
    bool ok = true;
    JavaValue value = nullptr;
    std::string error;

    static JavaResult Fail(std::string error) { return {false, nullptr, std::move(error)}; }
    explicit operator bool() const { return ok; }
    /// The object result, or null when the call failed or gave no object.
    std::shared_ptr<JavaInstance> Object() const;
    std::optional<int32_t> Int() const;
    std::optional<bool> Bool() const;
    std::optional<std::string> String() const;
};

/// The value as the call record shows it: "null", "true"/"false", decimal numbers, strings as
/// they stand, objects as "<class name>".
std::string JavaValueText(const JavaValue& value);

// Conversions of C++ arguments to bridge values. Java has no unsigned types: none are offered.
inline JavaValue ToJavaValue(std::nullptr_t) { return nullptr; }
inline JavaValue ToJavaValue(bool v) { return v; }
inline JavaValue ToJavaValue(int32_t v) { return v; }
inline JavaValue ToJavaValue(int64_t v) { return v; }
// The integer type of 64 or 32 bits that int64_t and int32_t are not: long long where long is
// 64 bits, long where it is 32 (the browser's).
#if LONG_MAX == INT64_MAX
inline JavaValue ToJavaValue(long long v) { return static_cast<int64_t>(v); }
#else
inline JavaValue ToJavaValue(long v) { return static_cast<int32_t>(v); }
#endif
inline JavaValue ToJavaValue(float v) { return v; }
inline JavaValue ToJavaValue(double v) { return v; }
inline JavaValue ToJavaValue(const char* v) {
    return v ? JavaValue(std::string(v)) : JavaValue(nullptr);
}
inline JavaValue ToJavaValue(std::string v) { return JavaValue(std::move(v)); }
inline JavaValue ToJavaValue(std::string_view v) { return JavaValue(std::string(v)); }
inline JavaValue ToJavaValue(JavaValue v) { return v; }
JavaValue ToJavaValue(JavaRunnable runnable);
template <class T>
JavaValue ToJavaValue(
    const std::shared_ptr<T>& object) requires std::is_base_of_v<JavaInstance, T> {
    return std::shared_ptr<JavaInstance>(object);
}

}  // namespace fc
