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

// A fault the simulated chip is given for one run: --sim-fault=KIND[:ADDRESS[:ARG]].
enum class FaultKind : uint8_t {
  StuckHigh,    // bits ARG (default 0x01) of ADDRESS always read 1
  StuckLow,     // bits ARG (default 0x01) of ADDRESS always read 0
  Slow,         // ADDRESS needs ARG (default 8) times the pulses or erase of a cell
  NeverErases,  // no bit of the chip goes back to 1
  WrongId,      // the chip's ID read gives manufacturer ADDRESS and device ARG
  EmptySocket,  // nothing in the socket
  NoBoard,      // nothing on the port: the board does not answer
  Protected,    // the chip starts with its software data protection on (28C)
  Flaky,        // bits ARG of ADDRESS invert on every read (parallel and serial EEPROMs)
  Preempt,      // the board's clock jumps ARG microseconds before the strobe at ADDRESS, once
};
struct FaultKindInfo {
  FaultKind kind;
  const char* name;
  bool needs_address;  // ADDRESS is required (else not taken)
  bool takes_arg;
  bool needs_arg;
  uint32_t default_arg;
  const char* description;
};
std::span<const FaultKindInfo> fault_kinds();

struct SimFault {
  FaultKind kind;
  uint32_t address = 0;
  uint32_t arg = 0;
};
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
