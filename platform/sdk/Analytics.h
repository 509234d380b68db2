// The analytics SDK stand-in: dependency check, collection switch, event log.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace fc {

/// Events go to `<data dir>/analytics.jsonl`, one JSON object a line ({"name", and "param" and
/// "value" when the event has a parameter}), and are traced as `analytics` (name, param,
/// value). The SDK has a worker thread of its own, started on first use.
class Analytics final {
public:
    static constexpr const char* FILE_NAME = "analytics.jsonl";

    /// What the dependency check finds.
    enum class DependencyStatus {
        Available,
        UnavailableDisabled,
        UnavailableInvalid,
        UnavailableMissing,
        UnavailablePermission,
        UnavailableUpdateRequired,
        UnavailableUpdating,
        UnavailableOther,
    };

    /// A running dependency check.
    class DependencyTask final {
    public:
        /// Runs `continuation` with the result on the SDK's worker thread once the check has
        /// finished (at once there if it already has). It must touch nothing of the frame loop:
        /// only its own status and the collection switch. Call at most once; a second call
        /// replaces a continuation that has not run yet.
        void ContinueWith(std::function<void(DependencyStatus)> continuation);
        bool IsCompleted() const;
        /// The result; `UnavailableOther` until completed.
        DependencyStatus Result() const;

        /// Internal: the shared state of the check.
        struct State;
        explicit DependencyTask(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    private:
        std::shared_ptr<State> m_state;
    };

    /// Checks (and would repair) the SDK's dependencies on the worker thread; returns at once.
    /// The result is `Available` unless `SetCheckResult` chose another.
    static DependencyTask CheckAndFixDependenciesAsync();
    /// What later checks report (tests of the unavailable path).
    static void SetCheckResult(DependencyStatus status);

    /// The collection switch; on by default. Events logged while it is off are dropped (they
    /// are still traced, with "collected": false). Thread-safe.
    static void SetAnalyticsCollectionEnabled(bool enabled);
    static bool IsCollectionEnabled();

    /// Logs an event without a parameter. From the frame loop.
    static void LogEvent(const std::string& name);
    /// Logs an event with one text parameter. From the frame loop.
    static void LogEvent(const std::string& name, const std::string& parameterName,
                         const std::string& parameterValue);

    /// True on the SDK's worker thread.
    static bool IsWorkerThread();
    /// Blocks until the worker has run everything posted to it (tests, shutdown).
    static void WaitIdle();
    /// Runs what is queued on the worker, then joins it (application end, tests).
    static void Shutdown();
    /// Back to the defaults: collection on, checks report `Available`.
    static void Reset();
};

}  // namespace fc
