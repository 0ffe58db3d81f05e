#include "sim/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// The order in which a sample's changes are written (as they were always written:
// the port's lines, the data bus, the status bits, the socket side).
constexpr int kWriteOrder[] = {kVppOff, kDataDrive, kVccOn,   kChipStrobe, kD0,       kD1,
                               kD2,     kData0,     kData0 + 1, kData0 + 2, kData0 + 3, kData0 + 4,
                               kData0 + 5, kData0 + 6, kData0 + 7, kReadLine, kSerialIn, kSda,
                               kScl,    kCs,        kSk,      kDi,         kDo,       kPicClock,
                               kPicData};

char level(bool v) { return v ? '1' : '0'; }
char level_if(bool relevant, bool v) { return relevant ? level(v) : 'x'; }

// Decimal digits of v at the end of out[0..20), returns where they start.
char* decimal(uint64_t v, char* end) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  return end;
}

}  // namespace

Trace::~Trace() { close(); }

std::string Trace::open(const std::string& path) {
  close();
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return "cannot write the trace file " + path + ": " + std::strerror(errno);
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferBytes);
  used_ = 0;
  error_.clear();
  static_assert(kSignals == sizeof kSignalTable / sizeof kSignalTable[0]);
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
  stamped_ = 0;
  return "";
}

void Trace::flush() {
  size_t done = 0;
  while (fd_ >= 0 && error_.empty() && done < used_) {
    const ssize_t n = ::write(fd_, buffer_.get() + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = std::string("trace file: ") + std::strerror(n < 0 ? errno : EIO);
      break;
    }
    done += static_cast<size_t>(n);
  }
  used_ = 0;
}

void Trace::close() {
  if (fd_ < 0) return;
  flush();
  ::close(fd_);
  fd_ = -1;
}

void Trace::put(const char* text, size_t n) {
  while (n > 0) {
    if (used_ == kBufferBytes) flush();
    const size_t chunk = std::min(n, kBufferBytes - used_);
    std::memcpy(buffer_.get() + used_, text, chunk);
    used_ += chunk;
    text += chunk;
    n -= chunk;
  }
}

void Trace::stamp(Time at) {
  char digits[24];
  char* end = digits + sizeof digits;
  *--end = '\n';
  char* start = decimal(at, end);
  *--start = '#';
  const size_t n = static_cast<size_t>(digits + sizeof digits - start);
  std::memcpy(buffer_.get() + used_, start, n);
  used_ += n;
}

void Trace::sample(Time at, const TraceSample& s) {
  if (fd_ < 0) return;
  char next[kSignals];
  next[kVppOff] = level(s.control & 0x01);
  next[kDataDrive] = level(s.control & 0x02);
  next[kVccOn] = level(s.control & 0x04);
  next[kChipStrobe] = level(s.control & 0x08);
  next[kD0] = level(s.data & 0x01);
  next[kD1] = level(s.data & 0x02);
  next[kD2] = level(s.data & 0x04);
  next[kReadLine] = level(s.status & 0x40);
  next[kSerialIn] = level(s.status & 0x80);
  const bool i2c = s.kind == SocketKind::I2c;
  const bool mw = s.kind == SocketKind::Microwire;
  const bool pic = s.kind == SocketKind::Pic;
  next[kSda] = level_if(i2c, s.data_line);
  next[kScl] = level_if(i2c, s.clock);
  next[kCs] = level_if(mw, s.cs);
  next[kSk] = level_if(mw, s.clock);
  next[kDi] = level_if(mw, s.data_line);
  next[kDo] = level_if(mw, s.chip_out);
  next[kPicClock] = level_if(pic, s.clock);
  next[kPicData] = level_if(pic, s.data_line);
  for (int i = 0; i < 8; ++i) next[kData0 + i] = s.data_driven ? level(s.data & (1 << i)) : 'z';
  if (std::memcmp(next, values_, kSignals) == 0) return;

  if (kBufferBytes - used_ < kSampleBytes) flush();
  if (at < stamped_) at = stamped_;  // VCD times never go back
  if (at != stamped_) {
    stamp(at);
    stamped_ = at;
  }
  char* out = buffer_.get() + used_;
  for (int i : kWriteOrder) {
    if (next[i] == values_[i]) continue;
    values_[i] = next[i];
    *out++ = next[i];
    *out++ = kSignalTable[i].id;
    *out++ = '\n';
  }
  used_ = static_cast<size_t>(out - buffer_.get());
}

}  // namespace sim
