// Where the build put the pictures and sounds that tools/assetgen makes.
#pragma once

#include <string>

#include "platform/storage/InstallDir.h"

/// `relative` under the generated assets, e.g. "music/MAIN.wav": those of the installation
/// when the game runs installed, else those of the build.
inline std::string AssetPath(const std::string& relative) {
    return fc::GeneratedAssetDir() + "/" + relative;
}

/// The generated picture `name` (without folder or extension).
inline std::string PicturePath(const std::string& name) { return AssetPath("pictures/" + name + ".png"); }
