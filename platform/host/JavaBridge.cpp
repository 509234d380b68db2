/*
 * Finds Java classes by dotted name, runs the C++ functions behind them and records the calls. A
 * class-level call makes sure the host classes are registered, opens a record entry with Begin,
 * copies the wanted function out of s_classes, runs it unlocked and passes the result through
 * Finish, which notes a failure. Instance calls skip the class table and go to the object itself.
 * The user-interface thread is separate from both and is reached through UiThread.
 */
#include "platform/host/JavaBridge.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "platform/host/HostJavaClasses.h"
#include "platform/host/WorkerThread.h"

namespace fc {
namespace {

// Guards s_classes. Finish may take s_recordMutex while this is held, so nothing may take the two
// in the opposite order.
std::mutex s_classMutex;
std::map<std::string, JavaClassDef> s_classes;
std::once_flag s_hostClassesOnce;

constexpr size_t MAX_RECORDED_CALLS = 10000;

std::mutex s_recordMutex;
std::vector<JavaCall> s_calls;
uint64_t s_firstSequence = 0;  // sequence number of s_calls[0]

WorkerThread& UiThread() {
    static WorkerThread s_thread("user-interface");
    return s_thread;
}

void EnsureHostClasses() {
    // Other threads making a first call wait here until the merge is done, so none looks up a
    // class too early.
    std::call_once(s_hostClassesOnce, [] {
        std::map<std::string, JavaClassDef> classes = HostJavaClasses();
        std::lock_guard lock(s_classMutex);
        // s_classes is still empty here, as RegisterClass runs this function before inserting;
        // that order lets a registered class replace a host one.
        s_classes.merge(classes);
    });
}

// Keeping text rather than values means the record does not hold argument objects alive.
std::vector<std::string> ArgTexts(const JavaArgs& args) {
    std::vector<std::string> out;
    out.reserve(args.size());
    for (const JavaValue& v : args) out.push_back(JavaValueText(v));
    return out;
}

// Recorded before the call runs, so that calls made from inside it come after it.
uint64_t Begin(std::string className, std::string method, const JavaArgs& args, bool isStatic) {
    JavaCall call;
    call.className = std::move(className);
    call.method = std::move(method);
    call.args = ArgTexts(args);
    call.isStatic = isStatic;
    call.thread = std::this_thread::get_id();
    std::lock_guard lock(s_recordMutex);
    // A long run keeps only the recent calls.
    if (s_calls.size() >= MAX_RECORDED_CALLS) {
        // From a full record numbered 0 to 9999, calls 0 to 4999 go and s_firstSequence becomes
        // 5000. The new call lands at index 5000 and gets sequence 10000, so numbers already
        // handed out keep their meaning.
        const size_t dropped = s_calls.size() / 2;
        s_calls.erase(s_calls.begin(), s_calls.begin() + static_cast<std::ptrdiff_t>(dropped));
        s_firstSequence += dropped;
    }
    s_calls.push_back(std::move(call));
    return s_firstSequence + s_calls.size() - 1;
}

// Notes a failure in the call's entry and hands the result back, so callers can return it
// directly. Entries start as ok, so a call still running reads as ok.
JavaResult Finish(uint64_t sequence, JavaResult result) {
    if (!result.ok) {
        std::lock_guard lock(s_recordMutex);
        // The entry may have been trimmed or cleared while the call ran; its number is then below
        // s_firstSequence and the failure goes unrecorded.
        if (sequence >= s_firstSequence && sequence - s_firstSequence < s_calls.size()) {
            JavaCall& call = s_calls[sequence - s_firstSequence];
            call.ok = false;
            call.error = result.error;
        }
    }
    return result;
}

// Copies out under the lock: class code runs unlocked, as it may call the bridge again.
const JavaClassDef* FindLocked(const std::string& name) {
    // The caller must hold s_classMutex and use the pointer only while holding it, since
    // RegisterClass can overwrite the definition.
    const auto it = s_classes.find(name);
    return it == s_classes.end() ? nullptr : &it->second;
}

}  // namespace

std::string JavaBridge::NormalizeClassName(const std::string& name) {
    std::string out = name;
    std::replace(out.begin(), out.end(), '/', '.');
    return out;
}

void JavaBridge::RegisterClass(const std::string& name, JavaClassDef def) {
    EnsureHostClasses();
    std::lock_guard lock(s_classMutex);
    s_classes[NormalizeClassName(name)] = std::move(def);
}

JavaResult JavaBridge::Construct(const std::string& className, const JavaArgs& args) {
    EnsureHostClasses();
    const std::string name = NormalizeClassName(className);
    const uint64_t seq = Begin(name, "<init>", args, false);
    JavaClassDef::Method constructor;
    {
        std::lock_guard lock(s_classMutex);
        const JavaClassDef* def = FindLocked(name);
        if (!def) return Finish(seq, JavaResult::Fail("java.lang.ClassNotFoundException: " + name));
        constructor = def->constructor;
    }
    if (!constructor)
        return Finish(seq,
                      JavaResult::Fail("java.lang.NoSuchMethodError: no constructor of " + name));
    JavaResult result = constructor(args);
    // Success without an object becomes a failure, so an ok result from here carries a non-null
    // object.
    if (result.ok && !result.Object())
        result = JavaResult::Fail("constructor of " + name + " gave no object");
    return Finish(seq, std::move(result));
}

JavaResult JavaBridge::CallStatic(const std::string& className, const std::string& method,
                                  const JavaArgs& args) {
    EnsureHostClasses();
    const std::string name = NormalizeClassName(className);
    const uint64_t seq = Begin(name, method, args, true);
    JavaClassDef::Method fn;
    {
        std::lock_guard lock(s_classMutex);
        const JavaClassDef* def = FindLocked(name);
        if (!def) return Finish(seq, JavaResult::Fail("java.lang.ClassNotFoundException: " + name));
        const auto it = def->staticMethods.find(method);
        if (it == def->staticMethods.end())
            return Finish(seq, JavaResult::Fail("java.lang.NoSuchMethodError: static " + name +
                                                "." + method));
        fn = it->second;
    }
    return Finish(seq, fn(args));
}

JavaResult JavaBridge::GetStatic(const std::string& className, const std::string& field) {
    EnsureHostClasses();
    const std::string name = NormalizeClassName(className);
    const uint64_t seq = Begin(name, field, {}, true);
    std::function<JavaValue()> getter;
    {
        std::lock_guard lock(s_classMutex);
        const JavaClassDef* def = FindLocked(name);
        if (!def) return Finish(seq, JavaResult::Fail("java.lang.ClassNotFoundException: " + name));
        const auto it = def->staticFields.find(field);
        if (it == def->staticFields.end())
            return Finish(
                seq, JavaResult::Fail("java.lang.NoSuchFieldError: static " + name + "." + field));
        getter = it->second;
    }
    return Finish(seq, JavaResult{true, getter(), {}});
}

JavaResult JavaBridge::Call(const std::shared_ptr<JavaInstance>& object, const std::string& method,
                            const JavaArgs& args) {
    EnsureHostClasses();
    // A null object is recorded under the class name "null", so the failed call still shows up.
    const uint64_t seq = Begin(object ? object->ClassName() : "null", method, args, false);
    if (!object)
        return Finish(seq,
                      JavaResult::Fail("java.lang.NullPointerException: " + method + " on null"));
    return Finish(seq, object->Invoke(method, args));
}

JavaResult JavaBridge::GetField(const std::shared_ptr<JavaInstance>& object,
                                const std::string& name) {
    EnsureHostClasses();
    const uint64_t seq = Begin(object ? object->ClassName() : "null", name, {}, false);
    if (!object)
        return Finish(
            seq, JavaResult::Fail("java.lang.NullPointerException: field " + name + " of null"));
    return Finish(seq, object->GetField(name));
}

void JavaBridge::RecordDispose(const std::shared_ptr<JavaInstance>& object) {
    // A release has no outcome to report, so the sequence number is dropped and the entry stays
    // ok.
    if (object) Begin(object->ClassName(), "dispose", {}, false);
}

std::vector<JavaCall> JavaBridge::Calls() {
    std::lock_guard lock(s_recordMutex);
    return s_calls;
}

void JavaBridge::ClearCalls() {
    std::lock_guard lock(s_recordMutex);
    // Numbering goes on instead of restarting: after clearing calls 0 to 2 the next is 3, so a
    // late Finish for call 2 cannot mark a new one.
    s_firstSequence += s_calls.size();
    s_calls.clear();
}

// Repeats the lookup of GetStatic without Begin and Finish, and gives a null handle when the class
// or field is not found.
JavaObject JavaBridge::CurrentActivity() {
    EnsureHostClasses();
    std::function<JavaValue()> getter;
    {
        std::lock_guard lock(s_classMutex);
        const JavaClassDef* def = FindLocked(ACTIVITY_CLASS);
        if (!def) return {};
        const auto it = def->staticFields.find("currentActivity");
        if (it == def->staticFields.end()) return {};
        getter = it->second;
    }
    return JavaObject(JavaResult{true, getter(), {}}.Object());
}

void JavaBridge::RunOnUiThread(std::function<void()> task) { UiThread().Post(std::move(task)); }

bool JavaBridge::IsUiThread() { return UiThread().IsCurrent(); }

std::thread::id JavaBridge::UiThreadId() { return UiThread().Id(); }

void JavaBridge::WaitUiIdle() { UiThread().WaitIdle(); }

void JavaBridge::StopUiThread() { UiThread().Stop(); }

}  // namespace fc
