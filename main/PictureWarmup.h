// Decoding the game's pictures ahead of their first draw, off the frame loop.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fc {
class PictureJob;
class Texture;
}  // namespace fc

namespace frostclimb {

/// A window decodes a picture the first time it draws it; the play scene's first frame would
/// decode some thirty at once (about 70 ms), and even one large picture decoded in a frame
/// makes that frame late. This decodes them beforehand on the picture worker (PictureJobs),
/// while the start and logo scenes show; the frame loop only reads the files, hands the
/// decoded pixels to their textures and, given an `upload`, passes those to the display,
/// within a small budget a drawn frame. Pictures only: what the game plays never depends on
/// it. Frame-loop thread only.
class PictureWarmup final {
public:
    /// Gives a texture whose pixels are in memory to the display ahead of its first draw.
    using Upload = std::function<void(const std::shared_ptr<fc::Texture>&)>;

    /// Every picture file (.png, .jpg) of `folder`, in name order; none when it cannot be read.
    static std::vector<std::string> PicturesIn(const std::string& folder);

    explicit PictureWarmup(std::vector<std::string> paths, Upload upload = {});

    /// Loads the next textures and queues their decoding, takes the decoded pixels, then
    /// uploads, each until `budget` has gone (at least one of each when any is due). True
    /// while some picture is still on its way.
    bool Step(std::chrono::microseconds budget);
    bool Done() const;

private:
    struct Decoding {
        std::shared_ptr<fc::Texture> texture;
        std::shared_ptr<fc::PictureJob> job;
    };

    std::vector<std::string> m_paths;
    Upload m_upload;
    size_t m_next = 0;  // paths loaded so far
    std::deque<Decoding> m_decoding;
    std::deque<std::shared_ptr<fc::Texture>> m_toUpload;
};

}  // namespace frostclimb
