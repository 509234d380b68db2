// The game-banner document (GameBanner.json) as the banner popup reads it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "gameplay/Config.h"
#include "screens/JsonData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<JsonData::GameBannerJsonArray> document = JsonData::ReadGameBanners(text);
    if (!document) return 0;
    for (const JsonData::GameBannerJson& banner : document->games) {
        // Relative to the server, as the popup joins it.
        fuzz::CheckCacheName(banner.imagePath);
        fuzz::CheckCacheName(Config::SERVER_ADDRESS + banner.imagePath);
        fuzz::CheckLandingPage(banner.landingPageURL);
    }
    return 0;
}
