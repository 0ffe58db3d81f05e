// The program entry: command line, port backend, terminal, then the program itself.
// Whatever way the process ends, the socket is switched off and the terminal restored
// first: with a real board a chip must never be left at Vpp.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/cli.h"
#include "app/main_loop.h"
#include "shell/state.h"
#include "platform/backend.h"
#include "platform/ncurses_presenter.h"
#include "platform/socket.h"

namespace {

volatile std::sig_atomic_t backend_running = 0;
volatile std::sig_atomic_t terminal_running = 0;

// Async-signal-safe: raw register writes and the terminal's emergency reset only.
void emergency_shutdown() {
  if (backend_running) platform::backend_emergency_off();
  if (terminal_running) platform::terminal_emergency_restore();
}

volatile std::sig_atomic_t first_signal = 0;

void on_fatal_signal(int sig) {
  if (first_signal != 0) {
    // A fault while the first signal was being handled (the terminal reset is not
    // async-signal-safe): the port is already off, end as the first signal meant.
    _exit(128 + first_signal);
  }
  first_signal = sig;
  emergency_shutdown();
  // The handler was reset to the default action on entry: once it returns, the
  // pending signal ends the process the way the sender meant.
  std::raise(sig);
}

void on_terminate() {
  emergency_shutdown();
  std::abort();
}

void at_exit() {
  // Reached with the backend still running only when something called exit() behind
  // the program's back.
  emergency_shutdown();
}

void install_safety_handlers() {
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    sigaction(sig, &action, nullptr);
  std::set_terminate(on_terminate);
  std::atexit(at_exit);
}

void stop_terminal() {
  terminal_running = 0;
  platform::ncurses_stop();
}

void stop_backend() {
  backend_running = 0;
  platform::backend_stop();
}

}  // namespace

int tarn_main(int argc, char** argv) {
  const CommandLine cl = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  switch (cl.action) {
    case CommandLine::Action::Help:
      std::fputs(usage_text().c_str(), stdout);
      return 0;
    case CommandLine::Action::Version:
      std::fputs(version_text().c_str(), stdout);
      return 0;
    case CommandLine::Action::Error:
      std::fprintf(stderr, "tarn: %s\nTry 'tarn --help' for more information.\n",
                   cl.error.c_str());
      return kExitUsage;
    case CommandLine::Action::Run:
      break;
  }

  state_reset();
  const std::string backend_error = platform::backend_start(cl.options);
  if (!backend_error.empty()) {
    std::fprintf(stderr, "tarn: %s\n", backend_error.c_str());
    return kExitFailure;
  }
  backend_running = 1;
  install_safety_handlers();

  std::string terminal_error;
  if (!platform::ncurses_start(terminal_error)) {
    stop_backend();
    std::fprintf(stderr, "tarn: %s\n", terminal_error.c_str());
    return kExitFailure;
  }
  terminal_running = 1;

  int status = 0;
  try {
    platform::socket_select(ps.device_name);  // the socket holds the start-up device
    status = tarn_run();
  } catch (const std::exception& e) {
    emergency_shutdown();
    stop_terminal();
    stop_backend();
    std::fprintf(stderr, "tarn: fatal error: %s\n", e.what());
    return kExitFailure;
  }
  stop_terminal();
  stop_backend();
  return status;
}
