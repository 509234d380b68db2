#include "main/PictureWarmup.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/render/Picture.h"
#include "platform/render/PictureJobs.h"
#include "platform/render/Texture.h"
#include "platform/storage/Files.h"

namespace frostclimb {

std::vector<std::string> PictureWarmup::PicturesIn(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file(error) && (ext == ".png" || ext == ".jpg"))
            paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

PictureWarmup::PictureWarmup(std::vector<std::string> paths, Upload upload)
    : m_paths(std::move(paths)), m_upload(std::move(upload)) {}

bool PictureWarmup::Done() const {
    return m_next >= m_paths.size() && m_decoding.empty() && m_toUpload.empty();
}

bool PictureWarmup::Step(std::chrono::microseconds budget) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto spent = [&] { return Clock::now() - start >= budget; };

    while (m_next < m_paths.size()) {
        // The same cached texture the scenes' builders get later for this path.
        std::shared_ptr<fc::Texture> texture = fc::Texture::Load(m_paths[m_next++]);
        // One a display holds already, or with its pixels in memory, needs no decoding.
        if (texture && texture->Slot().owner == 0 && !texture->PixelsInMemory() &&
            !texture->Path().empty())
            if (std::optional<std::string> bytes = fc::ReadFile(texture->Path()))
                m_decoding.push_back(
                    {std::move(texture), fc::PictureJobs::Decode(std::move(*bytes))});
        if (spent()) break;
    }

    // In the order they were queued: the worker decodes them in that order.
    while (!m_decoding.empty() && m_decoding.front().job->IsDone()) {
        Decoding d = std::move(m_decoding.front());
        m_decoding.pop_front();
        // A picture drawn meanwhile was decoded by the display itself; a broken one is left to
        // the first draw, which reports it.
        const std::optional<fc::Picture>& picture = d.job->Picture();
        if (picture && d.texture->Slot().owner == 0 && d.texture->AdoptPixels(*picture) && m_upload)
            m_toUpload.push_back(std::move(d.texture));
        if (spent()) break;
    }

    while (!m_toUpload.empty()) {
        const std::shared_ptr<fc::Texture> texture = std::move(m_toUpload.front());
        m_toUpload.pop_front();
        m_upload(texture);
        if (spent()) break;
    }
    return !Done();
}

}  // namespace frostclimb
