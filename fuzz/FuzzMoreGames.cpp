// The more-games document (ourgames.json) as the list reads it from the content server.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "screens/JsonData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<JsonData::OurgameJsonArray> document = JsonData::ReadOurgames(text);
    if (!document) return 0;
    for (const auto& game : document->games) {
        FUZZ_CHECK(game != nullptr);
        fuzz::CheckCacheName(game->imagePath);
        fuzz::CheckLandingPage(game->landingPageURL);
    }
    return 0;
}
