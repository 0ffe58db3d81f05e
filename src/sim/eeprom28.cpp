#include "sim/eeprom28.h"

namespace sim {

namespace {

// tWC of the model: typical parts finish in 3-5 ms; slower ones are a fault to inject.
constexpr Time kWriteCycle = 5 * kMs;

constexpr CommandSequence kCommands[] = {
    {PageCommand::Protect, kProtectCycles},
    {PageCommand::Unprotect, kUnprotectCycles},
};

constexpr Eeprom28Part kParts[] = {
    {"28C65", 8 * 1024, 32},     {"28C128", 16 * 1024, 64},   {"28C256", 32 * 1024, 64},
    {"28C010", 128 * 1024, 128}, {"28C020", 256 * 1024, 128}, {"28C040", 512 * 1024, 256},
};

}  // namespace

Eeprom28::Eeprom28(std::string_view name, uint32_t size, uint32_t page_bytes)
    : PageWriteChip(name, size, Policy{page_bytes, false, false, kCommands}, kWriteCycle) {}

std::span<const Eeprom28Part> eeprom28_parts() { return kParts; }

std::unique_ptr<Eeprom28> make_eeprom28(std::string_view name) {
  for (const Eeprom28Part& p : kParts)
    if (p.name == name) return std::make_unique<Eeprom28>(p.name, p.size, p.page_bytes);
  return nullptr;
}

}  // namespace sim
