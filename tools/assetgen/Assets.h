// The three groups of files the generator writes, each into its own folder under the output.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

/// Writes every picture as `<dir>/<name>.png`. Only names containing `filter` when it is not
/// empty. Returns the failures, one line each (empty when all went well).
std::vector<std::string> MakePictures(const std::string& dir, const std::string& filter);
/// Writes the sound effects as `<dir>/<Sound name>.wav`.
std::vector<std::string> MakeSounds(const std::string& dir, const std::string& filter);
/// Writes the music tracks as `<dir>/<BGM name>.wav`.
std::vector<std::string> MakeMusic(const std::string& dir, const std::string& filter);
/// Writes the demo content server: `<dir>/ourgames.json`, `<dir>/GameBanner.json` and their
/// pictures under ourgames/ and banner/; `baseUrl` (ending in "/") is where `dir` is served.
std::vector<std::string> MakeServer(const std::string& dir, const std::string& baseUrl);

}  // namespace assetgen
