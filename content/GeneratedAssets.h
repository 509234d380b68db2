// Where the build put the pictures and sounds that tools/assetgen makes.
#pragma once

#include <string>

#include "BuildSettings.h"
#include "platform/storage/InstallDir.h"

/// `relative` under the generated assets, e.g. "music/MAIN.wav": those of the installation
/// when the game runs installed, else those of the build.
inline std::string AssetPath(const std::string& relative) {
    const std::string installed = fc::InstalledDataDir();
    return (installed.empty() ? std::string(BuildSettings::ASSET_BUILD_DIR) : installed + "/assets") + "/" +
           relative;
}

/// The generated picture `name` (without folder or extension).
inline std::string PicturePath(const std::string& name) { return AssetPath("pictures/" + name + ".png"); }
