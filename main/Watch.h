// --watch: a board entry's run, fetched and played as it went.
#pragma once

#include <optional>
#include <string>

#include "main/Options.h"

namespace frostclimb {

/// Fetches the proof at `options.watch` and turns the run into its replay: --input of the
/// proof, --offline, and a scratch data folder unless --data-dir was given, so that watching
/// never touches the player's saved data or best score. The folder goes when this does.
class WatchedRun final {
public:
    /// Nothing, its line on stderr, when the proof cannot be fetched or kept, or --input was
    /// given too.
    static std::optional<WatchedRun> Prepare(Options& options);
    ~WatchedRun();
    WatchedRun(WatchedRun&& other) noexcept : m_folder(std::move(other.m_folder)) {
        other.m_folder.clear();
    }
    WatchedRun(const WatchedRun&) = delete;
    WatchedRun& operator=(const WatchedRun&) = delete;
    WatchedRun& operator=(WatchedRun&&) = delete;

private:
    explicit WatchedRun(std::string folder) : m_folder(std::move(folder)) {}
    std::string m_folder;
};

}  // namespace frostclimb
