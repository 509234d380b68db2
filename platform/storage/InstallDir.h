#pragma once

#include <string>

namespace fc {

/// The data folder of an installed game (holding assets/ and server/): the folder
/// BuildSettings::INSTALL_DATA_DIR from `exeDir`, when it holds assets/pictures. Empty otherwise.
std::string InstalledDataDir(const std::string& exeDir);

/// The same for the running executable, looked up once. Empty when the game runs from its build
/// folder, whose paths BuildSettings names.
std::string InstalledDataDir();

/// The generated pictures and sounds: the installation's assets/ when the game runs installed,
/// else the build's (BuildSettings::ASSET_BUILD_DIR).
std::string GeneratedAssetDir();

}  // namespace fc
