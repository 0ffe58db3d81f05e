// Real boards: every wait is a busy-wait on the real clock, so the process asks for
// real-time scheduling (SCHED_FIFO) and locks its memory when it may. Without them it
// still runs, and the note says so (for stderr, once, before the screen starts).
#pragma once
#include <string>

namespace platform {

// note: empty when both were granted, else one line saying what is missing and why.
void request_realtime(std::string& note);

}  // namespace platform
