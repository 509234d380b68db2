#include "gameplay/Config.h"

#include <cctype>
#include <cstring>

#include "BuildSettings.h"
#include "platform/storage/InstallDir.h"

namespace {
// A file:// address for a folder; bytes that would end or break a URL path are encoded.
std::string FileUrl(const std::string& folder) {
    static const char* HEX = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char ch : folder) {
        if (std::isalnum(ch) || std::strchr("/-._~", ch)) {
            url += char(ch);
        } else {
            url += '%';
            url += HEX[ch >> 4];
            url += HEX[ch & 15];
        }
    }
    return url + "/";
}

// The bundled demo content server that the build (or the installation) writes, reached as
// file:// URLs so the more-games list and the banner work with no network.
std::string DefaultServerAddress() {
    if (*BuildSettings::SERVER_ADDRESS) return BuildSettings::SERVER_ADDRESS;
    const std::string installed = fc::InstalledDataDir();
    return FileUrl(installed.empty() ? std::string(BuildSettings::SERVER_BUILD_DIR) : installed + "/server");
}
}  // namespace

const std::string Config::SHARE_URL = BuildSettings::SHARE_URL;
std::string Config::SERVER_ADDRESS = DefaultServerAddress();
const std::string Config::LEADERBOARD_STRING = BuildSettings::LEADERBOARD_STRING;

std::string Config::OURGAME_ADDRESS() { return SERVER_ADDRESS + "ourgames.json"; }
std::string Config::GAME_BANNER_ADDRESS() { return SERVER_ADDRESS + "GameBanner.json"; }
