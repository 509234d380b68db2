// Decoding downloaded pictures away from the frame loop.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/render/Picture.h"

namespace fc {

/// One picture being decoded (and perhaps written to the image cache) on the picture worker.
/// Shared between the worker and the caller; the results may be read from any thread once
/// IsDone() is true, and never change afterwards. Anything with IsDone() can be awaited by a
/// stepped task (`co_await job`).
class PictureJob final {
public:
    PictureJob(const PictureJob&) = delete;
    PictureJob& operator=(const PictureJob&) = delete;

    bool IsDone() const { return m_done.load(std::memory_order_acquire); }
    /// Blocks until the worker has done the job.
    void Wait() const { m_done.wait(false, std::memory_order_acquire); }
    /// The decoded picture; nullopt while running and for bytes that are no acceptable picture
    /// (see Picture::Decode).
    const std::optional<fc::Picture>& Picture() const;
    /// The cache file asked for, "" when none.
    const std::string& CachePath() const { return m_cachePath; }
    /// True once the picture was written as a PNG to CachePath(). A bad picture or a failed
    /// write leaves no file under that name (an older one stays as it was).
    bool Written() const { return IsDone() && m_written; }

private:
    friend class PictureJobs;
    explicit PictureJob(std::string cachePath) : m_cachePath(std::move(cachePath)) {}
    void Run(const std::string& bytes);
    /// Encodes and writes m_picture when a cache file is asked for; then done.
    void Finish();

    const std::string m_cachePath;
    std::optional<fc::Picture> m_picture;
    bool m_written = false;
    std::atomic<bool> m_done{false};
};

/// The picture worker: one thread, started on the first job, that decodes jobs in the order
/// they came. Thread-safe.
class PictureJobs final {
public:
    /// Queues `bytes` for decoding; with a `cachePath`, the picture is then re-encoded as PNG and
    /// written there atomically (a cut-off write never leaves a file under that name; the folder
    /// must exist). The write never goes through a link: a link under that name, or a folder that
    /// is one, is refused. Never null, returns at once.
    static std::shared_ptr<PictureJob> Decode(std::string bytes, std::string cachePath = {});
    /// Queues a picture already decoded to be encoded as PNG and written to `cachePath` as
    /// Decode writes (the job's Picture() is `picture`). Never null, returns at once.
    static std::shared_ptr<PictureJob> Save(fc::Picture picture, std::string cachePath);
    /// Blocks until every job queued so far is done, then stops the thread (a later Decode
    /// starts it again). Called at exit so that cache writes under way are completed.
    static void Finish();
    /// Decodes on the calling thread instead, done when Decode returns: for headless runs,
    /// which have no frame to keep smooth and must repeat frame for frame.
    static void SetInline(bool inlineJobs);
    /// Whether jobs run on the calling thread (SetInline).
    static bool Inline();
};

}  // namespace fc
