// A redis-server of the test's own on a free port of 127.0.0.1, with its folder in /tmp.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "tests/support/TempDir.h"

namespace board::test {

class RedisProcess final {
public:
    /// Nullptr when redis-server is not installed or does not come up.
    static std::unique_ptr<RedisProcess> Start();
    ~RedisProcess();
    RedisProcess(const RedisProcess&) = delete;
    RedisProcess& operator=(const RedisProcess&) = delete;

    int Port() const { return m_port; }
    std::string Url() const { return "redis://127.0.0.1:" + std::to_string(m_port); }

private:
    RedisProcess() = default;
    fc::test::TempDir m_dir{"redis"};
    pid_t m_pid = -1;
    int m_port = 0;
};

/// A port of 127.0.0.1 that nothing listened on a moment ago.
int FreePort();

}  // namespace board::test
