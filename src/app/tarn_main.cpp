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

#include "app/batch/batch_main.h"
#include "app/cli.h"
#include "app/file_roles.h"
#include "app/main_loop.h"
#include "chips/parallel/load_window.h"
#include "core/state.h"
#include "hw/port.h"
#include "platform/backend.h"
#include "platform/file_writer.h"
#include "platform/ncurses_presenter.h"
#include "platform/pit.h"
#include "platform/signals.h"
#include "platform/sim_port.h"
#include "platform/socket.h"

namespace {

volatile std::sig_atomic_t backend_running = 0;

void on_terminate() {
  if (backend_running) platform::backend_emergency_off();
  platform::terminal_emergency_restore();
  std::abort();
}

void at_exit() {
  // Reached with the backend still running only when something called exit() behind
  // the program's back.
  if (backend_running) platform::backend_emergency_off();
}

void stop_terminal() { platform::ncurses_stop(); }

// False, with the message of a socket file that could not be saved in error.
bool stop_backend(std::string& error) {
  backend_running = 0;
  return platform::backend_stop(error);
}

// A stop on a way out that reports something else already.
void stop_backend_quietly() {
  std::string ignored;
  stop_backend(ignored);
}

// A trace that could not be written is lost: said on stderr (after the terminal is
// given back). True when there was one.
bool report_trace_error() {
  const std::string& error = platform::backend_trace_error();
  if (error.empty()) return false;
  std::fprintf(stderr, "tarn: %s\n", error.c_str());
  return true;
}

// A signal ends the program: the port was written from the handler already and takes no
// more writes that would power the socket. The idle state goes through the port layer
// once more so that the trace shows it, then everything is closed as at a normal exit
// and the signal ends the process the way the sender meant.
[[noreturn]] void end_by_signal(int sig) {
  platform::signals_unwinding();
  power_off();
  pit_stop();
  stop_terminal();
  if (std::string error; !stop_backend(error)) std::fprintf(stderr, "tarn: %s\n", error.c_str());
  report_trace_error();
  platform::raise_default(sig);
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "tarn: %s\n", message.c_str());
  return kExitUsage;
}

}  // namespace

static int run_command(const CommandLine& cl) {
  // A command of the batch mode, checked and its file read before the board starts.
  BatchPrepared batch;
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
    case CommandLine::Action::Batch:
      if (std::string clash = file_role_clash(cl); !clash.empty()) return usage_error(clash);
      batch = batch_prepare(cl);
      if (!batch.job) return batch.status;
      break;
    case CommandLine::Action::Run:
      if (std::string clash = file_role_clash(cl); !clash.empty()) return usage_error(clash);
      break;
  }
  const bool interactive = !batch.job;

  state_reset();
  std::string backend_error;
  if (!platform::backend_start(cl.options, backend_error)) {
    std::fprintf(stderr, "tarn: %s\n", backend_error.c_str());
    return interactive ? kExitFailure : kExitBoard;
  }
  backend_running = 1;
  platform::signals_install();
  std::set_terminate(on_terminate);
  std::atexit(at_exit);

  std::string terminal_error;
  if (interactive && !platform::ncurses_start(terminal_error)) {
    platform::socket_discard();
    stop_backend_quietly();
    std::fprintf(stderr, "tarn: %s\n", terminal_error.c_str());
    return kExitFailure;
  }

  int status = 0;
  try {
    if (interactive) {
      platform::socket_select(ps.device_name);  // the socket holds the start-up device
      status = tarn_run();
    } else {
      status = batch_run(*batch.job);
    }
  } catch (const platform::SignalExit& e) {
    end_by_signal(e.signal);
  } catch (const std::exception& e) {
    platform::backend_emergency_off();
    stop_terminal();
    stop_backend_quietly();
    std::fprintf(stderr, "tarn: fatal error: %s\n", e.what());
    report_trace_error();
    return kExitFailure;
  }
  stop_terminal();
  // The screen kept its windows: loads the system cut are told now that it is gone.
  if (interactive && cut_loads_reloaded() != 0)
    std::fprintf(stderr, "tarn: %s\n", cut_loads_note().c_str());
  std::string error;
  const bool stopped = stop_backend(error);
  // A signal while the program was ending: the socket is off, end as it meant.
  if (const int sig = platform::exit_signal(); sig != 0) end_by_signal(sig);
  // The batch mode: a chip action that succeeded ends 2 when its trace is lost; a
  // failure keeps its own status.
  if (report_trace_error() && !interactive && status == 0) status = kExitUsage;
  if (!stopped) {
    std::fprintf(stderr, "tarn: %s\n", error.c_str());
    // The batch mode: the --socket file is a file that cannot be written.
    return interactive ? kExitFailure : batch_end(*batch.job, kExitUsage);
  }
  return interactive ? status : batch_end(*batch.job, status);
}

int tarn_main(int argc, char** argv) {
  // Before anything is opened: a closed standard descriptor would be taken by the next
  // file, and what was meant for it would go there (the port's file included).
  platform::open_standard_descriptors();
  const CommandLine cl = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (cl.action != CommandLine::Action::Run) platform::watch_standard_output();
  int status = run_command(cl);
  // The results of a command are lost when standard output cannot take them (a full
  // disk, a closed descriptor): that is an error, not a success. A chip failure keeps
  // its own status. The interactive program's screen is not a result.
  if (cl.action != CommandLine::Action::Run) {
    if (std::string error; !platform::close_standard_output(error)) {
      std::fprintf(stderr, "tarn: %s\n", error.c_str());
      if (status == 0) status = kExitUsage;
    }
  }
  return status;
}
