// The result of one command of the batch mode, as the command fills it in: what it
// was run on, how it ended and why, the ID codes it read, the sums of the image, the
// times, and the exit status. The plain result lines and the JSON of --json are both
// made from it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/batch/digest.h"
#include "app/batch/failure.h"
#include "app/batch/request.h"

enum class Outcome : uint8_t { Ok, Failed, Unstable };
const char* outcome_name(Outcome outcome);  // "ok", "failed", "unstable"

struct IdCodes {
  uint8_t manufacturer = 0, device = 0;
  std::string verdict;  // "match", "mismatch", "unknown"
  std::string message;  // what the check says about them
};

// A cell whose reads disagreed: the bits that moved and what each pass read.
struct PassDifference {
  uint32_t address;  // device address (parallel), word index (PIC)
  uint16_t bits;
  std::vector<uint16_t> values;
};

struct BatchResult {
  Command command = Command::Devices;
  std::string device;  // "" for check
  bool words = false;  // the values are PIC words
  std::optional<FailureDetail> failure;
  std::optional<IdCodes> id;
  std::optional<ImageSums> sums;
  uint32_t passes = 1;
  std::vector<PassDifference> unstable;
  uint32_t cut_loads_reloaded = 0;  // AT29C sector loads and 28C protection sequences cut and sent again
  uint64_t board_ns = 0, wall_ns = 0;
  int status = 0;

  Outcome outcome() const;
};
