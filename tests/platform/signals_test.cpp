// Signals against the real-board path: each case runs in a child process on the ppdev
// backend with faked driver calls, whose register writes land in memory shared with
// the test, and the test looks at how the child ended and what reached the port.
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/state.h"
#include "hw/port.h"
#include "platform/backend.h"
#include "platform/ppdev.h"
#include "platform/signals.h"

namespace {

// What the child wrote to the port, and how far it got.
struct Shared {
  int writes = 0;
  char reg[4096];
  uint8_t value[4096];
  int fault_on_write = -1;  // the write with this index faults (once)
  int signal_on_write = -1;  // the write with this index raises `signal` first (once)
  int signal = 0;
  int progress = 0;
  int mark = 0;  // writes before the signal
};
Shared* shared = nullptr;

int fake_open(const char*, int) { return 3; }
int fake_close(int) { return 0; }
// A real fault on purpose: the sanitizer build must let it happen.
__attribute__((no_sanitize("undefined"))) int fake_ioctl(int, unsigned long request, void* arg) {
  if (request != PPWCONTROL && request != PPWDATA) return 0;
  const int n = shared->writes;
  if (n == shared->fault_on_write) {
    shared->fault_on_write = -1;
    *static_cast<volatile int*>(nullptr) = 0;  // a fault inside the signal handler
  }
  if (n == shared->signal_on_write) {
    // The signal lands while this write is on its way: the handler's writes come
    // first, this one after them.
    shared->signal_on_write = -1;
    raise(shared->signal);
    const int m = shared->writes;
    if (m < 4096) {
      shared->reg[m] = request == PPWCONTROL ? 'C' : 'D';
      shared->value[m] = *static_cast<uint8_t*>(arg);
    }
    shared->writes = m + 1;
    return 0;
  }
  if (n < 4096) {
    shared->reg[n] = request == PPWCONTROL ? 'C' : 'D';
    shared->value[n] = *static_cast<uint8_t*>(arg);
  }
  shared->writes = n + 1;
  return 0;
}

std::string hex(uint8_t v) {
  char s[4];
  std::snprintf(s, sizeof s, "%02X", v);
  return s;
}

// The writes from index from on, as "C09 D04 ...".
std::string writes_from(int from) {
  std::string text;
  for (int i = from; i < shared->writes && i < 4096; ++i)
    text += (text.empty() ? "" : " ") + std::string(1, shared->reg[i]) + hex(shared->value[i]);
  return text;
}

// The board's idle state: control, data, 19 zero bits shifted in.
std::string idle_state() {
  std::string text = "C09 D04";
  for (int bit = 0; bit < 19; ++bit) text += " D05 D04";
  return text;
}

// The last idle sequence in the writes, or -1.
int last_idle_at() {
  for (int i = shared->writes - 1; i >= 0; --i)
    if (shared->reg[i] == 'C') return shared->value[i] == 0x09 ? i : -1;
  return -1;
}

class Signals : public ::testing::Test {
 protected:
  void SetUp() override {
    void* p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    shared = new (p) Shared;
  }
  void TearDown() override { munmap(shared, sizeof(Shared)); }

  // In a child: the program on the fake ppdev board, its signal handling installed and
  // the socket at Vcc and Vpp, as in the middle of a chip action.
  static void power_socket_on_fake_board(const std::string& trace_file = "") {
    // The test's own dispositions: a signal ignored by whoever started the tests (nohup,
    // a background job of a non-interactive shell) stays ignored by the handlers.
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGXFSZ, SIGTSTP, SIGRTMIN + 2})
      std::signal(sig, SIG_DFL);
    platform::ppdev_calls = {fake_open, fake_ioctl, fake_close};
    platform::realtime_calls = {[](pid_t, int, const sched_param*) { return errno = EPERM, -1; },
                                [](int) { return errno = EPERM, -1; }};
    state_reset();
    platform::BackendOptions options;
    options.port = "parport";
    options.trace_file = trace_file;
    if (std::string error; !platform::backend_start(options, error)) _exit(90);
    platform::signals_install();
    power_up();
    control_write(vpp_off, false);
  }

  // Runs body in a child on the faked real board with the socket powered (Vcc and
  // Vpp on) and the handlers installed; returns the child's wait status.
  template <class Body>
  int run_child(Body body, bool own_group = false, const std::string& trace_file = "") {
    const pid_t pid = fork();
    if (pid == 0) {
      if (own_group) setpgid(0, 0);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      power_socket_on_fake_board(trace_file);
      shared->progress = 1;
      body();
      _exit(0);
    }
    if (own_group) setpgid(pid, pid);
    return wait_for(pid);
  }

  static int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    return status;
  }
};

