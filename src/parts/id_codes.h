// The identifier codes of the real flash parts, as their makers' datasheets give them: the
// manufacturer and device code a chip answers with in its identifier mode. One table for
// the program, which checks a code read from a chip against it, and for the simulated
// chips, which answer with the first code of their part. Data only: this folder includes
// nothing of the tree, and every folder may include it.
//
// A device without a row here has no code on record: the program skips its check rather
// than guess, and its simulated chip answers with a code of the model's own.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace parts {

struct IdCode {
  uint8_t manufacturer;
  uint8_t device;
  const char* maker;
};

struct PartCodes {
  std::string_view device;        // the command-line name ("AT29C010A", not "AT29C010A (128)")
  std::span<const IdCode> codes;  // every maker's; the first is the one the model answers with
};

inline constexpr IdCode k28F256[] = {{0x89, 0xB9, "Intel"}};  // 28F256A
inline constexpr IdCode k28F010[] = {{0x89, 0xB4, "Intel"}, {0x01, 0xA7, "AMD"}};
inline constexpr IdCode k28F020[] = {{0x89, 0xBD, "Intel"}, {0x01, 0x2A, "AMD"}};
// Macronix parts answer with their own manufacturer code and the device code of the AMD
// part they replace.
inline constexpr IdCode k29F010[] = {{0x01, 0x20, "AMD"}, {0xC2, 0x20, "Macronix"}};
inline constexpr IdCode k29F040[] = {{0x01, 0xA4, "AMD"}, {0xC2, 0xA4, "Macronix"}};
inline constexpr IdCode kSST39SF010A[] = {{0xBF, 0xB5, "SST"}};
inline constexpr IdCode kSST39SF020A[] = {{0xBF, 0xB6, "SST"}};
inline constexpr IdCode kSST39SF040[] = {{0xBF, 0xB7, "SST"}};
inline constexpr IdCode kAT29C256[] = {{0x1F, 0xDC, "Atmel"}};
inline constexpr IdCode kAT29C010A[] = {{0x1F, 0xD5, "Atmel"}};
inline constexpr IdCode kAT29C020[] = {{0x1F, 0xDA, "Atmel"}};
inline constexpr IdCode kAT29C040A[] = {{0x1F, 0xA4, "Atmel"}};
inline constexpr IdCode kAT29C040[] = {{0x1F, 0x5B, "Atmel"}};

inline constexpr PartCodes kIdCodes[] = {
    {"28F256", k28F256},         {"28F010", k28F010},           {"28F020", k28F020},
    {"29F010", k29F010},         {"29F040", k29F040},           {"AT29C256", kAT29C256},
    {"AT29C010A", kAT29C010A},   {"AT29C020", kAT29C020},       {"AT29C040A", kAT29C040A},
    {"AT29C040", kAT29C040},     {"SST39SF010A", kSST39SF010A}, {"SST39SF020A", kSST39SF020A},
    {"SST39SF040", kSST39SF040},
};

// The codes on record for a command-line name; empty when there are none.
constexpr std::span<const IdCode> id_codes_of(std::string_view device) {
  for (const PartCodes& p : kIdCodes)
    if (p.device == device) return p.codes;
  return {};
}

// The part whose codes these are, or nullptr.
constexpr const PartCodes* part_with_code(uint8_t manufacturer, uint8_t device) {
  for (const PartCodes& p : kIdCodes)
    for (const IdCode& c : p.codes)
      if (c.manufacturer == manufacturer && c.device == device) return &p;
  return nullptr;
}

// The code a simulated part answers with. In the constant tables of the models a name
// without codes on record does not compile.
constexpr IdCode model_code_of(std::string_view device) {
  const std::span<const IdCode> codes = id_codes_of(device);
  if (codes.empty()) throw "no identifier codes on record for this part";
  return codes.front();
}

// A code of a model's own, for a part without codes on record: it must be on record for
// no part, or a check would name the wrong one. In a constant table a clash does not
// compile.
constexpr IdCode model_own_code(std::string_view device, uint8_t manufacturer, uint8_t code) {
  if (!id_codes_of(device).empty()) throw "this part has codes on record: use them";
  if (part_with_code(manufacturer, code) != nullptr) throw "another part's codes";
  return {manufacturer, code, "model"};
}

}  // namespace parts
