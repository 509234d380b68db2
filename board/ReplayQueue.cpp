/*
 * Hands replays to the pool and remembers each by key, so that a repeated call shares the first
 * one's future until the entry expires.
 */
#include "board/ReplayQueue.h"

#include <vector>

namespace board {

LocalReplayQueue::LocalReplayQueue(int workers, size_t queueCap, int keepSeconds)
    : m_keep(keepSeconds), m_pool(workers, queueCap) {}

std::optional<std::shared_future<ReplayResult>> LocalReplayQueue::Run(const std::string& key,
                                                                      const ReplayJob& job) {
    std::lock_guard lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    // A running replay has no end time and is never dropped; with 300 seconds kept, one that ended
    // at second 100 goes at the first call after second 400.
    std::erase_if(m_entries,
                  [&](const auto& e) { return e.second.ended && *e.second.ended + m_keep < now; });
    if (auto found = m_entries.find(key); found != m_entries.end()) return found->second.result;
    ReplaySettings settings;
    settings.game = job.game;
    settings.seed = job.seed;
    settings.maxFrames = job.maxFrames;
    settings.cpuSeconds = job.cpuSeconds;
    settings.timeoutSeconds = job.timeoutSeconds;
    // The job holds its own copy of the record: a request that gave up leaves nothing dangling.
    auto submitted = m_pool.Submit([this, key, record = job.record, settings] {
        ReplayResult result = Replay(record, settings);
        // Run holds this mutex until the entry is stored, so even a replay that ends at once finds
        // its entry to mark.
        std::lock_guard ended(m_mutex);
        if (auto e = m_entries.find(key); e != m_entries.end())
            e->second.ended = std::chrono::steady_clock::now();
        return result;
    });
    // A refused job leaves no entry, so a retry under its key submits again.
    if (!submitted) return std::nullopt;
    std::shared_future<ReplayResult> result = submitted->share();
    m_entries[key] = Entry{result, std::nullopt};
    return result;
}

}  // namespace board
