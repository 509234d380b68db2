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

// A text that nothing reads ("rewardCoin", "iosBundleID", a banner's "name"): kept when it is
// one, and of no consequence when it is anything else.
inline void UnusedText(const nlohmann::json& j, const char* name, std::string& field) {
    const auto member = j.find(name);
    if (member != j.end() && member->is_string()) field = member->get_ref<const std::string&>();
}

// The entries of "games", each read on its own: one that cannot be read (not an object, a field
// the game uses of the wrong type) is left out and the others stay. Anything but an array holds
// no entries.
template <class T>
std::vector<T> ReadEach(const nlohmann::json& j, const char* name) {
    std::vector<T> out;
    const auto member = j.find(name);
    if (member == j.end() || !member->is_array()) return out;
    for (const nlohmann::json& element : *member) {
        T item{};
        try {
            fc::JsonValue(element, item);
        } catch (const fc::JsonReadError&) {
            continue;
        } catch (const nlohmann::json::exception&) {
            continue;
        }
        out.push_back(std::move(item));
    }
    return out;
}

inline void FromJson(const nlohmann::json& j, OurgameJson& r) {
    fc::JsonField(j, "name", r.name);
    fc::JsonField(j, "imagePath", r.imagePath);
    fc::JsonField(j, "description", r.description);
    UnusedText(j, "rewardCoin", r.rewardCoin);
    fc::JsonField(j, "landingPageURL", r.landingPageURL);
    UnusedText(j, "iosBundleID", r.iosBundleID);
    fc::JsonField(j, "aosBundleID", r.aosBundleID);
}

inline void FromJson(const nlohmann::json& j, GameBannerJson& r) {
    UnusedText(j, "name", r.name);
    fc::JsonField(j, "isActive", r.isActive);
    fc::JsonField(j, "imagePath", r.imagePath);
    fc::JsonField(j, "landingPageURL", r.landingPageURL);
    UnusedText(j, "iosBundleID", r.iosBundleID);
    fc::JsonField(j, "aosBundleID", r.aosBundleID);
}

inline void FromJson(const nlohmann::json& j, GameBannerJsonArray& r) {
    r.games = ReadEach<GameBannerJson>(j, "games");
    fc::JsonField(j, "isActive", r.isActive);
}

/// The more-games document as it is read, before its entries are shared.
struct OurgameDocument {
    std::vector<OurgameJson> games;
};

inline void FromJson(const nlohmann::json& j, OurgameDocument& r) {
    r.games = ReadEach<OurgameJson>(j, "games");
}

/// The more-games document from a body text; a broken document, or one that is no object,
/// gives nullopt. Entries that cannot be read are left out (ReadEach).
inline std::optional<OurgameJsonArray> ReadOurgames(std::string_view text) {
    std::optional<OurgameDocument> read = fc::ReadJson<OurgameDocument>(text);
    if (!read) return std::nullopt;
    OurgameJsonArray out;
    for (OurgameJson& g : read->games)
        out.games.push_back(std::make_shared<const OurgameJson>(std::move(g)));
    return out;
}

/// The game-banner document from a body text; nullopt as above, and for an "isActive" that is
/// no boolean (the switch cannot be read: the document counts as switched off).
inline std::optional<GameBannerJsonArray> ReadGameBanners(std::string_view text) {
    return fc::ReadJson<GameBannerJsonArray>(text);
}

}  // namespace JsonData
