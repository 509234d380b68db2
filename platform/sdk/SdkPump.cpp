/*
 * Holds results posted from any thread under one mutex and runs them, in posting order, on the
 * thread that calls Update.
 */
#include "platform/sdk/SdkPump.h"

#include <deque>
#include <mutex>

#include "platform/host/JavaBridge.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/Analytics.h"

namespace fc {
namespace {
std::mutex s_mutex;
std::deque<std::function<void()>> s_queue;
}  // namespace

void SdkPump::Update() {
    JavaBridge::WaitUiIdle();
    Ads::Update();
    std::deque<std::function<void()>> due;
    {
        std::lock_guard lock(s_mutex);
        // Taking the whole queue lets callbacks run unlocked: one that calls Post doesn't
        // deadlock, and its result waits for the next Update.
        due.swap(s_queue);
    }
    for (auto& result : due)
        if (result) result();
}

void SdkPump::Post(std::function<void()> result) {
    std::lock_guard lock(s_mutex);
    s_queue.push_back(std::move(result));
}

size_t SdkPump::Pending() {
    std::lock_guard lock(s_mutex);
    return s_queue.size();
}

void SdkPump::Shutdown() {
    JavaBridge::StopUiThread();
    Analytics::Shutdown();
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(s_mutex);
        // Results still queued here are destroyed without being called.
        dropped.swap(s_queue);
    }
    // Destroyed outside the lock: a dropped result may own something that posts on release.
}

}  // namespace fc
