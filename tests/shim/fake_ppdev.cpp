// A stand-in for the Linux parallel-port driver, preloaded into the program by the
// end-to-end tests of the real-board path. The ppdev ioctls, on whatever file the
// program opened as its port, answer as a printer port with a board behind it: the
// loop-back of line_d0 to serial_in while Vcc is on, and a read-back register that
// loads a fixed chip byte while line_d1 is high and shifts it out, bit 7 first, on
// each falling edge of line_d2. Every register write is logged.
//
//   FAKE_PPDEV_LOG   the log: one line per write, "C0D" (control) or "D04" (data),
//                    kept in a shared file mapping, so that it is written without a
//                    system call (the program's signal handler writes the port too)
//                    and stays complete however the process ends. The file ends in
//                    NUL bytes after the last line.
//   FAKE_PPDEV_READ  the byte every read of the chip gives, two hex digits (default 00)
//   FAKE_PPDEV_STALL a hex address: the first write strobe with the board driving the
//                    bus while the address register holds it sleeps inside its control
//                    write (FAKE_PPDEV_STALL_US microseconds, default 2000), as a
//                    preempted program would stop there. With it set the log also
//                    has a line "S<address, 5 hex digits><byte>" at each such strobe and
//                    "W<ms>" before a write that follows the one before by 10 ms or more.
//   FAKE_PPDEV_ACCESS_NS  each register access busy-waits this long (default 0), as
//                    the bus cycles of a real port take their time
//
// Real-time scheduling and locked memory are refused, so that a test never runs a
// busy-waiting SCHED_FIFO process (FAKE_PPDEV_REALTIME=1 lets them through, for a
// measurement by hand with tarn check --timing).
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ioctl.h>
#include <linux/ppdev.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr size_t kChunk = 4u << 20;
constexpr size_t kReserve = 64u << 10;  // room kept for writes from a signal handler

int g_log_fd = -1;
char* g_log = nullptr;
size_t g_size = 0;
size_t g_used = 0;

uint8_t g_control = 0x0C, g_data = 0;
uint8_t g_chip_byte = 0x00;
uint8_t g_shift = 0xFF;
uint32_t g_address = 0;  // the board's address shift register
bool g_record = false;   // FAKE_PPDEV_STALL given
bool g_stall_armed = false;
uint32_t g_stall_at = 0;
unsigned g_stall_us = 2000;
uint64_t g_last_write_ns = 0;
uint64_t g_access_ns = 0;

using IoctlFn = int (*)(int, unsigned long, void*);
IoctlFn g_real_ioctl = nullptr;

bool grow() {
  const size_t size = g_size + kChunk;
  if (ftruncate(g_log_fd, static_cast<off_t>(size)) != 0) return false;
  void* p = g_log ? mremap(g_log, g_size, size, MREMAP_MAYMOVE)
                  : mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, g_log_fd, 0);
  if (p == MAP_FAILED) return false;
  g_log = static_cast<char*>(p);
  g_size = size;
  return true;
}

void log_write(char reg, uint8_t value) {
  if (!g_log || (g_size - g_used < kReserve && !grow()) || g_size - g_used < 4) return;
  static const char kHex[] = "0123456789ABCDEF";
  char* at = g_log + g_used;
  at[0] = reg;
  at[1] = kHex[value >> 4];
  at[2] = kHex[value & 15];
  at[3] = '\n';
  g_used += 4;
}

void log_text(const char* text, size_t n) {
  if (!g_log || (g_size - g_used < kReserve && !grow()) || g_size - g_used < n) return;
  for (size_t i = 0; i < n; ++i) g_log[g_used + i] = text[i];
  g_used += n;
}

uint64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// The record's quiet times: a line before a write that comes 10 ms or more after the
// one before.
void note_quiet() {
  if (!g_record) return;
  const uint64_t now = now_ns();
  if (g_last_write_ns != 0 && now - g_last_write_ns >= 10000000ull) {
    char line[32];
    const int n = std::snprintf(line, sizeof line, "W%llu\n",
                                static_cast<unsigned long long>((now - g_last_write_ns) / 1000000ull));
    log_text(line, static_cast<size_t>(n));
  }
  g_last_write_ns = now;
}

// A write strobe while the board drives the bus: recorded, and the one stall.
void strobe_asserted() {
  char line[16];
  const int n = std::snprintf(line, sizeof line, "S%05X%02X\n", g_address, g_data);
  log_text(line, static_cast<size_t>(n));
  if (g_stall_armed && g_address == g_stall_at) {
    g_stall_armed = false;
    usleep(g_stall_us);
    g_last_write_ns = now_ns();
  }
}

