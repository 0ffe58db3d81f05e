// The check of identifier codes read from a 12 V flash (28F), JEDEC flash (29F) or Atmel
// sector flash (AT29C) chip against the codes on record (parts/id_codes.h). Devices of
// the catalogue without codes on record have their check skipped, not guessed.
#include "app/batch/id_codes.h"

#include <cstdio>

#include "app/batch/device_lookup.h"

namespace {

// The device whose codes these are, as "SST SST39SF040"; "" for codes of none.
std::string part_with(uint8_t manufacturer, uint8_t device) {
  const parts::PartCodes* part = parts::part_with_code(manufacturer, device);
  if (part == nullptr) return "";
  for (const IdCode& c : part->codes)
    if (c.manufacturer == manufacturer && c.device == device)
      return std::string(c.maker) + " " + std::string(part->device);
  return "";
}

std::string pair_text(uint8_t manufacturer, uint8_t device) {
  char text[40];
  std::snprintf(text, sizeof text, "manufacturer 0x%02X, device 0x%02X", manufacturer, device);
  return text;
}

}  // namespace

std::span<const IdCode> id_codes_for(std::string_view device_name) {
  return parts::id_codes_of(command_line_name(device_name));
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
