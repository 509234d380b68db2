/*
 * Finds game data relative to the executable, accepting a folder only if its pictures exist; an
 * empty result selects the build's assets.
 */
#include "platform/storage/InstallDir.h"

#include <filesystem>
#include <system_error>

#include "BuildSettings.h"

namespace fc {

namespace fs = std::filesystem;

std::string InstalledDataDir(const std::string& exeDir) {
    if (exeDir.empty()) return {};
    const fs::path dir = (fs::path(exeDir) / BuildSettings::INSTALL_DATA_DIR).lexically_normal();
    std::error_code ec;
    // With ec, a failed lookup counts as not installed instead of throwing.
    if (!fs::is_directory(dir / "assets" / "pictures", ec)) return {};
    // Normalizing keeps a final separator: "/a/bin" with "../share/" gives "/a/share/", trimmed to
    // "/a/share" so callers can append "/assets".
    std::string text = dir.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string InstalledDataDir() {
    static const std::string dir = [] {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : InstalledDataDir(exe.parent_path().string());
    }();
    return dir;
}

std::string GeneratedAssetDir() {
    const std::string installed = InstalledDataDir();
    return installed.empty() ? std::string(BuildSettings::ASSET_BUILD_DIR) : installed + "/assets";
}

}  // namespace fc
