// Helpers of the serial routine tests: the device selections as the Device menu makes
// them, the screen at each key wait, and the bits a recorded run clocked out.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "buffer/buffer.h"
#include "hw/port.h"
#include "sim/board.h"
#include "sim/i2c_eeprom.h"
#include "sim/microwire.h"
#include "sim/pic.h"
#include "support/rig.h"

namespace serial_test {

constexpr uint16_t kDataPort = 0x378;
constexpr uint16_t kControlPort = 0x37A;

// The ProgramState a Device menu selection leaves.
inline void select_device(std::string_view name) {
  ps.device_name = std::string(name);
  ps.pic_mode = ps.pic12c50x = ps.pic16f84 = ps.microwire_mode = 0;
  ps.mw_93c46a = ps.mw_93c46b = ps.mw_93c56 = ps.mw_93c66 = 0;
  struct Row {
    std::string_view name;
    uint32_t size;
  };
  static constexpr Row kSizes[] = {
      {"16C84", 1024},  {"16F84", 1024},  {"16C620", 512},  {"16C621", 1024},
      {"16C622", 2048}, {"12C508", 511},  {"12C509", 1023}, {"24C02", 256},
      {"24C04", 512},   {"24C08", 1024},  {"24C16", 2048},  {"24C32", 4096},
      {"24C65", 8192},  {"24C128", 16384}, {"24C256", 32768}, {"24C512", 65536},
      {"93C46A", 128},  {"93C46B", 128},  {"93C46", 128},   {"93C56", 256},
      {"93C66", 512},
  };
  uint32_t size = ps.device_size;
  for (const Row& r : kSizes)
    if (r.name == name) size = r.size;
  // The PIC sizes count words and are assigned; the EEPROMs size the buffer.
  if (name.substr(0, 2) == "16" || name.substr(0, 2) == "12")
    ps.device_size = size;
  else
    buffer_resize(size);
  if (name.substr(0, 2) == "16") {
    ps.pic_mode = 1;
    ps.pic16f84 = name == "16F84";
  } else if (name.substr(0, 2) == "12") {
    ps.pic_mode = ps.pic12c50x = 1;
  } else if (name.substr(0, 2) == "24") {
    ps.family = ps.device_size <= 2048 ? I2cSmall : I2cLarge;
  } else if (name.substr(0, 2) == "93") {
    ps.microwire_mode = 1;
    if (name == "93C46A") ps.mw_93c46a = 1;
    if (name == "93C46B" || name == "93C46") ps.mw_93c46b = 1;
    if (name == "93C56") ps.mw_93c56 = ps.mw_93c46b = 1;  // as the catalogue sets it
    if (name == "93C66") ps.mw_93c66 = 1;
  }
}

// A fresh simulated chip of that type in the socket, and the selection for it.
template <class Model, class Type>
Model* insert_model(Rig& rig, std::string_view name, const Type* type) {
  select_device(name);
  auto chip = std::make_unique<Model>(*type);
  Model* p = chip.get();
  rig.insert(std::move(chip), name);
  return p;
}
inline sim::PicChip* insert_pic(Rig& rig, std::string_view name) {
  return insert_model<sim::PicChip>(rig, name, sim::pic_type(name));
}
inline sim::I2cEeprom* insert_i2c(Rig& rig, std::string_view name) {
  return insert_model<sim::I2cEeprom>(rig, name, sim::i2c_type(name));
}
inline sim::Microwire* insert_microwire(Rig& rig, std::string_view name) {
  return insert_model<sim::Microwire>(rig, name, sim::microwire_type(name));
}

// The buffer's first n bytes.
inline std::vector<uint8_t> buffer_bytes(uint32_t n) {
  std::vector<uint8_t> v(n);
  for (uint32_t j = 0; j < n; ++j) v[j] = buffer_get_byte(j);
  return v;
}

// Every key wait answers Enter and keeps the screen as it was while waiting.
struct KeyWaits {
  explicit KeyWaits(Rig& rig) {
    rig.vp.on_empty = [this, &rig]() -> uint16_t {
      screens.push_back(rig.screen());
      lines.push_back(rig.board.lines());
      return platform::keys::Enter;
    };
  }
  std::vector<std::string> screens;
  std::vector<sim::BoardLines> lines;  // the socket's lines at each wait (Vpp: MCLR)
  bool shown(std::string_view text) const {
    for (const auto& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
};

// The data-register writes of a recorded run.
inline std::vector<uint8_t> data_writes(const Rig& rig) {
  std::vector<uint8_t> v;
  for (const sim::PortWrite& w : rig.writes())
    if (w.address == kDataPort) v.push_back(w.value);
  return v;
}

// The level of `data` at each clock edge (falling or rising) of `clock`, as the
// written data register shows it; `invert` for a line sent inverted.
inline std::string clocked_bits(const std::vector<uint8_t>& writes, uint8_t clock, uint8_t data,
                                bool rising, bool invert = false) {
  std::string bits;
  bool last_clock = false;
  for (uint8_t w : writes) {
    const bool c = (w & clock) != 0;
    if (c != last_clock && c == rising) bits += (((w & data) != 0) != invert) ? '1' : '0';
    last_clock = c;
  }
  return bits;
}

// Bits of a value, least significant first (PIC order) or most significant first.
inline std::string lsb_first(uint32_t value, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += ((value >> i) & 1) ? '1' : '0';
  return s;
}
inline std::string msb_first(uint32_t value, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += ((value >> i) & 1) ? '1' : '0';
  return s;
}

// The PIC commands in a stream of clocked bits (data frames skipped).
inline std::vector<int> pic_commands(const std::string& bits) {
  std::vector<int> codes;
  size_t i = 0;
  while (i + 6 <= bits.size()) {
    int code = 0;
    for (int b = 0; b < 6; ++b) code |= (bits[i + b] == '1') << b;
    i += 6;
    codes.push_back(code);
    if (code == 0 || code == 2 || code == 3 || code == 4 || code == 5) i += 16;
  }
  return codes;
}

}  // namespace serial_test
