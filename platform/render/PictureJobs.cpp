#include "platform/render/PictureJobs.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/WorkerThread.h"

namespace fc {

namespace {

// Writes a cache file without ever going through a link: a temporary file made new in the
// same folder, then renamed over the name. A link under that name (one planted there, perhaps
// leading out of the cache) is refused and left as it is; so is a folder that is itself a link.
bool WriteCacheFile(const std::string& path, const std::string& bytes) {
    namespace fs = std::filesystem;
    static std::atomic<unsigned> s_counter{0};
    const fs::path target(path);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
    const std::string temp = (folder / (".tmp-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(s_counter.fetch_add(1))))
                                 .string();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // rename replaces the name itself, never what a link there would point to.
    if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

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
    Finish();
}

void PictureJob::Finish() {
    if (m_picture && !m_cachePath.empty()) {
        const std::optional<std::string> png = m_picture->EncodePng();
        m_written = png && WriteCacheFile(m_cachePath, *png);
    }
    // SDL frees a thread's error text only on threads it made itself; this one is not.
    SDL_TLSCleanup();
    m_done.store(true, std::memory_order_release);
    m_done.notify_all();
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

std::shared_ptr<PictureJob> PictureJobs::Save(fc::Picture picture, std::string cachePath) {
    std::shared_ptr<PictureJob> job(new PictureJob(std::move(cachePath)));
    job->m_picture = std::move(picture);
    if (s_inline.load())
        job->Finish();
    else
        Worker().Post([job] { job->Finish(); });
    return job;
}

void PictureJobs::SetInline(bool inlineJobs) { s_inline.store(inlineJobs); }

bool PictureJobs::Inline() { return s_inline.load(); }

void PictureJobs::Finish() { Worker().Stop(); }

}  // namespace fc
