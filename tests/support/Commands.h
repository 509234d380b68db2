// Running the game and other programs from a test, and reading what they traced.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fc::test {

/// Runs `command` through the shell with its standard error dropped and returns its standard
/// output. `exitCode` gets the exit status, or -1 when the command did not exit by itself.
std::string RunCommand(const std::string& command, int* exitCode = nullptr);

/// Runs `command` through the shell with its standard output sent to `stdoutTo` and returns
/// its standard error. `exitCode` as for RunCommand.
std::string RunCommandStderr(const std::string& command, int* exitCode = nullptr,
                             const std::string& stdoutTo = "/dev/null");

/// The events of a finished run's --trace file, one JSON object a line.
std::vector<nlohmann::json> ReadTrace(const std::string& path);

}  // namespace fc::test
