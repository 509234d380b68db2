/*
 * Runs shell commands through a pipe and collects one output stream, leaving the redirections in
 * the command text to choose which; also parses trace files line by line.
 */
#include "tests/support/Commands.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

namespace fc::test {

namespace {

std::string Run(const std::string& command, int* exitCode) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        if (exitCode) *exitCode = -1;
        return out;
    }
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = ::pclose(p);
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

}  // namespace

std::string RunCommand(const std::string& command, int* exitCode) {
    return Run(command + " 2>/dev/null", exitCode);
}

std::string RunCommandStderr(const std::string& command, int* exitCode,
                             const std::string& stdoutTo) {
    // The order matters: 2>&1 first points standard error at the pipe, then standard output goes
    // to the file. Swapped, both would land in the file and the pipe would stay empty.
    return Run(command + " 2>&1 >" + stdoutTo, exitCode);
}

std::vector<nlohmann::json> ReadTrace(const std::string& path) {
    std::vector<nlohmann::json> events;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line));
    return events;
}

}  // namespace fc::test
