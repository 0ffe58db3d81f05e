// What the serial chip models (PIC, 24Cxx, 93Cxx) share: the cells with their faults
// (cell_array.h), and self-timed cycles whose length is drawn from cycle_lo..cycle_hi
// (0.6-1.0) of the part's maximum, seeded per cycle from the faults' seed.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "sim/cell_array.h"
#include "sim/chip.h"

namespace sim {

class SerialChip : public Chip {
 public:
  // Fault injection; a cell's address is its place in the model's own address map
  // (documented there).
  CellFaults& faults() { return cells_.faults; }
  // Stuck bits are not checked against the cells: the PIC numbers its cells in a map
  // of its own.
  CellFaultSettings cell_fault_settings() override {
    return {&cells_.faults, static_cast<uint32_t>(contents().size()), false, false, true};
  }

  // The byte cells as they read, stuck bits too (the PIC has a layout of its own).
  std::vector<uint8_t> contents() const override { return cells_.bytes(); }
  void load_contents(const std::vector<uint8_t>& bytes) override { cells_.load(bytes); }

  double cycle_lo = 0.6, cycle_hi = 1.0;  // of the maximum cycle time

 protected:
  SerialChip(uint32_t cells, uint16_t ones) : cells_(cells, ones) {}

  // The length of the next self-timed cycle whose maximum is `max`.
  Time cycle_time(Time max) {
    const double u = cycle_lo + (cycle_hi - cycle_lo) * cell_uniform(cells_.faults.seed, 0x5E71A1, cycles_++);
    return static_cast<Time>(static_cast<double>(max) * u);
  }

  CellArray cells_;

 private:
  uint32_t cycles_ = 0;
};

}  // namespace sim