TEST_F(Signals, AFaultWritesTheIdleStateAndEndsWithTheSignal) {
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS}) {
    SCOPED_TRACE(strsignal(sig));
    shared->writes = 0;
    const int status = run_child([sig] { raise(sig); });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    ASSERT_GE(last_idle_at(), 0);
    EXPECT_EQ(writes_from(last_idle_at()), idle_state());
  }
}

// The trace of a crash shows the crash: every sample buffered before it (more than
// one chunk of the buffer, so that the writer thread has some of them and the
// handler the rest), then the port's lines as the handler left them.
TEST_F(Signals, AFaultWritesTheBufferedTraceAndThePowerOffStateToIt) {
  const std::string path = testing::TempDir() + "tarn_fault_trace_" + std::to_string(getpid()) + ".vcd";
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    SCOPED_TRACE(strsignal(sig));
    const int status = run_child(
        [sig] {
          // Lines changing with the socket powered: about 2.5 MB of trace.
          for (uint32_t a = 0; a < 4000; ++a) shift_address_fast(a);
          data_write(line_d0, true);  // the last sample before the fault
          raise(sig);
        },
        false, path);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string text;
    char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
    std::fclose(f);
    std::remove(path.c_str());
    ASSERT_GT(text.size(), 2'000'000u);
    // The samples in order: no chunk twice, none lost (the header, then vcc_on on once).
    EXPECT_EQ(text.find("$enddefinitions"), text.rfind("$enddefinitions"));
    const size_t last_stamp = text.rfind('#');
    ASSERT_NE(last_stamp, std::string::npos);
    // The last sample: vpp_off 1, data_drive 0, vcc_on 0, chip_strobe 1, line_d0..d2
    // as data 0x04, the bus released.
    const std::string tail = text.substr(text.find('\n', last_stamp) + 1);
    EXPECT_EQ(tail, "1A\n0C\n0D\n1E\n0F\n0G\n1H\nzU\nzV\nzW\nzX\nzY\nzZ\nza\nzc\n");
    // Before it: line_d0 high with the socket on, the routine's last change.
    const size_t before = text.rfind('#', last_stamp - 1);
    EXPECT_EQ(text.substr(before, last_stamp - before).find("1F\n") != std::string::npos, true)
        << text.substr(before, last_stamp - before);
    // Time stamps never go back.
    uint64_t previous = 0;
    bool ordered = true;
    for (size_t at = text.find("\n#"); at != std::string::npos; at = text.find("\n#", at + 1)) {
      const uint64_t t = std::strtoull(text.c_str() + at + 2, nullptr, 10);
      ordered = ordered && t >= previous;
      previous = t;
    }
    EXPECT_TRUE(ordered);
  }
}

TEST_F(Signals, AFaultInsideTheHandlerWritesThePortAgainAndEnds) {
  const int status = run_child([] {
    shared->fault_on_write = shared->writes + 1;  // the handler's data write faults
    raise(SIGTERM);
    power_off();  // the next access ends the routine; the child would end it by itself
    shared->progress = 2;
  });
  // SIGTERM's handler faulted after its control write: the fault handler idled the port.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(shared->progress, 1);
  ASSERT_GE(last_idle_at(), 0);
  EXPECT_EQ(writes_from(last_idle_at()), idle_state());
}

#pragma GCC diagnostic ignored "-Winfinite-recursion"
void recurse(int depth) {
  volatile char pad[4096];
  pad[0] = static_cast<char>(depth);
  recurse(depth + pad[0] + 1);
  pad[1] = 0;  // not a tail call
}

