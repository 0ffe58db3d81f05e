// Helpers of the byte-wide routine tests: a device selected as the Device menu
// selects it, the buffer loaded as a file load leaves it, the screen at every key
// wait, and a probe chip that answers each read with a tag of the address register.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/catalogue.h"
#include "app/state.h"
#include "buffer/buffer.h"
#include "sim/board.h"
#include "sim/chip.h"
#include "support/rig.h"

namespace parallel_test {

inline const DeviceEntry& catalogue_row(std::string_view name) {
  if (const DeviceEntry* e = ::catalogue_row(name)) return *e;
  ADD_FAILURE() << "no catalogue row " << name;
  return catalogue()[0];
}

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

struct Bench {
  static constexpr size_t kMaxWaits = 100;
  Rig rig;
  std::vector<std::string> waits;  // the screen at each key wait, in order
  std::vector<sim::BoardLines> lines_at_waits;  // the socket's lines at each key wait
  std::vector<sim::Time> wait_times;
  std::deque<uint16_t> answers;    // keys for the waits; Enter when none is left

  Bench() {
    rig.board.set_recording(false);
    rig.vp.on_empty = [this]() -> uint16_t {
      waits.push_back(rig.screen());
      lines_at_waits.push_back(rig.board.lines());
      wait_times.push_back(rig.now());
      // A routine that keeps asking is a fault of its own: give up with Esc rather
      // than hang the test.
      if (waits.size() == kMaxWaits) ADD_FAILURE() << "more than " << kMaxWaits << " key waits";
      if (waits.size() >= kMaxWaits) return platform::keys::Esc;
      if (answers.empty()) return platform::keys::Enter;
      const uint16_t k = answers.front();
      answers.pop_front();
      return k;
    };
  }

  // The Device menu's selection of a catalogue device; a fresh chip in the socket.
  sim::Chip* select(std::string_view name) {
    EXPECT_TRUE(device_apply(catalogue_row(name)));
    return rig.chip();
  }

  // The buffer as a file load leaves it: the bytes from 0, work_addr their extent.
  void load(const std::vector<uint8_t>& bytes) {
    buffer_clear();
    for (uint32_t i = 0; i < bytes.size(); ++i) buffer_put_byte(i, bytes[i]);
    ps.work_addr = static_cast<uint32_t>(bytes.size());
  }

  std::vector<uint8_t> buffer(uint32_t n) const {
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = buffer_get_byte(i);
    return v;
  }

  bool waited_with(std::string_view text) const {
    for (const auto& s : waits)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }

  // What a correct routine leaves: the socket unpowered, no electrical finding.
  void expect_clean_end() const {
    EXPECT_TRUE(rig.socket_unpowered());
    EXPECT_EQ(rig.board.violations(), 0);
    if (rig.chip()) {
      EXPECT_EQ(rig.chip()->violations(), 0);
      for (const sim::Finding& f : rig.chip()->findings())
        if (f.violation) ADD_FAILURE() << "violation: " << f.text;
    }
  }
};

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
