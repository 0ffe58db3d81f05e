// A logic trace of the board's lines as a VCD file ($timescale 1 ns), readable by
// GTKWave and sigrok-cli. Each sample gives the state after a change; only the signals
// that changed are written.
//
// Signals: the port's register bits as the program names them (vpp_off, data_drive,
// vcc_on, chip_strobe, line_d0, line_d1, line_d2; data0..data7 = the data register
// while the board drives the bus, else z; read_line and serial_in = status bits 6 and
// 7 as read),
// and the socket side for protocol decoders, set only for the device that is wired:
// sda, scl (24Cxx, as the chip sees them: both sides wired-AND), cs, sk, di, do (93Cxx),
// pic_clock, pic_data (PIC, wired-AND).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "sim/chip.h"
#include "sim/wiring.h"

namespace sim {

struct TraceSample {
  uint8_t control = 0;
  uint8_t data = 0;
  uint8_t status = 0xFF;
  bool data_driven = false;  // the board drives the data bus
  // Socket side (ignored for SocketKind::None / Parallel).
  SocketKind kind = SocketKind::None;
  bool clock = false;  // scl / sk / pic_clock
  bool data_line = true;  // sda / di / pic_data (as the chip sees it)
  bool cs = false;
  bool chip_out = true;  // do (93Cxx)
};

class Trace {
 public:
  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // Creates the file and writes the header. False, with the message in error.
  bool open(const std::string& path, std::string& error);
  void close();
  bool is_open() const { return file_ != nullptr; }

  void sample(Time at, const TraceSample& s);

 private:
  static constexpr int kSignals = 25;
  void set(int signal, char value, Time at);

  std::FILE* file_ = nullptr;
  Time stamped_ = 0;
  char values_[kSignals] = {};
};

}  // namespace sim
