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
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// Records are formatted by hand into chunks of a buffer; a full chunk goes to a writer
// thread, which writes it to the file while the next fills: a full chip read changes
// lines hundreds of millions of times, and the thread that drives the port must never
// wait for the file in the middle of a timed sequence (an AT29C sector load, a
// programming pulse). That thread makes no system call for the trace: the writer polls
// for full chunks, and a chunk that fills when the writer is behind is taken from the
// spare chunks (or allocated) instead of waiting. Only at safe_point() (between
// sector loads, outside pulses and timed sequences) does it wait for the writer to
// catch up.
//
// After a fault signal, emergency_dump() hands what is buffered and a last sample of
// the power-off state to write(2) from the handler: the writer thread is stopped at
// the end of the write it is in (it never starts another), and the handler writes the
// rest of that chunk and everything queued after it.
class Trace {
 public:
  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // Takes the open file (a descriptor it closes from here on) and writes the header;
  // name is the file's name for messages.
  void open(int fd, std::string name = "");
  // Writes out what is buffered and closes the file (also when the program unwinds
  // after a signal, so that the file ends with the last state of the lines).
  void close();
  // Writes out what is buffered and waits until it is in the file; the file stays open.
  void flush();
  bool is_open() const { return fd_ >= 0; }
  // The first write error as a message with the file's name and the reason, or ""
  // (the trace stops at a failed write). Complete after flush() or close().
  const std::string& error() const { return error_; }

  // Waits for the writer when it is behind. Call only where a pause of the port thread
  // cannot harm a chip: between sector loads, outside pulses and timed sequences.
  void safe_point() {
    if (fd_ >= 0 && queued() > kBehindChunks) [[unlikely]] catch_up();
  }
  // From a fault signal's handler, once: the complete buffered samples, then one that
  // gives the port's lines with control and data (the registers' idle values) at the
  // time at (or just after the last sample), written with write(2). Async-signal-safe.
  void emergency_dump(Time at, uint8_t control, uint8_t data);

  // A sample that changes nothing (most status reads) costs a compare here.
  void sample(Time at, const TraceSample& s) { sample(at, pack(s)); }
  // The same sample as its word (pack()).
  void sample(Time at, uint32_t key) {
    if (key == key_ || !cur_) return;
    // Most samples: port lines or status bits moved while the board leaves the bus and
    // nothing else did (the bus lines above line_d2 are z then), at a later time. Each
    // of those bits is a new level of its signal; write_sample() would write the same.
    const uint32_t changed = key ^ key_;
    if (key_ == kNoKey || (key & kDriven) || (changed & ~(kLines | kIdleBus)) != 0 || at <= stamped_ ||
        kChunkBytes - used_ < kSampleBytes) [[unlikely]] {
      write_sample(at, key);
      return;
    }
    key_ = key;
    const uint32_t lines = changed & kLines;
    if (lines == 0) return;
    char* out = stamp(cur_ + used_, at);
    for (uint32_t bits = lines; bits; bits &= bits - 1) {
      const int bit = __builtin_ctz(bits);
      out = record(out, (key & (1u << bit)) ? '1' : '0', kLineIds[bit]);
    }
    set_used(out);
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
  // The buffer: chunks of kChunkBytes, kSpareChunks of them made (and touched) when
  // the file opens; the port thread waits at a safe point while more than
  // kBehindChunks wait for the writer. More are allocated only when a stretch between
  // safe points fills all of them; at most kMaxChunks exist.
  static constexpr size_t kChunkBytes = 1u << 20;
  static constexpr size_t kSpareChunks = 12, kBehindChunks = 4, kMaxChunks = 1024;
  // Room for one sample: the time stamp's fixed-size copy, every signal, and the byte
  // past the last record.
  static constexpr size_t kSampleBytes = 32 + 3 * kSignals;
  static constexpr uint32_t kNoKey = ~0u;  // no sample since the header
  // Bits of the word: the port's lines and status bits, the bus above line_d2, and
  // data_driven.
  static constexpr uint32_t kLines = 0x307Fu, kIdleBus = 0x0F80u, kDriven = 0x4000u;
  // The identifiers of the signals of those lines and status bits.
  static constexpr char kLineIds[14] = {'A', 'C', 'D', 'E', 'F', 'G', 'H', 0, 0, 0, 0, 0, 'J', 'K'};
  struct Chunk {
    char* data;
    size_t used;
  };
  void write_sample(Time at, uint32_t key);
  void put(const char* text, size_t n);
  void set_used(const char* end) {
    // A signal handler on this thread sees the records before the count that ends them.
    std::atomic_signal_fence(std::memory_order_release);
    used_ = static_cast<size_t>(end - cur_);
  }
  size_t queued() const {
    return queue_tail_.load(std::memory_order_relaxed) - queue_head_.load(std::memory_order_acquire);
  }
  void next_chunk();
  void catch_up();
  void stop_writer();
  void writer_loop();
  bool write_out(const char* data, size_t n, bool from_handler);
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
  std::string name_;
  std::string error_;
  char* cur_ = nullptr;  // the chunk being filled, and its bytes in use
  size_t used_ = 0;
  std::vector<std::unique_ptr<char[]>> chunks_;  // every chunk made
  // Full chunks for the writer (the port thread adds at the tail, the writer takes
  // from the head) and empty ones back (the other way round): single-producer,
  // single-consumer rings.
  std::array<Chunk, kMaxChunks> queue_{};
  std::atomic<uint64_t> queue_head_{0}, queue_tail_{0};
  std::array<char*, kMaxChunks> free_{};
  std::atomic<uint64_t> free_head_{0}, free_tail_{0};
  std::atomic<size_t> head_done_{0};  // bytes of the head chunk in the file
  std::atomic<int> write_errno_{0};   // the writer's first failure
  std::atomic<bool> stopping_{false};
  // The handler's claim on the file, and whether the writer is inside a write(2): each
  // sets its own flag, then reads the other's.
  std::atomic<bool> taken_over_{false}, writing_{false};
  std::thread writer_;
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
