// The records of the content server's two documents: the more-games list and the game banner.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/Json.h"

namespace JsonData {

/// One game of the more-games list. "imagePath" is a full address (empty: no picture).
struct OurgameJson {
    std::string name;
    std::string imagePath;
    std::string description;
    std::string rewardCoin;
    std::string landingPageURL;
    std::string iosBundleID;
    std::string aosBundleID;
};

/// The more-games document. Entries are shared with the list's buttons, never copied.
struct OurgameJsonArray {
    std::vector<std::shared_ptr<const OurgameJson>> games;
};

/// One banner. "imagePath" is relative to the server's base address (empty: no picture).
struct GameBannerJson {
    std::string name;
    bool isActive = false;
    std::string imagePath;
    std::string landingPageURL;
    std::string iosBundleID;
    std::string aosBundleID;
};

/// The game-banner document; "isActive" switches every banner off.
struct GameBannerJsonArray {
    std::vector<GameBannerJson> games;
    bool isActive = false;
};

inline void FromJson(const nlohmann::json& j, OurgameJson& r) {
    fc::JsonField(j, "name", r.name);
    fc::JsonField(j, "imagePath", r.imagePath);
    fc::JsonField(j, "description", r.description);
    fc::JsonField(j, "rewardCoin", r.rewardCoin);
    fc::JsonField(j, "landingPageURL", r.landingPageURL);
    fc::JsonField(j, "iosBundleID", r.iosBundleID);
    fc::JsonField(j, "aosBundleID", r.aosBundleID);
}

inline void FromJson(const nlohmann::json& j, GameBannerJson& r) {
    fc::JsonField(j, "name", r.name);
    fc::JsonField(j, "isActive", r.isActive);
    fc::JsonField(j, "imagePath", r.imagePath);
    fc::JsonField(j, "landingPageURL", r.landingPageURL);
    fc::JsonField(j, "iosBundleID", r.iosBundleID);
    fc::JsonField(j, "aosBundleID", r.aosBundleID);
}

inline void FromJson(const nlohmann::json& j, GameBannerJsonArray& r) {
    fc::JsonField(j, "games", r.games);
    fc::JsonField(j, "isActive", r.isActive);
}

/// The more-games document as it is read, before its entries are shared.
struct OurgameDocument {
    std::vector<OurgameJson> games;
};

inline void FromJson(const nlohmann::json& j, OurgameDocument& r) {
    fc::JsonField(j, "games", r.games);
}

/// The more-games document from a body text; a broken document, or one of the wrong shape,
/// gives nullopt.
inline std::optional<OurgameJsonArray> ReadOurgames(std::string_view text) {
    std::optional<OurgameDocument> read = fc::ReadJson<OurgameDocument>(text);
    if (!read) return std::nullopt;
    OurgameJsonArray out;
    for (OurgameJson& g : read->games)
        out.games.push_back(std::make_shared<const OurgameJson>(std::move(g)));
    return out;
}

/// The game-banner document from a body text; nullopt as above.
inline std::optional<GameBannerJsonArray> ReadGameBanners(std::string_view text) {
    return fc::ReadJson<GameBannerJsonArray>(text);
}

}  // namespace JsonData
