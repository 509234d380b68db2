// Stepped tasks: C++20 coroutines run by the engine, one step per frame at most.
#pragma once

#include <functional>
#include <memory>

// The browser build's C++ library (libc++ 14) has coroutines only under their experimental name.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

namespace fc {

class Behaviour;

/// What a suspended task waits for; checked by the engine at the tasks point of each frame.
struct TaskWait {
    enum class Kind { NextFrame, Seconds, Until };
    Kind kind = Kind::NextFrame;
    double resumeAt = 0.0;             ///< game time, for Seconds
    std::function<bool()> condition;  ///< for Until (and awaited operations)
};

namespace detail {
struct WaitAwaiter {
    TaskWait wait;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

detail::WaitAwaiter Until(std::function<bool()> condition);

/// The coroutine type of a stepped task. A function returning Task may `co_await`
/// WaitForSeconds, NextFrame, Until, or a std::shared_ptr to anything with IsDone().
/// Start it with Behaviour::StartTask; its first step runs at once.
class Task {
public:
    struct promise_type {
        TaskWait wait;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        detail::WaitAwaiter await_transform(detail::WaitAwaiter w) { return w; }

        /// Waiting for an asynchronous operation (a scene load, a download).
        template <class Op>
            requires requires(Op& op) { op.IsDone(); }
        detail::WaitAwaiter await_transform(std::shared_ptr<Op> op) {
            return Until([op] { return op->IsDone(); });
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : m_handle(h) {}
    Task(Task&& o) noexcept : m_handle(o.m_handle) { o.m_handle = {}; }
    Task& operator=(Task&& o) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    /// Gives up ownership of the coroutine frame (the engine takes it).
    Handle Release() {
        Handle h = m_handle;
        m_handle = {};
        return h;
    }

private:
    Handle m_handle;
};

/// Resumes once `seconds` of game time have passed (never while the time scale is 0).
detail::WaitAwaiter WaitForSeconds(float seconds);
/// Resumes at the tasks point of the next frame.
detail::WaitAwaiter NextFrame();
/// Resumes at the first tasks point where `condition` is true (checked once a frame;
/// declared above, before Task). Until(f) with f already true still waits for the next frame.

/// A handle to a running task; Stop() ends it. Safe to keep after the task has ended.
class TaskHandle {
public:
    TaskHandle() = default;
    /// True while the task has not finished and has not been stopped.
    bool IsRunning() const;
    void Stop();

private:
    friend class Engine;
    struct State;
    explicit TaskHandle(std::weak_ptr<State> s) : m_state(std::move(s)) {}
    std::weak_ptr<State> m_state;
};

}  // namespace fc
