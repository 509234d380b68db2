// Pictures of the content server kept as PNG files in folders of the data folder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/Picture.h"

namespace fc {
class HttpRequest;
class PictureJob;
}  // namespace fc

/// A picture is cached under the last "/" segment of its address, in "<data>/ourgames/" or
/// "<data>/gamebanner/", re-encoded as PNG whatever it was, and never refreshed: once a file
/// of that name exists it is used. A name that could leave the folder or is no plain file name
/// (empty, ".", "..", a backslash, a control character, over 255 bytes) is neither looked up
/// nor written: that picture is loaded from its address every time.
class ImageCache final {
public:
    static constexpr const char* OURGAMES_FOLDER = "/ourgames/";
    static constexpr const char* GAMEBANNER_FOLDER = "/gamebanner/";

    /// Where a picture is loaded from.
    struct Source {
        std::string address;   ///< the cache file's local address, or the remote one
        std::string filePath;  ///< the cache file; empty when the name cannot be cached
        bool fromCache = false;
    };

    /// The cache file name of `remote`, or nullopt when it must not be cached.
    static std::optional<std::string> FileName(const std::string& remote);
    /// Looks `remote` up in `folder` (OURGAMES_FOLDER or GAMEBANNER_FOLDER).
    static Source Find(const std::string& folder, const std::string& remote);
    /// The folders a download may read as file:// addresses: the content server's own folder
    /// when it is one, and the two cache folders of the data folder.
    static std::vector<std::string> FileRoots();
};

/// One picture load through the cache, awaitable by a stepped task (IsDone). The body is decoded
/// on the picture worker, never on the frame loop, and a picture that came from the server is
/// written to the cache there too. The picture is done FRAMES_TO_DECODE logic frames after its
/// body came, never sooner, waited for when the worker is slower: what the game does with it
/// (the banner shows) then falls in the same frame in a window as in a headless replay of the
/// play, which decodes at once.
class ImageLoad final {
public:
    static constexpr int64_t FRAMES_TO_DECODE = 6;

    static std::shared_ptr<ImageLoad> Start(const std::string& folder, const std::string& remote);

    /// Moves the load on; true once it has a picture or has failed.
    bool IsDone();
    /// The picture, once done; nullopt after a failed load or a body that is no picture.
    const std::optional<fc::Picture>& Picture() const { return m_picture; }
    const ImageCache::Source& Source() const { return m_source; }

private:
    ImageCache::Source m_source;
    std::shared_ptr<fc::HttpRequest> m_request;
    std::shared_ptr<fc::PictureJob> m_job;
    int64_t m_doneFrame = 0;  ///< the logic frame the picture is done in
    std::optional<fc::Picture> m_picture;
    bool m_done = false;
};
