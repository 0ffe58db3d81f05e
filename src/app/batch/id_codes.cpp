// The identifier codes of the 12 V flash (28F), JEDEC flash (29F) and Atmel sector flash
// (AT29C) devices, as their makers' datasheets give them. Devices of the catalogue
// without a row here have no code on record; their check is skipped, not guessed.
#include "app/batch/id_codes.h"

#include <cstdio>

#include "app/batch/device_lookup.h"

namespace {

struct DeviceCodes {
  std::string_view device;  // command-line name
  std::span<const IdCode> codes;
};

constexpr IdCode k28F256[] = {{0x89, 0xB9, "Intel"}};  // 28F256A
constexpr IdCode k28F010[] = {{0x89, 0xB4, "Intel"}, {0x01, 0xA7, "AMD"}};
constexpr IdCode k28F020[] = {{0x89, 0xBD, "Intel"}, {0x01, 0x2A, "AMD"}};
// Macronix parts answer with their own manufacturer code and the device code of the
// AMD part they replace.
constexpr IdCode k29F010[] = {{0x01, 0x20, "AMD"}, {0xC2, 0x20, "Macronix"}};
constexpr IdCode k29F040[] = {{0x01, 0xA4, "AMD"}, {0xC2, 0xA4, "Macronix"}};
constexpr IdCode kSST39SF010A[] = {{0xBF, 0xB5, "SST"}};
constexpr IdCode kSST39SF020A[] = {{0xBF, 0xB6, "SST"}};
constexpr IdCode kSST39SF040[] = {{0xBF, 0xB7, "SST"}};
constexpr IdCode kAT29C256[] = {{0x1F, 0xDC, "Atmel"}};
constexpr IdCode kAT29C010A[] = {{0x1F, 0xD5, "Atmel"}};
constexpr IdCode kAT29C020[] = {{0x1F, 0xDA, "Atmel"}};
constexpr IdCode kAT29C040A[] = {{0x1F, 0xA4, "Atmel"}};
constexpr IdCode kAT29C040[] = {{0x1F, 0x5B, "Atmel"}};

constexpr DeviceCodes kTable[] = {
    {"28F256", k28F256},       {"28F010", k28F010},       {"28F020", k28F020},
    {"29F010", k29F010},       {"29F040", k29F040},       {"AT29C256", kAT29C256},
    {"AT29C010A", kAT29C010A}, {"AT29C020", kAT29C020},   {"AT29C040A", kAT29C040A},
    {"AT29C040", kAT29C040},   {"SST39SF010A", kSST39SF010A}, {"SST39SF020A", kSST39SF020A},
    {"SST39SF040", kSST39SF040},
};

// The device whose codes these are, as "SST SST39SF040"; "" for codes of none.
std::string part_with(uint8_t manufacturer, uint8_t device) {
  for (const DeviceCodes& row : kTable)
    for (const IdCode& c : row.codes)
      if (c.manufacturer == manufacturer && c.device == device)
        return std::string(c.maker) + " " + std::string(row.device);
  return "";
}

std::string pair_text(uint8_t manufacturer, uint8_t device) {
  char text[40];
  std::snprintf(text, sizeof text, "manufacturer 0x%02X, device 0x%02X", manufacturer, device);
  return text;
}

}  // namespace

std::span<const IdCode> id_codes_for(std::string_view device_name) {
  const std::string name = command_line_name(device_name);
  for (const DeviceCodes& row : kTable)
    if (row.device == name) return row.codes;
  return {};
}

std::string id_codes_text(std::span<const IdCode> codes) {
  std::string out;
  for (const IdCode& c : codes) {
    char text[40];
    std::snprintf(text, sizeof text, "%s%02X/%02X (%s)", out.empty() ? "" : ", ", c.manufacturer,
                  c.device, c.maker);
    out += text;
  }
  return out;
}

IdCheck id_check(std::string_view device_name, uint8_t manufacturer, uint8_t device) {
  const std::string name = command_line_name(device_name);
  const std::span<const IdCode> codes = id_codes_for(name);
  const std::string read = pair_text(manufacturer, device);
  if (codes.empty())
    return {IdVerdict::Unknown, read + ": no codes on record for " + name + ", not checked"};
  for (const IdCode& c : codes)
    if (c.manufacturer == manufacturer && c.device == device)
      return {IdVerdict::Match, read + ": " + c.maker + " " + name};
  const std::string found = part_with(manufacturer, device);
  return {IdVerdict::Mismatch, read + " is not a " + name + " (expected " + id_codes_text(codes) +
                                   ")" + (found.empty() ? "" : "; the codes are those of the " + found)};
}