__attribute__((constructor)) void start() {
  if (const char* at = std::getenv("FAKE_PPDEV_STALL")) {
    g_record = g_stall_armed = true;
    g_stall_at = static_cast<uint32_t>(std::strtoul(at, nullptr, 16));
  }
  if (const char* ns = std::getenv("FAKE_PPDEV_ACCESS_NS")) g_access_ns = std::strtoull(ns, nullptr, 10);
  if (const char* us = std::getenv("FAKE_PPDEV_STALL_US")) g_stall_us = static_cast<unsigned>(std::strtoul(us, nullptr, 10));
  g_real_ioctl = reinterpret_cast<IoctlFn>(dlsym(RTLD_NEXT, "ioctl"));
  if (const char* byte = std::getenv("FAKE_PPDEV_READ"))
    g_chip_byte = static_cast<uint8_t>(std::strtoul(byte, nullptr, 16));
  const char* path = std::getenv("FAKE_PPDEV_LOG");
  if (!path) return;
  g_log_fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Out of the way of the standard descriptors: this runs before the program's main,
  // and a test that starts it with 0, 1 or 2 closed must find them closed.
  if (g_log_fd >= 0 && g_log_fd < 3) {
    const int high = fcntl(g_log_fd, F_DUPFD_CLOEXEC, 10);
    close(g_log_fd);
    g_log_fd = high;
  }
  if (g_log_fd >= 0) grow();
}

void write_data(uint8_t value) {
  const uint8_t old = g_data;
  g_data = value;
  // The address register shifts line_d1 in on each rising line_d0 while the board
  // leaves the bus (control bit 1 clear).
  if ((value & 0x01) && !(old & 0x01) && !(g_control & 0x02))
    g_address = ((g_address << 1) | ((value & 0x02) ? 1u : 0u)) & 0x7FFFF;
  if (value & 0x02) {
    g_shift = g_chip_byte;  // load while line_d1 is high
  } else if ((old & 0x04) && !(value & 0x04)) {
    g_shift = static_cast<uint8_t>(g_shift << 1 | 1);
  }
  log_write('D', value);
}

uint8_t status() {
  const bool powered = g_control & 0x04;
  uint8_t s = 0x3F;
  if (!(powered && (g_data & 0x01))) s |= 0x80;  // serial_in, inverted
  if (!(g_shift & 0x80)) s |= 0x40;              // read_line: 0 for a 1 bit
  return s;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  auto* byte = static_cast<uint8_t*>(arg);
  if (g_access_ns != 0 && (request == PPWCONTROL || request == PPWDATA || request == PPRSTATUS)) {
    const uint64_t end = now_ns() + g_access_ns;
    while (now_ns() < end) {
    }
  }
  switch (request) {
    case PPEXCL:
    case PPCLAIM:
    case PPRELEASE:
      return 0;
    case PPWCONTROL: {
      note_quiet();
      const bool strobe = (*byte & 0x0A) == 0x0A && (g_control & 0x0A) != 0x0A;
      g_control = *byte;
      log_write('C', *byte);
      if (g_record && strobe) strobe_asserted();
      return 0;
    }
    case PPWDATA:
      note_quiet();
      write_data(*byte);
      return 0;
    case PPRSTATUS:
      *byte = status();
      return 0;
    case PPRCONTROL:
      *byte = g_control;
      return 0;
    case PPRDATA:
      *byte = g_data;
      return 0;
    default:
      if (!g_real_ioctl) {
        errno = ENOSYS;
        return -1;
      }
      return g_real_ioctl(fd, request, arg);
  }
}

namespace {
bool realtime_allowed() {
  const char* allow = std::getenv("FAKE_PPDEV_REALTIME");
  return allow && allow[0] == '1';
}
}  // namespace

extern "C" int sched_setscheduler(pid_t pid, int policy, const struct sched_param* param) {
  if (realtime_allowed()) {
    using Fn = int (*)(pid_t, int, const struct sched_param*);
    if (auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "sched_setscheduler"))) return real(pid, policy, param);
  }
  errno = EPERM;
  return -1;
}

extern "C" int mlockall(int flags) {
  if (realtime_allowed()) {
    using Fn = int (*)(int);
    if (auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "mlockall"))) return real(flags);
  }
  errno = EPERM;
  return -1;
}
