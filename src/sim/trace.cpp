#include "sim/trace.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace sim {

namespace {

struct Signal {
  const char* scope;
  const char* name;
  char id;
  int width;
};

// Identifiers avoid b, B, r and R, which start vector and real values.
constexpr Signal kSignalTable[] = {
    {"port", "vpp_off", 'A', 1},     {"port", "data_drive", 'C', 1}, {"port", "vcc_on", 'D', 1},
    {"port", "chip_strobe", 'E', 1}, {"port", "line_d0", 'F', 1},    {"port", "line_d1", 'G', 1},
    {"port", "line_d2", 'H', 1},     {"port", "read_line", 'J', 1},
    {"port", "serial_in", 'K', 1},   {"socket", "sda", 'L', 1},      {"socket", "scl", 'M', 1},
    {"socket", "cs", 'N', 1},        {"socket", "sk", 'O', 1},       {"socket", "di", 'P', 1},
    {"socket", "do", 'Q', 1},        {"socket", "pic_clock", 'S', 1}, {"socket", "pic_data", 'T', 1},
    // The data bus, one wire a bit (sigrok's VCD reader takes no vectors).
    {"port", "data0", 'U', 1},       {"port", "data1", 'V', 1},      {"port", "data2", 'W', 1},
    {"port", "data3", 'X', 1},       {"port", "data4", 'Y', 1},      {"port", "data5", 'Z', 1},
    {"port", "data6", 'a', 1},       {"port", "data7", 'c', 1},
};
enum { kVppOff, kDataDrive, kVccOn, kChipStrobe, kD0, kD1, kD2, kReadLine, kSerialIn,
       kSda, kScl, kCs, kSk, kDi, kDo, kPicClock, kPicData, kData0 };
static_assert(sizeof kSignalTable / sizeof kSignalTable[0] == kData0 + 8);

// The signal, and its identifier (Trace::kLineIds, checked against these), of each bit
// of a sample's word that is a port line or a status bit (bits 0-6, 12, 13).
constexpr int kLineSignal[14] = {kVppOff, kDataDrive, kVccOn, kChipStrobe, kD0, kD1, kD2,
                                 -1, -1, -1, -1, -1, kReadLine, kSerialIn};
constexpr auto kLineId = [] {
  std::array<char, 14> ids{};
  for (int bit = 0; bit < 14; ++bit)
    if (kLineSignal[bit] >= 0) ids[bit] = kSignalTable[kLineSignal[bit]].id;
  return ids;
}();

char level(bool v) { return v ? '1' : '0'; }
char level_if(bool relevant, bool v) { return relevant ? level(v) : 'x'; }

using trace_detail::kDigitPairs;

// The decimal digits of v written backwards from end; returns where they start.
char* decimal(uint64_t v, char* end) {
  while (v >= 100) {
    const uint64_t pair = v % 100;
    v /= 100;
    end -= 2;
    end[0] = kDigitPairs[2 * pair];
    end[1] = kDigitPairs[2 * pair + 1];
  }
  if (v >= 10) {
    end -= 2;
    end[0] = kDigitPairs[2 * v];
    end[1] = kDigitPairs[2 * v + 1];
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

}  // namespace

Trace::~Trace() { close(); }

void Trace::open(int fd, std::string name) {
  close();
  error_.clear();
  name_ = std::move(name);
  // The spare chunks, touched now: no page of them is first used inside a sector load.
  while (chunks_.size() < kSpareChunks) {
    chunks_.push_back(std::make_unique<char[]>(kChunkBytes));
    std::memset(chunks_.back().get(), 0, kChunkBytes);
  }
  queue_head_ = queue_tail_ = 0;
  free_head_ = free_tail_ = 0;
  for (size_t i = 1; i < chunks_.size(); ++i) free_[free_tail_++ % kMaxChunks] = chunks_[i].get();
  cur_ = chunks_[0].get();
  used_ = 0;
  head_done_ = 0;
  write_errno_ = 0;
  stopping_ = false;
  taken_over_ = false;
  writing_ = false;
  fd_ = fd;
  writer_ = std::thread([this] { writer_loop(); });
  static_assert(kSignals == sizeof kSignalTable / sizeof kSignalTable[0]);
  static_assert([] {
    for (int bit = 0; bit < 14; ++bit)
      if (kLineIds[bit] != kLineId[bit]) return false;
    return true;
  }(), "kLineIds follows the signal table");
  std::string header = "$version tarn $end\n$timescale 1 ns $end\n";
  for (const char* scope : {"port", "socket"}) {
    header += std::string("$scope module ") + scope + " $end\n";
    for (const Signal& s : kSignalTable)
      if (std::strcmp(scope, s.scope) == 0)
        header += "$var wire " + std::to_string(s.width) + " " + s.id + " " + s.name + " $end\n";
    header += "$upscope $end\n";
  }
  header += "$enddefinitions $end\n#0\n$dumpvars\n";
  for (int i = 0; i < kSignals; ++i) {
    values_[i] = 'x';
    header += std::string("x") + kSignalTable[i].id + "\n";
  }
  header += "$end\n";
  put(header.data(), header.size());
  set_stamp(0);  // the header's #0
  key_ = kNoKey;
}

// The chunk being filled goes to the writer; the next comes from the spare ones, or
// is made when none is left. Never waits, but when kMaxChunks exist already.
void Trace::next_chunk() {
  if (used_ > 0) {
    queue_[queue_tail_.load(std::memory_order_relaxed) % kMaxChunks] = Chunk{cur_, used_};
    queue_tail_.fetch_add(1, std::memory_order_release);
  }
  const uint64_t head = free_head_.load(std::memory_order_relaxed);
  char* next = nullptr;
  if (head != free_tail_.load(std::memory_order_acquire)) {
    next = free_[head % kMaxChunks];
    free_head_.store(head + 1, std::memory_order_release);
  } else if (chunks_.size() < kMaxChunks) {
    chunks_.push_back(std::make_unique<char[]>(kChunkBytes));
    next = chunks_.back().get();
  } else {
    while (free_head_.load(std::memory_order_relaxed) == free_tail_.load(std::memory_order_acquire))
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    next = free_[head % kMaxChunks];
    free_head_.store(head + 1, std::memory_order_release);
  }
  // The handler tells a chunk that was queued but not yet replaced by its pointer.
  std::atomic_signal_fence(std::memory_order_release);
  used_ = 0;
  cur_ = next;
}

void Trace::catch_up() {
  while (queued() > kBehindChunks / 2 && write_errno_.load(std::memory_order_relaxed) == 0 &&
         !taken_over_.load(std::memory_order_relaxed))
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// Writes n bytes with write(2); false when the file failed. The writer's writes keep
// head_done_ up to date and end early, true, once the handler took the file over.
bool Trace::write_out(const char* data, size_t n, bool from_handler) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd_, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (!from_handler) write_errno_.store(w < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<size_t>(w);
    if (!from_handler) {
      head_done_.store(done);
      if (taken_over_.load()) return true;
    }
  }
  return true;
}

// A chunk's whole round (its writes, its return to the free ring, the head moved on)
// runs with writing_ set: the handler, which sets taken_over_ before it reads
// writing_, waits for the round to end. The writer stops after the write(2) it is in.
void Trace::writer_loop() {
  for (;;) {
    const uint64_t head = queue_head_.load(std::memory_order_relaxed);
    if (head == queue_tail_.load(std::memory_order_acquire)) {
      if (stopping_.load(std::memory_order_acquire)) {
        if (head == queue_tail_.load(std::memory_order_acquire)) return;
        continue;
      }
      // Polled, not woken: waking it would be a system call of the port thread.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    writing_.store(true);
    if (taken_over_.load()) {
      writing_.store(false);
      return;
    }
    const Chunk c = queue_[head % kMaxChunks];
    if (write_errno_.load(std::memory_order_relaxed) == 0) {
      write_out(c.data + head_done_.load(), c.used - head_done_.load(), false);
      if (taken_over_.load()) {
        writing_.store(false);
        return;  // the rest of the chunk is the handler's
      }
    }
    free_[free_tail_.load(std::memory_order_relaxed) % kMaxChunks] = c.data;
    free_tail_.fetch_add(1, std::memory_order_release);
    head_done_.store(0);
    queue_head_.store(head + 1, std::memory_order_release);
    writing_.store(false);
  }
}

void Trace::stop_writer() {
  if (!writer_.joinable()) return;
  stopping_.store(true, std::memory_order_release);
  writer_.join();
}

void Trace::flush() {
  if (fd_ < 0) return;
  next_chunk();
  while (queued() > 0 && write_errno_.load(std::memory_order_relaxed) == 0)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  if (const int e = write_errno_.load(); e != 0 && error_.empty())
    error_ = "cannot write the trace file " + name_ + ": " + std::strerror(e);
}

void Trace::close() {
  if (fd_ < 0) return;
  next_chunk();
  stop_writer();
  int e = write_errno_.load();
  if (::close(fd_) != 0 && e == 0 && errno != EINTR) e = errno;
  if (e != 0 && error_.empty()) error_ = "cannot write the trace file " + name_ + ": " + std::strerror(e);
  fd_ = -1;
  cur_ = nullptr;
  used_ = 0;
}

void Trace::emergency_dump(Time at, uint8_t control, uint8_t data) {
  if (fd_ < 0 || taken_over_.exchange(true)) return;
  // The writer finishes the write(2) it is in (a second at most here) and starts none.
  for (int waited = 0; writing_.load(); ++waited) {
    if (waited == 1000) return;  // stuck on the file: leave it as it is
    struct timespec ms {0, 1000000};
    nanosleep(&ms, nullptr);
  }
  // What the writer left: the rest of the head chunk, the queued chunks, then the
  // chunk being filled unless it was queued already.
  const uint64_t head = queue_head_.load(), tail = queue_tail_.load();
  bool ok = true;
  for (uint64_t i = head; ok && i < tail; ++i) {
    const Chunk& c = queue_[i % kMaxChunks];
    const size_t from = i == head ? std::min(head_done_.load(), c.used) : 0;
    if (write_errno_.load() == 0) ok = write_out(c.data + from, c.used - from, true);
  }
  const bool cur_queued = tail > head && queue_[(tail - 1) % kMaxChunks].data == cur_;
  if (ok && write_errno_.load() == 0 && cur_ && !cur_queued && used_ > 0) ok = write_out(cur_, used_, true);
  if (!ok || write_errno_.load() != 0) return;
  // The last sample: every port line as the idle registers give it, the bus released.
  char text[kSampleBytes];
  if (at <= stamped_) at = stamped_ + 1;
  set_stamp(at);
  std::memcpy(text, stamp_text_, sizeof stamp_text_);
  char* out = text + stamp_len_;
  const uint32_t key = (control & 0x0Fu) | static_cast<uint32_t>(data) << 4;
  for (int bit = 0; bit < 7; ++bit) out = record(out, (key & (1u << bit)) ? '1' : '0', kLineIds[bit]);
  const bool driven = control & 0x02;
  for (int bit = 0; bit < 8; ++bit)
    out = record(out, driven ? level(data & (1u << bit)) : 'z', kSignalTable[kData0 + bit].id);
  write_out(text, static_cast<size_t>(out - text), true);
}

void Trace::put(const char* text, size_t n) {
  while (n > 0) {
    if (used_ == kChunkBytes) next_chunk();
    const size_t chunk = std::min(n, kChunkBytes - used_);
    std::memcpy(cur_ + used_, text, chunk);
    used_ += chunk;
    text += chunk;
    n -= chunk;
  }
}

// A stamp 10 us or more after the last, or one that carries into the digits above the
// last four: one more there, or the time formatted anew.
char* Trace::stamp_far(char* out, Time at) {
  const Time since = at - stamped_;
  if (since < 10000 && !short_stamp_) {
    char* digit = stamp_text_ + stamp_len_ - 6;  // the last digit above the four
    while (*digit == '9' && digit != stamp_text_ + 1) *digit-- = '0';
    if (*digit != '9') {  // else all nines: one digit more
      ++*digit;
      return put_stamp(out, at, lower_ + static_cast<uint32_t>(since) - 10000);
    }
  }
  set_stamp(at);
  std::memcpy(out, stamp_text_, sizeof stamp_text_);
  return out + stamp_len_;
}

// The stamp record of this time, formatted in full.
void Trace::set_stamp(Time at) {
  stamped_ = at;
  const uint64_t upper = at / 10000;
  lower_ = static_cast<uint32_t>(at % 10000);
  short_stamp_ = upper == 0;
  char digits[24];
  char* const end = digits + sizeof digits;
  char* start;
  if (short_stamp_) {
    start = decimal(lower_, end);
  } else {
    std::memcpy(end - 4, &kDigitPairs[2 * (lower_ / 100)], 2);
    std::memcpy(end - 2, &kDigitPairs[2 * (lower_ % 100)], 2);
    start = decimal(upper, end - 4);
  }
  const auto n = static_cast<size_t>(end - start);
  static_assert(sizeof digits + 2 <= sizeof stamp_text_);
  stamp_text_[0] = '#';
  std::memcpy(stamp_text_ + 1, start, n);
  stamp_text_[n + 1] = '\n';
  stamp_len_ = static_cast<uint32_t>(n + 2);
}

void Trace::write_sample(Time at, uint32_t key) {
  if (kChunkBytes - used_ < kSampleBytes) next_chunk();
  if (at < stamped_) at = stamped_;  // VCD times never go back
  // After the header every signal is x: the first sample gives them all.
  const uint32_t diff = key_ == kNoKey ? ~0u : key ^ key_;
  key_ = key;
  out_ = cur_ + used_;
  at_ = at;
  // The port side: a bit that changed (or the first sample, after x) is a new value of
  // its signal. The port's lines: bits 0-6 of the word are kVppOff .. kD2.
  for (uint32_t bits = diff & 0x7Fu; bits; bits &= bits - 1) {
    const int bit = __builtin_ctz(bits);
    emit_new(kVppOff + bit, level(key & (1u << bit)));
  }
  // The data bus: every wire when the board starts or stops driving it, else the
  // bits that changed while it drives.
  const bool driven = key & kDriven;
  uint32_t bus = (diff & kDriven) ? 0xFFu : (driven ? (diff >> 4) & 0xFFu : 0);
  for (; bus; bus &= bus - 1) {
    const int bit = __builtin_ctz(bus);
    emit_new(kData0 + bit, driven ? level(key & (0x10u << bit)) : 'z');
  }
  if (diff & 0x1000u) emit_new(kReadLine, level(key & 0x1000u));
  if (diff & 0x2000u) emit_new(kSerialIn, level(key & 0x2000u));
  // The socket side: each signal only when its level changed.
  if (diff & 0x3F8000u) {
    const auto kind = static_cast<SocketKind>((key >> 15) & 7u);
    const bool clock = key & (1u << 18), data_line = key & (1u << 19);
    const bool cs = key & (1u << 20), chip_out = key & (1u << 21);
    const bool i2c = kind == SocketKind::I2c;
    const bool mw = kind == SocketKind::Microwire;
    const bool pic = kind == SocketKind::Pic;
    emit(kSda, level_if(i2c, data_line));
    emit(kScl, level_if(i2c, clock));
    emit(kCs, level_if(mw, cs));
    emit(kSk, level_if(mw, clock));
    emit(kDi, level_if(mw, data_line));
    emit(kDo, level_if(mw, chip_out));
    emit(kPicClock, level_if(pic, clock));
    emit(kPicData, level_if(pic, data_line));
  }
  set_used(out_);
}

// A socket signal's value, written when it changed.
void Trace::emit(int signal, char value) {
  if (values_[signal] == value) return;
  values_[signal] = value;
  emit_new(signal, value);
}

// A new value of a signal, after the time stamp when it is the first at this time.
void Trace::emit_new(int signal, char value) {
  if (at_ != stamped_) out_ = stamp(out_, at_);
  out_ = record(out_, value, kSignalTable[signal].id);
}

}  // namespace sim
