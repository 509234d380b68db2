// A scratch folder for targets that go through the game's own file reading, removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline const std::string& TempDir() {
    // Never destroyed: the exit handler that removes the folder runs after static destructors.
    static const std::string* s_dir = [] {
        const char* base = std::getenv("TMPDIR");
        auto* dir =
            new std::string(std::string(base && *base ? base : "/tmp") + "/frostclimb-fuzz-XXXXXX");
        if (!mkdtemp(dir->data())) std::abort();
        std::atexit([] { std::filesystem::remove_all(TempDir()); });
        return dir;
    }();
    return *s_dir;
}

}  // namespace fuzz
