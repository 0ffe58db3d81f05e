#include "platform/realtime.h"

#include <sched.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>

#include "platform/ppdev.h"

namespace platform {

namespace {

// Low among real-time priorities: enough to keep ordinary processes from
// stretching a wait, below the kernel's own interrupt threads.
constexpr int kPriority = 10;

}  // namespace

RealtimeCalls realtime_calls{::sched_setscheduler, ::mlockall};

void request_realtime(std::string& note) {
  note.clear();
  sched_param param{};
  param.sched_priority = kPriority;
  std::string missing;
  if (realtime_calls.setscheduler(0, SCHED_FIFO, &param) != 0)
    missing = std::string("real-time scheduling (") + std::strerror(errno) + ")";
  if (realtime_calls.mlockall(MCL_CURRENT | MCL_FUTURE) != 0) {
    if (!missing.empty()) missing += " and ";
    missing += std::string("locked memory (") + std::strerror(errno) + ")";
  }
  if (missing.empty()) return;
  note = "tarn: running without " + missing +
         ": waits on the board may run longer than asked; run as root for exact timing";
}

}  // namespace platform
