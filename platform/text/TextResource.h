#pragma once

#include <optional>
#include <string>

namespace fc {

/// Sets the folder that holds the game's shipped content (its "assets" folder is searched by
/// `LoadTextResource`). Empty returns to the default: the installed data folder when the game
/// runs installed, else BuildSettings::CONTENT_DIR.
void SetContentRoot(const std::string& root);

/// The content root in use.
std::string ContentRoot();

/// The text of the shipped resource `path`, given without extension and relative to the assets
/// folder: "JsonData/LanguageText" reads `<content root>/assets/JsonData/LanguageText.json`
/// (or `.txt`). Nullopt when there is no such resource, or `path` is absolute or climbs out of
/// the assets folder with "..".
std::optional<std::string> LoadTextResource(const std::string& path);

}  // namespace fc