TEST_F(Signals, AnExhaustedStackStillReachesTheHandler) {
  const int status = run_child([] { recurse(0); });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  ASSERT_GE(last_idle_at(), 0);
  EXPECT_EQ(writes_from(last_idle_at()), idle_state());
}

// INT, TERM and the like: the port is idle at once; the routine ends at its next access,
// after which nothing may power the socket, and the process ends with the signal.
TEST_F(Signals, AnExitSignalEndsTheRoutineAtItsNextAccessAndPowersNothingAfter) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGXFSZ, SIGRTMIN + 2}) {
    SCOPED_TRACE(strsignal(sig));
    shared->writes = 0;
    const int status = run_child([sig] {
      shared->mark = shared->writes;
      raise(sig);
      const int after_handler = shared->writes;
      try {
        control_write(vcc_on, true);
        shared->progress = 9;  // not reached
      } catch (const platform::SignalExit& e) {
        if (e.signal != sig || shared->writes != after_handler) _exit(91);
      }
      platform::signals_unwinding();
      control_write(vcc_on, true);  // refused
      control_write(vpp_off, false);  // refused
      if (shared->writes != after_handler) _exit(92);
      power_off();
      platform::raise_default(platform::exit_signal());
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status << " " << (WIFEXITED(status) ? WEXITSTATUS(status) : 0);
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(shared->progress, 1);
    // The handler's write, then nothing that powers the socket; power_off went through.
    EXPECT_EQ(writes_from(shared->mark).substr(0, idle_state().size()), idle_state());
    EXPECT_GT(shared->writes, shared->mark + 40);
    ASSERT_GE(last_idle_at(), shared->mark);
    for (int i = shared->mark; i < shared->writes; ++i)
      if (shared->reg[i] == 'C') {
        EXPECT_EQ(shared->value[i], 0x09) << i;
      }
  }
}

// A signal that arrives inside a write that powers the socket: its emergency write
// goes out first and the routine's write after it, so the socket goes off again at
// once and the routine ends there.
TEST_F(Signals, ASignalInsideAPoweringWriteLeavesTheSocketOff) {
  const int status = run_child([] {
    shared->mark = shared->writes;
    shared->signal = SIGTERM;
    shared->signal_on_write = shared->writes;
    try {
      control_write(vpp_off, false);  // Vpp on, as an erase pulse begins
      shared->progress = 9;           // not reached
    } catch (const platform::SignalExit&) {
    }
    platform::signals_unwinding();
    power_off();
    platform::raise_default(platform::exit_signal());
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(shared->progress, 1);
  // The handler's idle state, the late powering write, and straight away the idle state
  // again.
  const std::string late = writes_from(shared->mark + static_cast<int>(idle_state().size() + 1) / 4);
  EXPECT_EQ(writes_from(shared->mark).substr(0, idle_state().size()), idle_state());
  ASSERT_GE(late.size(), 4 + idle_state().size());
  EXPECT_EQ(late.substr(4, idle_state().size()), idle_state()) << late;
}

TEST_F(Signals, ASecondSignalBeforeTheProgramEndedEndsItAtOnce) {
  const int status = run_child([] {
    raise(SIGTERM);
    raise(SIGINT);
    shared->progress = 2;  // not reached
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(shared->progress, 1);
}

// A stop waits for the socket to go off, and then stops the process there.
TEST_F(Signals, AStopIsHeldBackWhileTheSocketIsPowered) {
  int status = 0;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);  // a group with a parent outside it: stops are not dropped
    power_socket_on_fake_board();
    raise(SIGTSTP);
    for (int i = 0; i < 1000; ++i) write_data_byte(static_cast<uint8_t>(i));
    shared->progress = 2;  // still powered, still running
    power_off();
    shared->progress = 3;  // after the stop
    _exit(0);
  }
  setpgid(pid, pid);
  status = wait_for(pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  EXPECT_EQ(shared->progress, 2);
  int last_control = -1;
  for (int i = 0; i < shared->writes; ++i)
    if (shared->reg[i] == 'C') last_control = shared->value[i];
  EXPECT_EQ(last_control, 0x09);
  kill(pid, SIGCONT);
  status = wait_for(pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(shared->progress, 3);
}

}  // namespace
