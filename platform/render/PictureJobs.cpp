#include "platform/render/PictureJobs.h"

#include <atomic>

#include <SDL.h>

#include "platform/host/WorkerThread.h"
#include "platform/storage/Files.h"

namespace fc {

namespace {

WorkerThread& Worker() {
    // Its destructor at process exit drains what is queued, as Finish does.
    static WorkerThread s_worker("picture");
    return s_worker;
}

}  // namespace

const std::optional<Picture>& PictureJob::Picture() const {
    static const std::optional<fc::Picture> s_none;
    return IsDone() ? m_picture : s_none;
}

void PictureJob::Run(const std::string& bytes) {
    m_picture = fc::Picture::Decode(bytes);
    if (m_picture && !m_cachePath.empty()) {
        const std::optional<std::string> png = m_picture->EncodePng();
        m_written = png && WriteFileAtomic(m_cachePath, *png);
    }
    // SDL frees a thread's error text only on threads it made itself; this one is not.
    SDL_TLSCleanup();
    m_done.store(true, std::memory_order_release);
}

namespace {
std::atomic<bool> s_inline{false};
}  // namespace

std::shared_ptr<PictureJob> PictureJobs::Decode(std::string bytes, std::string cachePath) {
    std::shared_ptr<PictureJob> job(new PictureJob(std::move(cachePath)));
    if (s_inline.load())
        job->Run(bytes);
    else
        Worker().Post([job, bytes = std::move(bytes)] { job->Run(bytes); });
    return job;
}

void PictureJobs::SetInline(bool inlineJobs) { s_inline.store(inlineJobs); }

void PictureJobs::Finish() { Worker().Stop(); }

}  // namespace fc
