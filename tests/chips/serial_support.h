// Helpers of the serial routine tests: the device selections as the Device menu makes
// them (the fixture is RoutineRig), and the bits a recorded run clocked out.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/catalogue.h"
#include "app/pic_settings.h"
#include "buffer/buffer.h"
#include "core/state.h"
#include "hw/port.h"
#include "platform/sim_port.h"
#include "platform/socket.h"
#include "sim/board.h"
#include "sim/i2c_eeprom.h"
#include "sim/microwire.h"
#include "sim/pic.h"
#include "support/routine_rig.h"

namespace serial_test {

constexpr uint16_t kDataPort = 0x378;
constexpr uint16_t kControlPort = 0x37A;

// The ProgramState the Device menu's selection of a device leaves (a catalogue row
// through its submenu, or one of the two PICs it selects directly). The socket is the
// test's: it keeps what it holds, an empty socket included.
inline void select_device(std::string_view name) {
  sim::Board* board = platform::sim_board();
  platform::socket_attach(nullptr);
  if (const DeviceEntry* row = catalogue_row(name)) {
    device_choose(*row);
  } else if (name == "16C84") {
    select_16c84();
    pick_close(pic_settings_menu);  // the reminder the selection leaves on the screen
  } else {
    ASSERT_EQ(name, "16F84") << "not a device of the Device menu";
    select_16f84();
  }
  platform::socket_attach(board);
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
