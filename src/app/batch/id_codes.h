// The manufacturer and device codes on record for the flash devices of the catalogue
// (parts/id_codes.h, any maker's), and the check of a code read from a chip against them.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "parts/id_codes.h"

using IdCode = parts::IdCode;

// The codes of a device by its command-line or catalogue name ("28F010",
// "AT29C010A (128)"); empty when none are known.
std::span<const IdCode> id_codes_for(std::string_view device_name);

enum class IdVerdict : uint8_t {
  Match,     // the code read is one of the device's
  Mismatch,  // it is none of them
  Unknown,   // no codes are known for the device: the check cannot be made
};

struct IdCheck {
  IdVerdict verdict;
  std::string message;  // "manufacturer 0x01, device 0x20: AMD 29F010" and the like
};

// "89/B4 (Intel), 01/A7 (AMD)"
std::string id_codes_text(std::span<const IdCode> codes);

IdCheck id_check(std::string_view device_name, uint8_t manufacturer, uint8_t device);
