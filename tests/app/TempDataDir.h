// A fresh application data folder for one test, with the process's store reopened in it.
#pragma once

#include <string>

#include "app/EncryptPlayerPrefs.h"
#include "platform/storage/Files.h"
#include "tests/support/TempDir.h"

class TempDataDir final {
public:
    TempDataDir() {
        fc::SetDataDir(m_dir.Path());
        EncryptPlayerPrefs::ResetStore();
    }
    ~TempDataDir() {
        EncryptPlayerPrefs::ResetStore();
        fc::SetDataDir("");
    }
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    const std::string& Path() const { return m_dir.Path(); }

private:
    fc::test::TempDir m_dir{"app"};
};
