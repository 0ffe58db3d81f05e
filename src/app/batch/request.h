// One command of the batch mode as the command line gives it: which command, its
// words, and the settings that the routines read or that change what the command does.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/image_file.h"
#include "platform/sim_fault.h"

enum class Command : uint8_t { Devices, Info, Check, Read, Write, Verify, Blank, Erase, Id, Protect, Unprotect };

struct CommandInfo {
  Command command;
  const char* name;
  const char* words;        // what follows the name in the usage ("DEVICE FILE")
  uint8_t least, most;      // how many words it takes
  const char* description;  // for --help
};
std::span<const CommandInfo> commands();
const CommandInfo* find_command(std::string_view name);
const CommandInfo& command_info(Command command);

// A fault the simulated board or its chip is given for one run (platform/sim_fault.h):
// --sim-fault=KIND[:ADDRESS[:ARG]].
using platform::FaultKind;
using platform::FaultKindInfo;
using platform::SimFault;
using platform::fault_kinds;
// "" and the fault, or the message for a bad one.
std::string parse_sim_fault(std::string_view text, SimFault& fault);

// The most reads --passes takes.
constexpr uint32_t kMostPasses = 100;

struct BatchRequest {
  Command command = Command::Devices;
  std::vector<std::string> words;  // after the command name: PATTERN, DEVICE, FILE

  uint16_t lpt = 1;  // --lpt=1|2
  std::optional<uint32_t> offset;
  std::optional<bool> fast_erase;
  std::optional<bool> pin7_high;
  std::optional<uint16_t> pic_config;
  FileFormat format = FileFormat::Auto;
  bool no_erase = false, no_verify = false, no_blank_check = false;
  bool force = false, yes = false, quiet = false, verbose = false;
  bool protect = false, unprotect = false;  // write: enable protection after, disable before
  uint32_t passes = 1;  // --passes: reads of the chip that read and verify compare
  bool json = false;    // --json: the result as one JSON object on standard output
  bool timing = false;  // check: measure the port's timing too
  std::vector<SimFault> faults;

  const std::string& device() const { return words.at(0); }
  const std::string& file() const { return words.at(1); }
};

// A number as the options take it: hexadecimal digits with an optional 0x, all of the
// text, at most `most`.
bool parse_hex(std::string_view text, uint32_t most, uint32_t& value);
