/*
 * Simulates the AT29C sector flash family on top of PageWriteChip, which is given the command
 * sequences and the sector size. The base class reports a recognised command through
 * family_command, which switches product ID mode or starts a chip erase. idle_read then answers
 * with ID codes or cell contents depending on that mode. Parts are built by catalogue name from a
 * table whose device codes come from the recorded ID codes.
 */
#include "sim/at29.h"

#include "parts/id_codes.h"

namespace sim {

namespace {

constexpr Time kWriteCycle = 10 * kMs;

constexpr CommandCycle kIdEntry[] = {{false, 0xAA}, {true, 0x55}, {false, 0x90}};
constexpr CommandCycle kIdExit[] = {{false, 0xAA}, {true, 0x55}, {false, 0xF0}};
constexpr CommandCycle kChipErase[] = {{false, 0xAA}, {true, 0x55}, {false, 0x80},
                                       {false, 0xAA}, {true, 0x55}, {false, 0x10}};
constexpr CommandSequence kCommands[] = {
    {PageCommand::Protect, kProtectCycles},   {PageCommand::Unprotect, kUnprotectCycles},
    {PageCommand::IdEntry, kIdEntry},   {PageCommand::IdExit, kIdExit},
    {PageCommand::ChipErase, kChipErase},
};

// A part answers with its code on record (parts/id_codes.h), found by the name before
// the sector size; every part of the family has Atmel's maker code.
constexpr At29Part on_record(std::string_view name, uint32_t size, uint32_t sector, Time chip_erase) {
  // Cuts the name at its first space, so "AT29C010A (128)" is looked up as "AT29C010A".
  const parts::IdCode c = parts::model_code_of(name.substr(0, name.find(' ')));
  // kParts is constexpr, so reaching this throw stops the build instead of failing at run time.
  if (c.manufacturer != At29::kManufacturer) throw "an AT29C part of another maker";
  return {name, size, sector, c.device, chip_erase};
}

constexpr At29Part kParts[] = {
    on_record("AT29C256  (64)", 32 * 1024, 64, 10 * kMs),
    on_record("AT29C010A (128)", 128 * 1024, 128, 20 * kMs),
    on_record("AT29C020  (256)", 256 * 1024, 256, 20 * kMs),
    on_record("AT29C040A (256)", 512 * 1024, 256, 20 * kMs),
    on_record("AT29C040  (512)", 512 * 1024, 512, 20 * kMs),
};

}  // namespace

At29::At29(std::string_view name, uint32_t size, uint32_t sector, uint8_t device_code, Time chip_erase)
    : PageWriteChip(name, size, Policy{sector, true, true, kCommands, true}, kWriteCycle),
      chip_erase_time(chip_erase),
      device_code_(device_code) {
  // Lower end of the busy time as a fraction of the write cycle: 0.5 of 10 ms is 5 ms.
  busy_lo = 0.5;
}

void At29::family_command(PageCommand command, Time now) {
  switch (command) {
    case PageCommand::IdEntry:
      id_mode_ = true;
      id_ready_ = now + id_delay;
      break;
    case PageCommand::IdExit: id_mode_ = false; break;
    case PageCommand::ChipErase: start_chip_erase(now, chip_erase_time); break;
    case PageCommand::Protect:
    case PageCommand::Unprotect: break;  // the shared load path handles these
  }
}

uint8_t At29::idle_read(uint32_t address, Time now) {
  // Until id_ready_ passes, reads still return cell contents even though the mode is on.
  if (id_mode_ && now >= id_ready_) {
    // The codes repeat in every sector: with 128-byte sectors, address 0x81 gives 1 and so the
    // device code.
    const uint32_t at = address % page_bytes();
    if (at == 0) return manufacturer_;
    if (at == 1) return device_code_;
  }
  return cells_.read(address);
}

void At29::on_power(bool on, Time now) {
  if (!on) {
    // Must be saved before the mode is cleared, or powered_off_in_id_mode would lose the missing
    // exit.
    off_in_id_mode_ = id_mode_;
    id_mode_ = false;
  }
  PageWriteChip::on_power(on, now);
}

std::span<const At29Part> at29_parts() { return kParts; }

std::unique_ptr<At29> make_at29(std::string_view name) {
  // The whole catalogue name has to match, including its spaces and sector suffix.
  for (const At29Part& p : kParts)
    if (p.name == name) return std::make_unique<At29>(p.name, p.size, p.sector, p.device_code, p.chip_erase);
  return nullptr;
}

}  // namespace sim
