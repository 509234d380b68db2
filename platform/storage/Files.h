#pragma once

#include <optional>
#include <string>

namespace fc {

/// Sets the application data folder (from `--data-dir`). Call before anything reads it; an
/// empty text returns to the default.
void SetDataDir(const std::string& dir);

/// The application data folder, without a trailing separator: the folder given to `SetDataDir`,
/// else the per-user preference folder of the desktop (created on first use), else
/// "frostclimb-data" in the working folder when the desktop has none. On first use, data left in
/// the older `<pref folder>/frostclimb` is moved up into the preference folder when that has no
/// store yet; when the move cannot be done whole, nothing moves and the older folder is used.
std::string DataDir();

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

/// Creates `path` and any missing parents. True when the folder exists afterwards.
bool CreateDirectory(const std::string& path);

/// The whole file as bytes, or nullopt when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

/// Replaces `path` with `bytes` so that a crash leaves either the old or the new file: writes a
/// temporary file in the same folder, flushes it to disk, then renames it over `path`, keeping
/// its permissions. The folder must exist. False (and `path` unchanged) on any failure.
/// A symbolic link stays: the file it points to is replaced (in that file's folder). Anything
/// that is not a regular file (a FIFO, a device) is opened and written as it stands, never
/// replaced; a FIFO nobody reads fails at once; a folder fails.
bool WriteFileAtomic(const std::string& path, const std::string& bytes);

}  // namespace fc
