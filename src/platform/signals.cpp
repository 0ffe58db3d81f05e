#include "platform/signals.h"

#include <unistd.h>

#include <cerrno>

#include "platform/backend.h"
#include "platform/ncurses_presenter.h"

namespace platform {

volatile std::sig_atomic_t g_port_alarm = 0;
volatile std::sig_atomic_t g_socket_powered = 0;

namespace {

volatile std::sig_atomic_t g_exit_signal = 0;   // ends the program in normal context
volatile std::sig_atomic_t g_stop_signal = 0;   // a stop held back
volatile std::sig_atomic_t g_stop_job = 0;      // it stops the process group (Ctrl-Z)
volatile std::sig_atomic_t g_refuse_power = 0;  // from the emergency write on
volatile std::sig_atomic_t g_unwinding = 0;     // the entry point is ending the program
volatile std::sig_atomic_t g_in_key_wait = 0;
volatile std::sig_atomic_t g_poke_armed = 0;    // SIGALRM is our own wake-up call
volatile std::sig_atomic_t g_fault_depth = 0;

enum class Kind { Fault, Abort, Exit, Stop };

// Signals of signal(7) whose default action ends (Term, Core) or stops the process.
// The real-time signals are added at install time: their numbers are known then.
struct Handled {
  int sig;
  Kind kind;
};
constexpr Handled kHandled[] = {
    {SIGSEGV, Kind::Fault}, {SIGBUS, Kind::Fault},     {SIGFPE, Kind::Fault},
    {SIGILL, Kind::Fault},  {SIGABRT, Kind::Abort},    {SIGTRAP, Kind::Abort},
    {SIGSYS, Kind::Abort},  {SIGHUP, Kind::Exit},      {SIGINT, Kind::Exit},
    {SIGQUIT, Kind::Exit},  {SIGTERM, Kind::Exit},     {SIGPIPE, Kind::Exit},
    {SIGALRM, Kind::Exit},  {SIGUSR1, Kind::Exit},     {SIGUSR2, Kind::Exit},
    {SIGPROF, Kind::Exit},  {SIGVTALRM, Kind::Exit},   {SIGXCPU, Kind::Exit},
    {SIGXFSZ, Kind::Exit},  {SIGIO, Kind::Exit},
#ifdef SIGSTKFLT
    {SIGSTKFLT, Kind::Exit},
#endif
#ifdef SIGPWR
    {SIGPWR, Kind::Exit},
#endif
    {SIGTSTP, Kind::Stop},  {SIGTTIN, Kind::Stop},     {SIGTTOU, Kind::Stop},
};

constexpr int kMaxSignal = 65;
bool g_installed[kMaxSignal] = {};

// Large enough for the handler and a nested fault in it, whatever SIGSTKSZ says.
alignas(16) char g_alt_stack[1 << 16];

void stop_now(int sig, bool job);

void emergency_write() {
  backend_emergency_off();
  g_refuse_power = 1;
  g_port_alarm = 1;
}

void poke_if_waiting() {
  if (!g_in_key_wait || g_poke_armed) return;
  g_poke_armed = 1;
  alarm(1);
}

void on_fault(int sig) {
  g_fault_depth = g_fault_depth + 1;
  const int depth = g_fault_depth;
  emergency_write();
  if (depth == 1) {  // a fault in here comes back without these
    // The trace shows the crash: what it had buffered, then the socket switched off.
    backend_emergency_trace();
    terminal_emergency_restore();
  }
  raise_default(sig);
}

void on_exit_signal(int sig) {
  const int saved_errno = errno;
  if (sig == SIGALRM && g_poke_armed) {
    g_poke_armed = 0;  // the wake-up call: the interrupted read has done its work
    errno = saved_errno;
    return;
  }
  emergency_write();
  if (g_exit_signal == 0) {
    g_exit_signal = sig;
    poke_if_waiting();
  } else if (!g_unwinding) {
    // Asked again before the program got round to ending: end now.
    terminal_emergency_restore();
    raise_default(g_exit_signal);
  }
  errno = saved_errno;
}

void on_stop(int sig) {
  if (g_exit_signal != 0) return;  // ending anyway
  const int saved_errno = errno;
  g_stop_signal = sig;
  g_port_alarm = 1;
  poke_if_waiting();
  errno = saved_errno;
}

void install(int sig, Kind kind, const sigset_t& blocked) {
  if (sig <= 0 || sig >= kMaxSignal || g_installed[sig]) return;
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  // Keep what the caller ignored (nohup, a background job): it ends nothing.
  if (kind != Kind::Fault && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_mask = blocked;
  action.sa_flags = SA_ONSTACK;  // no SA_RESTART: a signal wakes a key wait
  switch (kind) {
    case Kind::Fault:
      action.sa_flags |= SA_NODEFER;  // a fault in the handler enters it again
      [[fallthrough]];
    case Kind::Abort:
      action.sa_handler = on_fault;
      break;
    case Kind::Exit:
      action.sa_handler = on_exit_signal;
      break;
    case Kind::Stop:
      action.sa_handler = on_stop;
      break;
  }
  if (sigaction(sig, &action, nullptr) == 0) g_installed[sig] = true;
}

// Everything the handlers may not be interrupted by: all but the faults.
sigset_t handler_mask() {
  sigset_t set;
  sigfillset(&set);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&set, sig);
  return set;
}

// Runs f with every handled signal blocked, so that the flags it reads and writes do
// not change under it.
template <class F>
void with_signals_blocked(F f) {
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  f();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void update_alarm() {
  g_port_alarm = g_refuse_power || g_stop_signal || (g_exit_signal && !g_unwinding);
}

void take_stop() {
  int sig = 0;
  bool job = false;
  with_signals_blocked([&] {
    sig = g_stop_signal;
    job = g_stop_job != 0;
    g_stop_signal = 0;
    g_stop_job = 0;
    update_alarm();
  });
  if (sig != 0) stop_now(sig, job);
}

// The terminal is given back, the process stops with the signal's default action, and
// the terminal is taken again when it continues. For the whole job the rest of the
// process group gets the signal first, while this process ignores it (so that no
// second stop is left pending here); this process then stops itself, synchronously.
void stop_now(int sig, bool job) {
  terminal_suspend();
  struct sigaction ign {}, dfl {}, mine {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &ign, &mine);
  if (job) kill(0, sig);
  sigaction(sig, &dfl, nullptr);
  raise(sig);  // stopped here until SIGCONT
  sigaction(sig, &mine, nullptr);
  terminal_resume();
}

void checkpoint() {
  if (g_unwinding) return;
  if (g_exit_signal != 0) throw SignalExit{g_exit_signal};
  if (g_stop_signal != 0 && !g_socket_powered) take_stop();
}

}  // namespace

void signals_install() {
  stack_t stack{};
  stack.ss_sp = g_alt_stack;
  stack.ss_size = sizeof g_alt_stack;
  sigaltstack(&stack, nullptr);
  const sigset_t blocked = handler_mask();
  for (const Handled& h : kHandled) install(h.sig, h.kind, blocked);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, Kind::Exit, blocked);
}

void port_checkpoint() { checkpoint(); }

void stop_key() {
  if (!g_installed[SIGTSTP]) return;  // ignored by whoever started the program
  with_signals_blocked([] {
    if (g_exit_signal != 0) return;  // ending anyway
    g_stop_signal = SIGTSTP;
    g_stop_job = 1;
    update_alarm();
  });
  checkpoint();
}

bool port_refuses_power() { return g_refuse_power != 0; }

void key_wait_enter() {
  g_in_key_wait = 1;
  if (!g_port_alarm) return;
  g_in_key_wait = 0;
  checkpoint();
  g_in_key_wait = 1;
}

void key_wait_leave() { g_in_key_wait = 0; }

void signals_unwinding() {
  with_signals_blocked([] {
    g_unwinding = 1;
    g_stop_signal = 0;
    update_alarm();
  });
  alarm(0);
  g_poke_armed = 0;
}

int exit_signal() { return g_exit_signal; }

void raise_default(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);  // a blocked one is delivered here
  _exit(128 + sig);
}

}  // namespace platform
