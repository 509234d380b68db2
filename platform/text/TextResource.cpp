/*
 * Finds shipped text files under one process-wide content root and returns their contents.
 * LoadTextResource refuses unsuitable paths first, then asks ContentRoot for the folder and tries
 * each extension until a read succeeds. The root is shared state behind a mutex and is looked up
 * again on each load, so a new root applies from the next call.
 */
#include "platform/text/TextResource.h"

#include <filesystem>
#include <mutex>

#include "BuildSettings.h"
#include "platform/storage/Files.h"
#include "platform/storage/InstallDir.h"

namespace fc {

namespace {

namespace fs = std::filesystem;

// Tried in this order for a path given without extension.
constexpr const char* EXTENSIONS[] = {".json", ".txt"};

std::mutex s_rootMutex;
std::string s_root;

bool StaysInside(const fs::path& relative) {
    if (relative.empty() || relative.is_absolute()) {
        return false;
    }
    // Judged by the path's parts alone, without touching the disk, so "a/../b" is refused too.
    for (const auto& part : relative) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

}  // namespace

void SetContentRoot(const std::string& root) {
    std::lock_guard lock(s_rootMutex);
    s_root = root;
}

std::string ContentRoot() {
    std::lock_guard lock(s_rootMutex);
    if (!s_root.empty()) return s_root;
    // An installation keeps the shipped texts beside the generated assets.
    const std::string installed = InstalledDataDir();
    return installed.empty() ? std::string(BuildSettings::CONTENT_DIR) : installed;
}

std::optional<std::string> LoadTextResource(const std::string& path) {
    const fs::path relative(path);
    if (!StaysInside(relative)) {
        return std::nullopt;
    }
    const fs::path base = fs::path(ContentRoot()) / "assets" / relative;
    for (const char* extension : EXTENSIONS) {
        fs::path file = base;
        // Appending keeps a dot in the name: "a.b" becomes "a.b.json".
        file += extension;
        if (auto text = ReadFile(file.string())) {
            return text;
        }
    }
    return std::nullopt;
}

}  // namespace fc
