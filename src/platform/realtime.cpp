#include "platform/realtime.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/ppdev.h"

namespace platform {

namespace {

// Low among real-time priorities: enough to keep ordinary processes from
// stretching a wait, below the kernel's own interrupt threads.
constexpr int kPriority = 10;

// The note's lines: "tarn: " goes in front of the first, the others are indented as
// far, and none is wider than 79 columns.
constexpr size_t kNoteWidth = 73;
constexpr const char* kNoteIndent = "      ";

std::string wrapped(std::string_view text) {
  std::string out, line;
  while (!text.empty()) {
    const size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    if (!line.empty() && line.size() + 1 + word.size() > kNoteWidth) {
      out += line + "\n" + kNoteIndent;
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
    text = end == std::string_view::npos ? "" : text.substr(end + 1);
  }
  return out + line;
}

}  // namespace

RealtimeCalls realtime_calls{::sched_setscheduler, ::mlockall, ::geteuid};

bool request_realtime(std::string& note) {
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
  if (missing.empty()) return true;
  // Root refused (a container, a systemd unit) lacks a capability or meets a limit.
  const std::string remedy =
      realtime_calls.geteuid() == 0
          ? "Even root is refused them here: the process lacks the capability "
            "(CAP_SYS_NICE, CAP_IPC_LOCK, as in a container) or meets a limit (ulimit -r, "
            "ulimit -l); grant those, or run Tarn outside the container."
          : "The README (Real boards) says how to allow both to the lp group; root has "
            "them too.";
  note = wrapped("running without " + missing +
                 ": while other programs keep the processor busy, a wait on the board may "
                 "last tens of milliseconds longer than asked, enough to end an AT29C sector "
                 "load early and write it wrong. " + remedy);
  return false;
}

}  // namespace platform
