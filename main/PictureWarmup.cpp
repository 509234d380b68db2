#include "main/PictureWarmup.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/render/Texture.h"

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

bool PictureWarmup::Step(std::chrono::microseconds budget) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    while (!Done()) {
        // The same cached texture the scenes' builders get later for this path.
        const std::shared_ptr<fc::Texture> texture = fc::Texture::Load(m_paths[m_next++]);
        // One a display holds already needs no pixels any more.
        if (!texture || texture->Slot().owner != 0 || texture->PixelsInMemory()) continue;
        texture->Pixels();
        if (Clock::now() - start >= budget) break;
    }
    return !Done();
}

}  // namespace frostclimb
