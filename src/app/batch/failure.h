// What failed in a command: the line printed and, where the routine or the check names
// them, what failed, the address, and the chip's value with the one wanted (the file's,
// or the erased or zeroed state).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct FailureDetail {
  std::string message;
  std::string what;
  std::optional<uint32_t> address;
  std::optional<uint16_t> chip, file;
};
