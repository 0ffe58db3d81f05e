// The system calls behind the real-board backends, as a table so that tests can put
// fakes in their place: ppdev (open, ioctl, close of /dev/parportN), direct port I/O
// (ioperm, outb, inb) and the real-time requests (sched_setscheduler, mlockall).
#pragma once
#include <sched.h>
#include <sys/types.h>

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
};

struct RealtimeCalls {
  int (*setscheduler)(pid_t pid, int policy, const struct sched_param* param);
  int (*mlockall)(int flags);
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

}  // namespace platform
