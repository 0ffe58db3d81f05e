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
//
// Real-time scheduling and locked memory are refused, so that a test never runs a
// busy-waiting SCHED_FIFO process.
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
#include <cstdlib>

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

__attribute__((constructor)) void start() {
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
  switch (request) {
    case PPEXCL:
    case PPCLAIM:
    case PPRELEASE:
      return 0;
    case PPWCONTROL:
      g_control = *byte;
      log_write('C', *byte);
      return 0;
    case PPWDATA:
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

extern "C" int sched_setscheduler(pid_t, int, const struct sched_param*) {
  errno = EPERM;
  return -1;
}

extern "C" int mlockall(int) {
  errno = EPERM;
  return -1;
}
