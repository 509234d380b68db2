// The generator runs in every build, Debug ones included: its pixel and sample loops are
// optimised even there so that a build does not wait on it.
#if defined(__GNUC__) && !defined(__clang__)
#endif
#include "tools/assetgen/Assets.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "tools/assetgen/Art.h"

namespace assetgen {

std::vector<std::string> MakePictures(const std::string& dir, const std::string& filter) {
    std::vector<Picture> all;
    for (auto group : {WorldPictures, CharacterPictures, UiPictures})
        for (Picture& p : group())
            if (filter.empty() || p.name.find(filter) != std::string::npos)
                all.push_back(std::move(p));

    // Every picture depends only on its own code and seeds, so making them in parallel gives
    // the same files as making them one after the other.
    std::vector<std::string> errors;
    std::mutex errorsLock;
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < all.size(); i = next++) {
            const Image img = all[i].make();
            const std::string path = dir + "/" + all[i].name + ".png";
            if (img.Empty() || !SavePng(img, path)) {
                std::lock_guard<std::mutex> lock(errorsLock);
                errors.push_back("could not make " + path);
            }
        }
    };
    const unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n; ++t) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();
    return errors;
}

}  // namespace assetgen
