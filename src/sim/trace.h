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
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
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

// Records are formatted by hand into a large buffer that goes to the file with
// write(2) when it fills and on close(): a full chip read changes lines hundreds of
// millions of times.
class Trace {
 public:
  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // Creates the file and writes the header. False, with the message in error.
  bool open(const std::string& path, std::string& error);
  // Writes out what is buffered and closes the file (also when the program unwinds
  // after a signal, so that the file ends with the last state of the lines).
  void close();
  // Writes out what is buffered; the file stays open.
  void flush();
  bool is_open() const { return fd_ >= 0; }
  // The first write error, or "" (the trace stops at a failed write).
  const std::string& error() const { return error_; }

  // A sample that changes nothing (most status reads) costs a compare here.
  void sample(Time at, const TraceSample& s) { sample(at, pack(s)); }
  // The same sample as its word (pack()).
  void sample(Time at, uint32_t key) {
    if (key != key_ && fd_ >= 0) write_sample(at, key);
  }
  // The sample's levels in one word, so that what did not change is passed over at once:
  // control bits 0-3, the data register in 4-11, status bits 6 and 7 in 12 and 13,
  // data_driven 14, the socket kind 15-17, clock 18, data_line 19, cs 20, chip_out 21.
  static constexpr uint32_t pack(const TraceSample& s) {
    return (s.control & 0x0Fu) | (static_cast<uint32_t>(s.data) << 4) | (((s.status >> 6) & 3u) << 12) |
           (static_cast<uint32_t>(s.data_driven) << 14) | (static_cast<uint32_t>(s.kind) << 15) |
           (static_cast<uint32_t>(s.clock) << 18) | (static_cast<uint32_t>(s.data_line) << 19) |
           (static_cast<uint32_t>(s.cs) << 20) | (static_cast<uint32_t>(s.chip_out) << 21);
  }

 private:
  static constexpr int kSignals = 25;
  static constexpr size_t kBufferBytes = 4u << 20;
  // Room for one sample: the time stamp's fixed-size copy, every signal, and the byte
  // past the last record.
  static constexpr size_t kSampleBytes = 32 + 3 * kSignals;
  static constexpr uint32_t kNoKey = ~0u;  // no sample since the header
  void write_sample(Time at, uint32_t key);
  void put(const char* text, size_t n);
  void emit(int signal, char value);
  void emit_new(int signal, char value);
  // The record value id "\n" at out, in one store where it can (the buffer has room
  // for the byte past it); returns its end.
  static char* record(char* out, char value, char id) {
    if constexpr (std::endian::native == std::endian::little) {
      const uint32_t bytes = static_cast<uint8_t>(value) | static_cast<uint32_t>(static_cast<uint8_t>(id)) << 8 | 0x0A0000u;
      std::memcpy(out, &bytes, sizeof bytes);
    } else {
      out[0] = value;
      out[1] = id;
      out[2] = '\n';
    }
    return out + 3;
  }
  char* stamp(char* out, Time at);
  void set_stamp(Time at);

  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  std::string error_;
  Time stamped_ = 0;
  // The last stamp's time (stamped_) as its record "#" digits "\n" (stamp_len_ bytes),
  // and that time % 10,000 (lower_), whose four digits end the record before the
  // newline unless the time is below 10,000 (short_stamp_: the digits without leading
  // zeros). Those four in stamp_text_ are the ones set_stamp() wrote: stamp() writes
  // newer ones into the output only.
  char stamp_text_[32] = {};
  uint32_t stamp_len_ = 0;
  uint32_t lower_ = 0;
  bool short_stamp_ = true;
  uint32_t key_ = kNoKey;
  char* out_ = nullptr;  // the sample being written: where, and its time
  Time at_ = 0;
  char values_[kSignals] = {};  // the socket signals' last values
};

}  // namespace sim
