// Decoding the game's pictures ahead of their first draw, a few a drawn frame.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace frostclimb {

/// A window decodes a picture the first time it draws it; the play scene's first frame would
/// decode some thirty at once (about 70 ms). This decodes them beforehand, while the start and
/// logo scenes show, within a small budget per drawn frame. Pictures only: what the game plays
/// never depends on it. Frame-loop thread only.
class PictureWarmup final {
public:
    /// Every picture file (.png, .jpg) of `folder`, in name order; none when it cannot be read.
    static std::vector<std::string> PicturesIn(const std::string& folder);

    explicit PictureWarmup(std::vector<std::string> paths) : m_paths(std::move(paths)) {}

    /// Decodes the next pictures not yet drawn or decoded, until `budget` has gone (at least one
    /// when any is left). True while some are left.
    bool Step(std::chrono::microseconds budget);
    bool Done() const { return m_next >= m_paths.size(); }

private:
    std::vector<std::string> m_paths;
    size_t m_next = 0;
};

}  // namespace frostclimb
