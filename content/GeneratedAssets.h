// Where the build put the pictures and sounds that tools/assetgen makes.
#pragma once

#include <string>

#include "BuildSettings.h"

/// `relative` under the generated assets, e.g. "music/MAIN.wav".
inline std::string AssetPath(const std::string& relative) {
    return std::string(BuildSettings::ASSET_BUILD_DIR) + "/" + relative;
}

/// The generated picture `name` (without folder or extension).
inline std::string PicturePath(const std::string& name) { return AssetPath("pictures/" + name + ".png"); }
