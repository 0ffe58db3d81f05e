// What the serial chip models (PIC, 24Cxx, 93Cxx) share: findings that are recorded
// once, stuck cells for fault injection, and self-timed cycles whose length is drawn
// from cycle_lo..cycle_hi (0.6-1.0) of the part's maximum, seeded per cycle.
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "sim/cell_array.h"
#include "sim/chip.h"

namespace sim {

class SerialChip : public Chip {
 public:
  // Fault injection: bits of one cell that always read 1 (ones) or 0 (zeros). The
  // index is the cell's position in the model's own address map (documented there).
  void set_stuck(uint32_t index, uint16_t ones, uint16_t zeros) { stuck_[index] = {ones, zeros}; }
  void clear_stuck() { stuck_.clear(); }

  uint64_t seed = 1;                   // seed of the drawn cycle times
  double cycle_lo = 0.6, cycle_hi = 1.0;  // of the maximum cycle time

 protected:
  // A serial model can repeat the same fault on every clock edge; the first time is
  // what tells, so a text already on the list is not recorded again.
  void note(Time at, bool is_violation, std::string_view text) {
    for (const Finding& f : findings())
      if (f.text == text) return;
    if (is_violation) violation(at, std::string(text));
    else warning(at, std::string(text));
  }

  // The length of the next self-timed cycle whose maximum is `max`.
  Time cycle_time(Time max) {
    const double u = cycle_lo + (cycle_hi - cycle_lo) * cell_uniform(seed, 0x5E71A1, cycles_++);
    return static_cast<Time>(static_cast<double>(max) * u);
  }

  // A cell as it reads, with its stuck bits applied.
  uint16_t stuck_read(uint32_t index, uint16_t value) const {
    if (stuck_.empty()) return value;
    auto it = stuck_.find(index);
    if (it == stuck_.end()) return value;
    return static_cast<uint16_t>((value | it->second.ones) & ~it->second.zeros);
  }

 private:
  struct Stuck {
    uint16_t ones, zeros;
  };
  std::unordered_map<uint32_t, Stuck> stuck_;
  uint32_t cycles_ = 0;
};

}  // namespace sim
