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
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "sim/chip.h"
#include "sim/wiring.h"

namespace sim {

namespace trace_detail {
// "00" .. "99", for two digits a step.
inline constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();
}  // namespace trace_detail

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

  // Takes the open file (a descriptor it closes) and writes the header.
  void open(int fd);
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
    if (key == key_ || fd_ < 0) return;
    // Most samples: port lines or status bits moved while the board leaves the bus and
    // nothing else did (the bus lines above line_d2 are z then), at a later time. Each
    // of those bits is a new level of its signal; write_sample() would write the same.
    const uint32_t changed = key ^ key_;
    if (key_ == kNoKey || (key & kDriven) || (changed & ~(kLines | kIdleBus)) != 0 || at <= stamped_ ||
        kBufferBytes - used_ < kSampleBytes) [[unlikely]] {
      write_sample(at, key);
      return;
    }
    key_ = key;
    const uint32_t lines = changed & kLines;
    if (lines == 0) return;
    char* out = stamp(buffer_.get() + used_, at);
    for (uint32_t bits = lines; bits; bits &= bits - 1) {
      const int bit = __builtin_ctz(bits);
      out = record(out, (key & (1u << bit)) ? '1' : '0', kLineIds[bit]);
    }
    used_ = static_cast<size_t>(out - buffer_.get());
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
  // Bits of the word: the port's lines and status bits, the bus above line_d2, and
  // data_driven.
  static constexpr uint32_t kLines = 0x307Fu, kIdleBus = 0x0F80u, kDriven = 0x4000u;
  // The identifiers of the signals of those lines and status bits.
  static constexpr char kLineIds[14] = {'A', 'C', 'D', 'E', 'F', 'G', 'H', 0, 0, 0, 0, 0, 'J', 'K'};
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
  // "#" time "\n" at out; returns its end. The record of the last stamp is kept: a time
  // less than 10 us after it (most often) has the same digits above the last four (else
  // stamp_far()), and its last four come from a table, without a division.
  char* stamp(char* out, Time at) {
    const Time since = at - stamped_;
    const uint32_t lower = lower_ + static_cast<uint32_t>(since);
    if (since >= 10000 || lower >= 10000 || short_stamp_) [[unlikely]] return stamp_far(out, at);
    return put_stamp(out, at, lower);
  }
  // The stamp of a time whose digits above the last four are the kept ones, with these
  // last four. They are written into the output only, not into stamp_text_: the copy
  // then reads nothing just stored. Fixed-size copies: the buffer always has room for a
  // whole sample.
  char* put_stamp(char* out, Time at, uint32_t lower) {
    stamped_ = at;
    lower_ = lower;
    static_assert(sizeof stamp_text_ <= kSampleBytes);
    std::memcpy(out, stamp_text_, sizeof stamp_text_);
    char* const end = out + stamp_len_;
    const uint32_t high_pair = lower / 100;
    std::memcpy(end - 5, &trace_detail::kDigitPairs[2 * high_pair], 2);
    std::memcpy(end - 3, &trace_detail::kDigitPairs[2 * (lower - 100 * high_pair)], 2);
    return end;
  }
  char* stamp_far(char* out, Time at);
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
