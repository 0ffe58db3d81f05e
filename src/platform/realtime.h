// Real boards: every wait is a busy-wait on the real clock, so the process asks for
// real-time scheduling (SCHED_FIFO) and locks its memory when it may. Without them it
// still runs, and the note says so (for stderr, once, before the screen starts).
#pragma once
#include <string>

namespace platform {

// True (note cleared) when both were granted; else false, with one line in note saying
// what is missing and why.
bool request_realtime(std::string& note);

}  // namespace platform
