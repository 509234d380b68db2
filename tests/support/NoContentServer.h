// Points the game at an empty content folder for the length of a test.
#pragma once

#include <string>

#include "gameplay/Config.h"
#include "tests/support/TempDir.h"

namespace fc::test {

/// The banner and the more-games list find no documents there: with the HTTP client polled
/// each frame, as the host does, their requests fail at once and show nothing, so a play is the
/// play field alone, whatever content server the build bundles.
class NoContentServer final {
public:
    NoContentServer() : m_saved(Config::SERVER_ADDRESS) {
        Config::SERVER_ADDRESS = "file://" + m_dir.Path() + "/";
    }
    ~NoContentServer() { Config::SERVER_ADDRESS = m_saved; }
    NoContentServer(const NoContentServer&) = delete;
    NoContentServer& operator=(const NoContentServer&) = delete;

private:
    TempDir m_dir{"content"};
    std::string m_saved;
};

}  // namespace fc::test
