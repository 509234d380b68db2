/*
 * Makes and reads the values that cross the bridge. The getters of JavaResult take a call's
 * outcome apart, JavaValueText renders a value for the call record, and ToJavaValue wraps a C++
 * function as an object that answers "run". The getters convert nothing, so a caller must ask for
 * exactly the type the call returned.
 */
#include "platform/host/JavaValue.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include <charconv>

#include "platform/host/JavaBridge.h"
#include "platform/host/JavaProxy.h"

namespace fc {
namespace {

class RunnableProxy final : public JavaProxy {
public:
    explicit RunnableProxy(std::function<void()> run)
        : JavaProxy(JavaBridge::RUNNABLE), m_run(std::move(run)) {}

    // Only "run" without arguments reaches the function; other calls get the inherited
    // NoSuchMethodError result. An empty function counts as a successful run that does nothing.
    JavaResult Invoke(const std::string& method, const JavaArgs& args) override {
        if (method != "run" || !args.empty()) return JavaProxy::Invoke(method, args);
        if (m_run) m_run();
        return {};
    }

private:
    std::function<void()> m_run;
};

// Keeps the type F through to the conversion: 0.1f reads "0.1", where widening it to double first
// would show 0.10000000149011612.
template <class F>
std::string NumberText(F value) {
    char buffer[64];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
    // libc++ 14 (the browser build's) writes no floating-point numbers: the shortest %g text
    // that reads back as the same value, as to_chars gives it.
    if constexpr (std::is_floating_point_v<F>) {
        // Seventeen significant digits identify any finite double, so the loop ends on a text that
        // reads back equal. NaN equals nothing, runs through all rounds and keeps its last text.
        for (int digits = 1; digits <= 17; ++digits) {
            std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
            if (static_cast<F>(std::strtod(buffer, nullptr)) == value) break;
        }
        return buffer;
    } else
#endif
    {
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        // to_chars writes no terminating zero, so the text is bounded by `end`.
        return ec == std::errc() ? std::string(buffer, end) : std::string("?");
    }
}

}  // namespace

std::shared_ptr<JavaInstance> JavaResult::Object() const {
    const auto* object = std::get_if<std::shared_ptr<JavaInstance>>(&value);
    return ok && object ? *object : nullptr;
}

// A long result gives no value here, even when it would fit in 32 bits.
std::optional<int32_t> JavaResult::Int() const {
    const auto* v = std::get_if<int32_t>(&value);
    return ok && v ? std::optional<int32_t>(*v) : std::nullopt;
}

std::optional<bool> JavaResult::Bool() const {
    const auto* v = std::get_if<bool>(&value);
    return ok && v ? std::optional<bool>(*v) : std::nullopt;
}

std::optional<std::string> JavaResult::String() const {
    const auto* v = std::get_if<std::string>(&value);
    return ok && v ? std::optional<std::string>(*v) : std::nullopt;
}

std::string JavaValueText(const JavaValue& value) {
    struct Visitor {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(float v) const { return NumberText(v); }
        std::string operator()(double v) const { return NumberText(v); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const std::shared_ptr<JavaInstance>& v) const {
            return v ? "<" + v->ClassName() + ">" : "null";
        }
    };
    return std::visit(Visitor{}, value);
}

JavaValue ToJavaValue(JavaRunnable runnable) {
    return std::shared_ptr<JavaInstance>(std::make_shared<RunnableProxy>(std::move(runnable.run)));
}

}  // namespace fc
