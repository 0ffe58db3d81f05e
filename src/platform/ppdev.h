// The system calls behind the real-board backends, as a table so that tests can put
// fakes in their place: ppdev (open, ioctl, close of /dev/parportN), direct port I/O
// (ioperm, outb, inb, geteuid) and the real-time requests (sched_setscheduler, mlockall).
#pragma once
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

struct PpdevCalls {
  int (*open)(const char* path, int flags);
  int (*ioctl)(int fd, unsigned long request, void* arg);  // arg may be null
  int (*close)(int fd);
};

struct DirectIoCalls {
  int (*ioperm)(unsigned long from, unsigned long count, int on);  // null: not an x86 host
  void (*outb)(uint8_t value, uint16_t port);
  uint8_t (*inb)(uint16_t port);
  uid_t (*geteuid)();  // a refusal means something else to root
};

struct RealtimeCalls {
  int (*setscheduler)(pid_t pid, int policy, const struct sched_param* param);
  int (*mlockall)(int flags);
  uid_t (*geteuid)() = ::geteuid;  // root refused means a missing capability or limit
};

// The system's own calls by default.
extern PpdevCalls ppdev_calls;
extern DirectIoCalls direct_io_calls;
extern RealtimeCalls realtime_calls;

// The register values of the board's idle state (socket unpowered): control 0x09
// (vpp_off and chip_strobe set, which the port's inverted pins turn into Vpp off and
// the strobe released), data 0x04 (line_d2 at rest).
constexpr uint8_t kIdleControl = 0x09;
constexpr uint8_t kIdleData = 0x04;
constexpr int kAddressBits = 19;

// Busy-waits one tick of the PC timer on CLOCK_MONOTONIC. Async-signal-safe.
void pause_tick();

// The board's idle state written through write(register offset, value): control
// first (Vcc and Vpp off at once), then data, then 19 zero bits shifted into the
// address register (line_d1 low, a rising edge of line_d0 per bit, a tick between
// line changes). Async-signal-safe when write is.
template <class Write>
void write_idle_state(Write write) {
  constexpr uint8_t kClockHigh = kIdleData | 0x01;  // line_d0 up
  write(2, kIdleControl);
  write(0, kIdleData);
  for (int bit = 0; bit < kAddressBits; ++bit) {
    pause_tick();
    write(0, kClockHigh);
    pause_tick();
    write(0, kIdleData);
    pause_tick();
  }
}

}  // namespace platform
