// The command line. Without a command it only chooses and tunes the platform (port
// backend, trace, simulated socket) of the interactive program; with one it names a
// chip action of the batch mode and its settings. Options may stand before or after
// the command and its words; "--" ends the options.
#pragma once
#include <string>
#include <vector>

#include "app/batch/request.h"
#include "platform/backend.h"

struct CommandLine {
  enum class Action { Run, Help, Version, Error, Batch };
  Action action = Action::Run;
  platform::BackendOptions options;
  BatchRequest batch;  // for Action::Batch
  std::string error;   // for Action::Error: what was wrong, without the program name
};

CommandLine parse_command_line(const std::vector<std::string>& args);  // args without argv[0]
std::string usage_text();
std::string version_text();

// Exit statuses of the entry point.
constexpr int kExitUsage = 2;    // bad command line
constexpr int kExitFailure = 1;  // interactive: backend or terminal could not start;
                                 // batch: the chip action failed
constexpr int kExitBoard = 3;    // batch: the board or the port cannot be used
