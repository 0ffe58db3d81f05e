/*
 * Turns a list of rehearsed faults into settings of the simulated board and the chip in its
 * socket. sim_faults_apply deals with the board's own kinds itself, asks the chip for a wrong ID
 * or protection, and leaves the remaining kinds to cell_fault, which writes into the fault lists
 * the chip exposes. sim_faults_clear later empties those same lists. Both reach the board through
 * sim_board(), so it must be attached, and the chip inserted, before faults are applied.
 */
#include "platform/sim_fault.h"

#include <cstdio>

#include "platform/sim_port.h"
#include "sim/board.h"
#include "sim/cell_array.h"

namespace platform {

namespace {

// The three flags are needs_address, takes_arg and needs_arg, in that order. Rows are found by
// kind, not by position; a kind without a row gets an empty name in messages.
constexpr FaultKindInfo kFaultKinds[] = {
    {FaultKind::StuckHigh, "stuck-high", true, true, false, 0x01,
     "bits ARG (0x01) of the cell at ADDRESS always read 1"},
    {FaultKind::StuckLow, "stuck-low", true, true, false, 0x01,
     "bits ARG (0x01) of the cell at ADDRESS always read 0"},
    {FaultKind::Slow, "slow", true, true, false, 8,
     "the cell at ADDRESS needs ARG (8, in decimal) times the programming or erasing"},
    {FaultKind::NeverErases, "never-erases", false, false, false, 0,
     "no bit of the chip goes back to 1"},
    {FaultKind::WrongId, "wrong-id", true, true, true, 0,
     "the chip's ID read gives manufacturer ADDRESS and device ARG"},
    {FaultKind::EmptySocket, "empty-socket", false, false, false, 0, "no chip in the socket"},
    {FaultKind::NoBoard, "no-board", false, false, false, 0, "no board on the port"},
    {FaultKind::Protected, "protected", false, false, false, 0,
     "the 28C starts with its software data protection on"},
    {FaultKind::Flaky, "flaky", true, true, true, 0,
     "bits ARG of the byte at ADDRESS invert on every read"},
    {FaultKind::Preempt, "preempt", true, true, true, 0,
     "the board's clock jumps ARG microseconds (in decimal) just before the write strobe "
     "at ADDRESS, once, as when the system stops Tarn there"},
};

const char* kind_name(FaultKind kind) {
  for (const FaultKindInfo& k : fault_kinds())
    if (k.kind == kind) return k.name;
  return "";
}

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

std::string beyond_chip(uint32_t address, uint32_t bytes) {
  return "--sim-fault: address " + hex(address) + " is beyond the chip (" + hex(bytes) + " bytes)";
}

// A fault of the chip's cells; false when the model has no such fault.
bool cell_fault(sim::Chip& chip, const SimFault& f, std::string& error) {
  const auto mask = static_cast<uint16_t>(f.arg);
  const sim::CellFaultSettings cells = chip.cell_fault_settings();
  if (cells.faults == nullptr) return false;
  // A chip that is not addressed but can be flaky has its address and bits checked for Flaky
  // alone.
  const bool checked = cells.addressed || (f.kind == FaultKind::Flaky && cells.flaky);
  if (f.kind == FaultKind::Flaky && !cells.flaky) return false;
  if (checked) {
    // Addresses count from 0: with 0x20000 bytes the last one accepted is 0x1FFFF.
    if (f.address >= cells.bytes) {
      error = beyond_chip(f.address, cells.bytes);
      // True with error set means refused: the caller looks at error before the result.
      return true;
    }
    if (mask > 0xFF && f.kind != FaultKind::Slow) {
      error = "--sim-fault: the bits of a byte are 00 to FF";
      return true;
    }
  }
  sim::CellFaults& faults = *cells.faults;
  switch (f.kind) {
    // Both stuck kinds share one list: the second field holds the bits forced to 1, the third
    // those forced to 0.
    case FaultKind::StuckHigh: faults.stuck.push_back({f.address, mask, 0}); return true;
    case FaultKind::StuckLow: faults.stuck.push_back({f.address, 0, mask}); return true;
    case FaultKind::NeverErases: faults.never_erases = true; return true;
    case FaultKind::Flaky: faults.flaky.push_back({f.address, mask}); return true;
    case FaultKind::Slow:
      if (!cells.slow) return false;
      // Takes f.arg itself, not the 16-bit mask, as it is a factor here.
      faults.slow.push_back({f.address, static_cast<double>(f.arg)});
      return true;
    default: return false;
  }
}

}  // namespace

std::span<const FaultKindInfo> fault_kinds() { return kFaultKinds; }

void sim_faults_clear() {
  sim::Board* board = sim_board();
  sim::Chip* chip = board ? board->chip() : nullptr;
  // The pending clock jump belongs to the board, so it is reset even when the socket is empty.
  if (board) board->preempt_at(0, 0, 0);
  sim::CellFaults* faults = chip ? chip->cell_fault_settings().faults : nullptr;
  if (faults == nullptr) return;
  faults->stuck.clear();
  faults->slow.clear();
  faults->flaky.clear();
  faults->never_erases = false;
}

std::string sim_faults_apply(std::span<const SimFault> faults) {
  sim::Board* board = sim_board();
  // An empty list succeeds without a board, so a run without faults needs no simulated one.
  if (board == nullptr) return faults.empty() ? "" : "--sim-fault needs the simulated board";
  // Faults take effect in list order, and those before a refused one stay applied.
  for (const SimFault& f : faults) {
    switch (f.kind) {
      case FaultKind::NoBoard:
        board->set_absent(true);
        continue;
      case FaultKind::EmptySocket:
        // The removed chip is dropped, so a later chip fault in the list ends with the
        // empty-socket message.
        board->remove();
        continue;
      case FaultKind::Preempt:
        // The address of a strobe at a parallel chip's address pins.
        if (sim::Chip* chip = board->chip()) {
          const sim::CellFaultSettings cells = chip->cell_fault_settings();
          if (cells.addressed && f.address >= cells.bytes)
            return beyond_chip(f.address, cells.bytes);
        }
        // Microseconds to nanoseconds, widened first: 5000000 gives 5000000000, too large for 32
        // bits.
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
    if (f.kind == FaultKind::WrongId)
      applied = chip->set_wrong_id(static_cast<uint8_t>(f.address), static_cast<uint8_t>(f.arg));
    else if (f.kind == FaultKind::Protected)
      applied = chip->start_protected();
    else
      applied = cell_fault(*chip, f, error);
    if (!error.empty()) return error;
    if (!applied) return "--sim-fault: the simulated " + type + " has no fault '" + kind_name(f.kind) + "'";
  }
  return "";
}

}  // namespace platform
