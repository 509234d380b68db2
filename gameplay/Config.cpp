#include "gameplay/Config.h"

#include <filesystem>

#include "BuildSettings.h"

namespace {
// The bundled demo content server: documents shipped in content/server, reached as file:// URLs
// so the more-games list and the banner work with no network.
std::string DefaultServerAddress() {
    if (*BuildSettings::SERVER_ADDRESS) return BuildSettings::SERVER_ADDRESS;
    std::string path = std::filesystem::path(BuildSettings::CONTENT_DIR) / "server";
    return "file://" + path + "/";
}
}  // namespace

const std::string Config::SHARE_URL = BuildSettings::SHARE_URL;
std::string Config::SERVER_ADDRESS = DefaultServerAddress();
const std::string Config::LEADERBOARD_STRING = BuildSettings::LEADERBOARD_STRING;

std::string Config::OURGAME_ADDRESS() { return SERVER_ADDRESS + "ourgames.json"; }
std::string Config::GAME_BANNER_ADDRESS() { return SERVER_ADDRESS + "GameBanner.json"; }
