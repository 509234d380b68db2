/*
 * Records analytics events and runs a simulated dependency check. LogEvent traces an event and,
 * with collection on, appends it to the file on the calling thread; the worker thread runs just
 * the checks and their continuations. A check's task and its job on the worker share one State,
 * whose mutex settles whether the continuation or the result came first. The collection switch and
 * the check result are atomics, so they can be set from either thread.
 */
#include "platform/sdk/Analytics.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/core/Trace.h"
#include "platform/host/WorkerThread.h"
#include "platform/storage/Files.h"

namespace fc {

struct Analytics::DependencyTask::State {
    std::mutex mutex;
    bool completed = false;
    DependencyStatus status = DependencyStatus::UnavailableOther;
    std::function<void(DependencyStatus)> continuation;
};

namespace {

std::atomic<bool> s_collectionEnabled{true};
std::atomic<Analytics::DependencyStatus> s_checkResult{Analytics::DependencyStatus::Available};
std::mutex s_fileMutex;

WorkerThread& Worker() {
    static WorkerThread s_thread("analytics");
    return s_thread;
}

void Append(const nlohmann::json& line) {
    std::lock_guard lock(s_fileMutex);
    const std::string dir = DataDir();
    const std::string path = dir + "/" + Analytics::FILE_NAME;
    std::FILE* f = CreateDirectory(dir) ? std::fopen(path.c_str(), "a") : nullptr;
    if (!f) {
        std::fprintf(stderr, "frostclimb: cannot append to %s; analytics event dropped\n",
                     path.c_str());
        return;
    }
    // Indent -1 keeps the object on one line, as the file's format needs. Bytes that are not valid
    // UTF-8 are replaced; the default handler would throw.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose writes out what is still buffered, so a full disk may show up here and not in fwrite.
    if (std::fclose(f) != 0 || !written)
        std::fprintf(stderr, "frostclimb: writing %s failed; analytics event lost\n", path.c_str());
}

void Log(nlohmann::json event) {
    // Read once, so the trace and the file agree even if another thread flips the switch in
    // between.
    const bool collected = s_collectionEnabled;
    nlohmann::json traced = event;
    if (!collected) traced["collected"] = false;
    Trace::Emit("analytics", std::move(traced));
    if (collected) Append(event);
}

}  // namespace

void Analytics::DependencyTask::ContinueWith(std::function<void(DependencyStatus)> continuation) {
    if (!m_state || !continuation) return;
    // Under this lock the check is either still to finish, and will pick the continuation up, or
    // done, and the continuation is posted below; it cannot fall between the two.
    std::lock_guard lock(m_state->mutex);
    if (!m_state->completed) {
        m_state->continuation = std::move(continuation);
        return;
    }
    Worker().Post([continuation = std::move(continuation), status = m_state->status] {
        continuation(status);
    });
}

bool Analytics::DependencyTask::IsCompleted() const {
    if (!m_state) return false;
    std::lock_guard lock(m_state->mutex);
    return m_state->completed;
}

Analytics::DependencyStatus Analytics::DependencyTask::Result() const {
    if (!m_state) return DependencyStatus::UnavailableOther;
    std::lock_guard lock(m_state->mutex);
    return m_state->status;
}

Analytics::DependencyTask Analytics::CheckAndFixDependenciesAsync() {
    auto state = std::make_shared<DependencyTask::State>();
    // Taken now, so a later SetCheckResult does not change a check already started.
    const DependencyStatus result = s_checkResult;
    Worker().Post([state, result] {
        std::function<void(DependencyStatus)> continuation;
        {
            std::lock_guard lock(state->mutex);
            state->completed = true;
            state->status = result;
            continuation = std::move(state->continuation);
        }
        // Called with the mutex released, as the continuation may ask the same task for its
        // Result, which locks it.
        if (continuation) continuation(result);
    });
    return DependencyTask(state);
}

void Analytics::SetCheckResult(DependencyStatus status) { s_checkResult = status; }

void Analytics::SetAnalyticsCollectionEnabled(bool enabled) { s_collectionEnabled = enabled; }

bool Analytics::IsCollectionEnabled() { return s_collectionEnabled; }

void Analytics::LogEvent(const std::string& name) { Log({{"name", name}}); }

void Analytics::LogEvent(const std::string& name, const std::string& parameterName,
                         const std::string& parameterValue) {
    Log({{"name", name}, {"param", parameterName}, {"value", parameterValue}});
}

bool Analytics::IsWorkerThread() { return Worker().IsCurrent(); }

void Analytics::WaitIdle() { Worker().WaitIdle(); }

void Analytics::Shutdown() { Worker().Stop(); }

void Analytics::Reset() {
    s_collectionEnabled = true;
    s_checkResult = DependencyStatus::Available;
}

}  // namespace fc
