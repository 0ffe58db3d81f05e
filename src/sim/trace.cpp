#include "sim/trace.h"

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

char level(bool v) { return v ? '1' : '0'; }
char level_if(bool relevant, bool v) { return relevant ? level(v) : 'x'; }

}  // namespace

Trace::~Trace() { close(); }

bool Trace::open(const std::string& path, std::string& error) {
  close();
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = "cannot write the trace file " + path + ": " + std::strerror(errno);
    return false;
  }
  error.clear();
  static_assert(kSignals == sizeof kSignalTable / sizeof kSignalTable[0]);
  std::fputs("$version tarn $end\n$timescale 1 ns $end\n", file_);
  for (const char* scope : {"port", "socket"}) {
    std::fprintf(file_, "$scope module %s $end\n", scope);
    for (const Signal& s : kSignalTable)
      if (std::strcmp(scope, s.scope) == 0) std::fprintf(file_, "$var wire %d %c %s $end\n", s.width, s.id, s.name);
    std::fputs("$upscope $end\n", file_);
  }
  std::fputs("$enddefinitions $end\n#0\n$dumpvars\n", file_);
  for (int i = 0; i < kSignals; ++i) {
    values_[i] = 'x';
    std::fprintf(file_, "x%c\n", kSignalTable[i].id);
  }
  std::fputs("$end\n", file_);
  stamped_ = 0;
  return true;
}

void Trace::close() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
}

void Trace::set(int signal, char value, Time at) {
  if (values_[signal] == value) return;
  if (at != stamped_) {
    std::fprintf(file_, "#%llu\n", static_cast<unsigned long long>(at));
    stamped_ = at;
  }
  values_[signal] = value;
  std::fprintf(file_, "%c%c\n", value, kSignalTable[signal].id);
}

void Trace::sample(Time at, const TraceSample& s) {
  if (!file_) return;
  if (at < stamped_) at = stamped_;  // VCD times never go back
  set(kVppOff, level(s.control & 0x01), at);
  set(kDataDrive, level(s.control & 0x02), at);
  set(kVccOn, level(s.control & 0x04), at);
  set(kChipStrobe, level(s.control & 0x08), at);
  set(kD0, level(s.data & 0x01), at);
  set(kD1, level(s.data & 0x02), at);
  set(kD2, level(s.data & 0x04), at);
  for (int i = 0; i < 8; ++i) set(kData0 + i, s.data_driven ? level(s.data & (1 << i)) : 'z', at);
  set(kReadLine, level(s.status & 0x40), at);
  set(kSerialIn, level(s.status & 0x80), at);

  const bool i2c = s.kind == SocketKind::I2c;
  const bool mw = s.kind == SocketKind::Microwire;
  const bool pic = s.kind == SocketKind::Pic;
  set(kSda, level_if(i2c, s.data_line), at);
  set(kScl, level_if(i2c, s.clock), at);
  set(kCs, level_if(mw, s.cs), at);
  set(kSk, level_if(mw, s.clock), at);
  set(kDi, level_if(mw, s.data_line), at);
  set(kDo, level_if(mw, s.chip_out), at);
  set(kPicClock, level_if(pic, s.clock), at);
  set(kPicData, level_if(pic, s.data_line), at);
}

}  // namespace sim
