/*
 * Spawns a redis-server child for tests and keeps its pid and port in a RedisProcess, whose
 * destructor ends and reaps it. Start finds the binary, takes a port from FreePort, spawns the
 * server and polls it through RedisStore::Open until it answers. m_pid stays negative until then;
 * the retry loop, the clean-up and the destructor read it to tell whether there is a running
 * server to look after.
 */
#include "tests/board/RedisProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "board/RedisStore.h"

extern char** environ;

namespace board::test {

// Binding to port 0 lets the kernel pick a free port, and getsockname reads it back. The socket is
// closed before returning, so the port is not reserved for the caller. Returns 0 when a call
// fails.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

std::unique_ptr<RedisProcess> RedisProcess::Start() {
    const char* const candidates[] = {"/usr/bin/redis-server", "/usr/local/bin/redis-server"};
    std::string binary;
    for (const char* c : candidates)
        if (::access(c, X_OK) == 0) binary = c;
    if (binary.empty()) return nullptr;
    std::unique_ptr<RedisProcess> redis(new RedisProcess());
    // Each attempt takes a new port and polls up to 100 times with 50 ms pauses, so about five
    // seconds plus the time spent in Open.
    for (int attempt = 0; attempt < 3 && redis->m_pid < 0; ++attempt) {
        redis->m_port = FreePort();
        std::vector<std::string> args = {binary,       "--port",       std::to_string(redis->m_port),
                                         "--bind",     "127.0.0.1",    "--dir",
                                         redis->m_dir.Path(), "--save", "",
                                         "--appendonly", "no",         "--daemonize",
                                         "no",         "--loglevel",   "warning"};
        std::vector<char*> argv;
        // argv points into the strings of args, so args must stay unchanged until posix_spawn
        // returns.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return nullptr;
        // Up when it answers PING; gone when another program took the port first.
        for (int i = 0; i < 100; ++i) {
            std::string error;
            if (RedisStore::Open("127.0.0.1", redis->m_port, "", error)) {
                redis->m_pid = pid;
                break;
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // A result of 0 means the child still runs. One already reaped in the loop gives -1 here,
        // so its pid, which may be in use again, is not signalled.
        if (redis->m_pid < 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    return redis->m_pid < 0 ? nullptr : std::move(redis);
}

RedisProcess::~RedisProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

}  // namespace board::test
