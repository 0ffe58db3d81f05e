// The command line: it only chooses and tunes the platform (port backend, trace,
// simulated socket); the program itself takes no arguments.
#pragma once
#include <string>
#include <vector>

#include "platform/backend.h"

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  platform::BackendOptions options;
  std::string error;  // for Action::Error: what was wrong, without the program name
};

CommandLine parse_command_line(const std::vector<std::string>& args);  // args without argv[0]
std::string usage_text();
std::string version_text();

// Exit statuses of the entry point.
constexpr int kExitUsage = 2;    // bad command line
constexpr int kExitFailure = 1;  // backend or terminal could not start
