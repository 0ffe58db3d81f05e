/*
 * Asks for a real-time priority and for locked memory, and joins the refusals into one note. The
 * two requests are independent: when the first is refused the second is still made, and what was
 * granted stays in force even if the result is false.
 */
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

bool request_realtime(std::string& note) {
  note.clear();
  sched_param param{};
  param.sched_priority = kPriority;
  std::string missing;
  // Pid 0 means the caller itself; errno is read here, before mlockall can overwrite it.
  if (realtime_calls.setscheduler(0, SCHED_FIFO, &param) != 0)
    missing = std::string("real-time scheduling (") + std::strerror(errno) + ")";
  // MCL_FUTURE extends the lock to pages mapped later, which MCL_CURRENT alone would leave out.
  if (realtime_calls.mlockall(MCL_CURRENT | MCL_FUTURE) != 0) {
    if (!missing.empty()) missing += " and ";
    missing += std::string("locked memory (") + std::strerror(errno) + ")";
  }
  if (missing.empty()) return true;
  note = "running without " + missing +
         ": while other programs keep the processor busy, a wait on the board may last "
         "tens of milliseconds longer than asked, enough to end an AT29C sector load early "
         "and write it wrong. The README (Real boards) says how to allow both to the lp "
         "group, or run as root";
  return false;
}

}  // namespace platform
