// What the serial chip models (PIC, 24Cxx, 93Cxx) share: findings that are recorded
// once, and stuck cells for fault injection.
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "sim/chip.h"

namespace sim {

class SerialChip : public Chip {
 public:
  // Fault injection: bits of one cell that always read 1 (ones) or 0 (zeros). The
  // index is the cell's position in the model's own address map (documented there).
  void set_stuck(uint32_t index, uint16_t ones, uint16_t zeros) { stuck_[index] = {ones, zeros}; }
  void clear_stuck() { stuck_.clear(); }

 protected:
  // A serial model can repeat the same fault on every clock edge; the first time is
  // what tells, so a text already on the list is not recorded again.
  void note(Time at, bool is_violation, std::string_view text) {
    for (const Finding& f : findings())
      if (f.text == text) return;
    if (is_violation) violation(at, std::string(text));
    else warning(at, std::string(text));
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
};

}  // namespace sim
