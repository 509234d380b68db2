// A fresh application data folder for one test, with the process's store reopened in it.
#pragma once

#include <filesystem>
#include <string>

#include <stdlib.h>

#include "app/EncryptPlayerPrefs.h"
#include "platform/storage/Files.h"

class TempDataDir final {
public:
    TempDataDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "frostclimb-app-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
        fc::SetDataDir(m_path);
        EncryptPlayerPrefs::ResetStore();
    }
    ~TempDataDir() {
        EncryptPlayerPrefs::ResetStore();
        fc::SetDataDir("");
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
