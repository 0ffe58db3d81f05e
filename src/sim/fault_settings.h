// The faults a chip model can be given to rehearse the failure paths of a routine:
// faults of its cells, the ID codes of another part, protection left on. Every chip
// offers this interface; a model answers for the faults it has, the others say it has
// none.
#pragma once
#include <cstdint>

namespace sim {

struct CellFaults;  // sim/cell_array.h

// The faults of a chip's cells (stuck and flaky bits, slow cells, no erase) and how
// the chip takes them.
struct CellFaultSettings {
  CellFaults* faults = nullptr;  // nullptr: the chip has no cell faults
  uint32_t bytes = 0;            // the byte cells that fault addresses number
  // The cells are the bytes at the chip's address pins (a parallel chip): every fault's
  // address is one of them, and the bits of a stuck or flaky fault are a byte's.
  bool addressed = false;
  bool slow = false;   // slow cells: pulse counts and erase times follow the factor
  bool flaky = false;  // flaky bits; the address one of `bytes`, the bits a byte's
};

class FaultSettings {
 public:
  virtual CellFaultSettings cell_fault_settings() { return {}; }
  // The ID read gives these codes from now on; false for a chip without an ID read.
  virtual bool set_wrong_id(uint8_t manufacturer, uint8_t device) {
    (void)manufacturer;
    (void)device;
    return false;
  }
  // Software data protection on, as a chip an earlier owner left protected; false for
  // a chip without it.
  virtual bool start_protected() { return false; }

 protected:
  ~FaultSettings() = default;
};

}  // namespace sim
