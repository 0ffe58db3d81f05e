// Helpers of the parallel routine tests (the fixture is RoutineRig): a test pattern,
// and a probe chip that answers each read with a tag of the address register.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/board.h"
#include "sim/chip.h"
#include "support/routine_rig.h"

namespace parallel_test {

// Bytes that differ from their neighbours and are rarely 0xFF.
inline std::vector<uint8_t> pattern(size_t n, unsigned seed = 1) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 12345;
  for (auto& b : v) {
    x = x * 1103515245u + 12345;
    b = static_cast<uint8_t>(x >> 16);
    if (b == 0xFF) b = 0x7E;
  }
  return v;
}

// A chip that drives, whenever its outputs may be on, a tag of the full 19-bit
// address register: it shows which address the board presented, beyond the
// address pins of any real part.
class AddressProbe : public sim::Chip {
 public:
  explicit AddressProbe(const sim::Board& board) : board_(board) {}
  static uint8_t tag(uint32_t address) {
    return static_cast<uint8_t>(((address & 0x7FFFF) * 2654435761u) >> 24);
  }
  std::string_view type() const override { return "probe"; }
  void pins_changed(const sim::SocketPins& pins, sim::Time) override {
    outputs_ = pins.vcc && !pins.bus_driven;
  }
  std::optional<uint8_t> bus_out(sim::Time) override {
    if (!outputs_) return std::nullopt;
    return tag(board_.address_register());
  }
  std::vector<uint8_t> contents() const override { return {}; }
  void load_contents(const std::vector<uint8_t>&) override {}

 private:
  const sim::Board& board_;
  bool outputs_ = false;
};

}  // namespace parallel_test
