/*
 * Turns a list of requested faults into settings on the simulated board and on the model of the
 * chip in its socket, and takes part of them out again. Faults of the board itself are dealt with
 * first, since they need no chip; the others go to one helper each for ID codes, protection and
 * cells. The helpers find the chip's model by dynamic_cast and answer false when it has no such
 * fault, which apply_sim_faults turns into a message. The state lives in the board and chip
 * objects, not here, so a fault stays in force until something resets it.
 */
#include "app/batch/sim_fault.h"

#include <cstdio>

#include "platform/sim_port.h"
#include "sim/at29.h"
#include "sim/eeprom28.h"
#include "sim/flash28.h"
#include "sim/flash29.h"
#include "sim/parallel_chip.h"
#include "sim/pic.h"
#include "sim/serial_chip.h"

namespace {

// Looks the name up in the fault_kinds() table, so a message spells a fault as that table does.
const char* kind_name(FaultKind kind) {
  for (const FaultKindInfo& k : fault_kinds())
    if (k.kind == kind) return k.name;
  return "";
}

std::string hex(uint32_t value) {
  // The longest result, 0xFFFFFFFF, takes 10 characters and the terminator, so 16 are enough.
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

bool set_id_codes(sim::Chip& chip, uint8_t manufacturer, uint8_t device) {
  if (auto* c = dynamic_cast<sim::Flash28*>(&chip)) c->set_id_codes(manufacturer, device);
  else if (auto* c = dynamic_cast<sim::Flash29*>(&chip)) c->set_id_codes(manufacturer, device);
  else if (auto* c = dynamic_cast<sim::At29*>(&chip)) c->set_id_codes(manufacturer, device);
  else return false;
  return true;
}

// The chip's software data protection on, as a chip an earlier owner left protected.
bool start_protected(sim::Chip& chip) {
  auto* c = dynamic_cast<sim::Eeprom28*>(&chip);
  if (c == nullptr) return false;
  c->protection = true;
  return true;
}

// A fault of the chip's cells; false when the model has no such fault.
bool cell_fault(sim::Chip& chip, const SimFault& f, std::string& error) {
  // For the kinds that move bits the argument is a bit mask; for Slow it is a factor, which is why
  // the mask check below leaves Slow out.
  const auto mask = static_cast<uint16_t>(f.arg);
  sim::CellFaults* faults = nullptr;
  const bool parallel_chip = dynamic_cast<sim::ParallelChip*>(&chip) != nullptr;
  if (auto* c = dynamic_cast<sim::ParallelChip*>(&chip)) {
    if (f.address >= c->size()) {
      error = "--sim-fault: address " + hex(f.address) + " is beyond the chip (" + hex(c->size()) + " bytes)";
      // True with error set means the fault was recognised but its values were refused; the caller
      // looks at error before the return value.
      return true;
    }
    if (mask > 0xFF && f.kind != FaultKind::Slow) {
      error = "--sim-fault: the bits of a byte are 00 to FF";
      return true;
    }
    faults = &c->faults();
  } else if (auto* c = dynamic_cast<sim::SerialChip*>(&chip)) {
    // Cells as the model numbers them: bytes of the EEPROMs, words of a PIC.
    faults = &c->faults();
    // The flaky cell is a byte of a serial EEPROM; the PIC's reads have no such fault.
    if (f.kind == FaultKind::Flaky) {
      if (dynamic_cast<sim::PicChip*>(&chip) != nullptr) return false;
      const uint32_t size = static_cast<uint32_t>(c->contents().size());
      if (f.address >= size) {
        error = "--sim-fault: address " + hex(f.address) + " is beyond the chip (" + hex(size) + " bytes)";
        return true;
      }
      if (mask > 0xFF) {
        error = "--sim-fault: the bits of a byte are 00 to FF";
        return true;
      }
    }
  }
  if (faults == nullptr) return false;
  switch (f.kind) {
    // The second field holds the bits forced high and the third those forced low, so the two stuck
    // kinds differ just in where the mask goes.
    case FaultKind::StuckHigh: faults->stuck.push_back({f.address, mask, 0}); return true;
    case FaultKind::StuckLow: faults->stuck.push_back({f.address, 0, mask}); return true;
    case FaultKind::NeverErases: faults->never_erases = true; return true;
    case FaultKind::Flaky: faults->flaky.push_back({f.address, mask}); return true;
    // Pulse counts and erase times follow the slow factor in the parallel models.
    case FaultKind::Slow:
      if (!parallel_chip) return false;
      faults->slow.push_back({f.address, static_cast<double>(f.arg)});
      return true;
    default: return false;
  }
}

}  // namespace

// Undoes the cell faults and the preemption. The lists are emptied whole, whoever filled them. An
// absent board, an emptied socket, changed ID codes and protection are not touched here.
void clear_sim_faults() {
  sim::Board* board = platform::sim_board();
  sim::Chip* chip = board ? board->chip() : nullptr;
  sim::CellFaults* faults = nullptr;
  // A dynamic_cast of a null pointer gives null, so an empty socket or a missing board falls
  // through to the return below.
  if (auto* c = dynamic_cast<sim::ParallelChip*>(chip)) faults = &c->faults();
  else if (auto* c = dynamic_cast<sim::SerialChip*>(chip)) faults = &c->faults();
  if (board) board->preempt_at(0, 0, 0);
  if (faults == nullptr) return;
  faults->stuck.clear();
  faults->slow.clear();
  faults->flaky.clear();
  faults->never_erases = false;
}

// Applies the faults in list order and stops at the first one refused; those before it stay
// applied.
std::string apply_sim_faults(std::span<const SimFault> faults) {
  sim::Board* board = platform::sim_board();
  if (board == nullptr) return faults.empty() ? "" : "--sim-fault needs the simulated board";
  for (const SimFault& f : faults) {
    switch (f.kind) {
      case FaultKind::NoBoard:
        board->set_absent(true);
        continue;
      case FaultKind::EmptySocket:
        board->remove();
        continue;
      case FaultKind::Preempt:
        if (auto* c = dynamic_cast<sim::ParallelChip*>(board->chip()); c && f.address >= c->size())
          return "--sim-fault: address " + hex(f.address) + " is beyond the chip (" + hex(c->size()) + " bytes)";
        // Widened before the multiplication: an argument of 5000000 becomes 5000000000, which 32
        // bits cannot hold.
        board->preempt_at(f.address, uint64_t{f.arg} * 1000);
        continue;
      default:
        break;
    }
    sim::Chip* chip = board->chip();
    if (chip == nullptr) return "--sim-fault: the socket is empty";
    const std::string type(chip->type());
    std::string error;
    bool applied = false;
    // This kind uses the two numbers differently: address carries the manufacturer code and arg
    // the device code, each cut to its low 8 bits.
    if (f.kind == FaultKind::WrongId)
      applied = set_id_codes(*chip, static_cast<uint8_t>(f.address), static_cast<uint8_t>(f.arg));
    else if (f.kind == FaultKind::Protected)
      applied = start_protected(*chip);
    else
      applied = cell_fault(*chip, f, error);
    if (!error.empty()) return error;
    if (!applied) return "--sim-fault: the simulated " + type + " has no fault '" + kind_name(f.kind) + "'";
  }
  return "";
}
