// Starts the port backend and the clock the program runs on, and takes them down.
//
// sim      the simulated board at 0x378, as port and (virtual) clock
// parport  ppdev on the two device files, real clock
// io       direct port I/O, real clock
//
// The real backends are wrapped in a guard through which a signal handler brings
// every opened port to the idle state and which, with a trace file, records every
// register write and status read as line changes.
#include "platform/backend.h"
#include "platform/realtime.h"

#include <time.h>

#include <cstdio>
#include <memory>

#include "platform/file_writer.h"
#include "platform/pit.h"
#include "platform/port_io.h"
#include "platform/ppdev.h"
#include "platform/real_port.h"
#include "platform/sim_port.h"
#include "platform/socket.h"
#include "sim/board.h"
#include "sim/trace.h"

namespace platform {

namespace {

class GuardPort : public PortIo {
 public:
  GuardPort(std::unique_ptr<PortIo> inner, sim::Trace* trace) : inner_(std::move(inner)), trace_(trace) {
    start_ns_ = clock().now_ns();
    // The port was brought to its idle state when it was claimed: the trace's first
    // sample gives the register not yet written through here at that level, not at 0
    // (which reads as Vpp on).
    sample_.control = kIdleControl;
    sample_.data = kIdleData;
  }
  void out(uint16_t address, uint8_t value) override {
    inner_->out(address, value);
    if (!trace_) return;
    if ((address & 7u) == 0) sample_.data = value;
    else if ((address & 7u) == 2) sample_.control = value;
    else return;
    record();
  }
  uint8_t in(uint16_t address) override {
    const uint8_t v = inner_->in(address);
    if (trace_ && (address & 7u) == 1) {
      sample_.status = v;
      record();
    }
    return v;
  }
  void emergency_idle() override { inner_->emergency_idle(); }
  // The time of the trace's samples now (async-signal-safe: the monotonic clock).
  uint64_t trace_time() const {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec) - start_ns_;
  }

 private:
  void record() {
    // The board drives the bus while data_drive is set: control bit 1.
    sample_.data_driven = (sample_.control & 0x02) != 0;
    trace_->sample(clock().now_ns() - start_ns_, sample_);
  }

  std::unique_ptr<PortIo> inner_;
  sim::Trace* trace_;
  uint64_t start_ns_ = 0;
  sim::TraceSample sample_;
};

struct Backend {
  std::unique_ptr<sim::Trace> trace;
  std::unique_ptr<sim::Board> board;
  std::unique_ptr<SimPort> sim_port;
  std::unique_ptr<GuardPort> guard;
};

Backend g_backend;
GuardPort* volatile g_guard = nullptr;
sim::Trace* volatile g_trace = nullptr;  // the open trace, for the signal handler
std::string g_trace_error;               // of the trace the last stop closed

bool open_trace(const BackendOptions& options, std::string& error) {
  error.clear();
  if (options.trace_file.empty()) return true;
  // Opened through the checks of every file Tarn writes, and written in place: a log,
  // not a saved image.
  bool created = false;
  WriteResult result;
  const int fd = open_in_place(options.trace_file, InPlace::Log, created, result);
  if (fd < 0) {
    error = "the trace: " + result.message;
    return false;
  }
  g_backend.trace = std::make_unique<sim::Trace>();
  g_backend.trace->open(fd, options.trace_file);
  g_trace = g_backend.trace.get();
  return true;
}

// The stop at the start of a start and after one that failed: the start reports its
// own error, not that of the socket file of a run before.
void stop_quietly() {
  std::string ignored;
  backend_stop(ignored);
}

}  // namespace

bool backend_start(const BackendOptions& options, std::string& error) {
  stop_quietly();
  error.clear();
  g_trace_error.clear();
  if (!options.trace_file.empty()) hold_file(options.trace_file, "the trace file");
  if (const std::string file = socket_file_of(options.socket_spec); !file.empty())
    hold_file(file, "the --socket file");
  if (options.port == "sim") {
    g_backend.board = std::make_unique<sim::Board>(sim::Board::kDefaultBase);
    g_backend.sim_port = std::make_unique<SimPort>(*g_backend.board, options.realtime);
    socket_attach(g_backend.board.get());
    if ((!options.socket_spec.empty() && !socket_fix(options.socket_spec, error)) ||
        !open_trace(options, error)) {
      socket_discard();
      stop_quietly();
      return false;
    }
    if (g_backend.trace) g_backend.board->set_trace(g_backend.trace.get());
    set_port_io(g_backend.sim_port.get());
    set_clock(g_backend.sim_port.get());
    return true;
  }

  if (options.port != "parport" && options.port != "io") {
    error = "unknown port backend \"" + options.port + "\" (use sim, parport or io)";
    return false;
  }
  if (!options.socket_spec.empty()) {
    error = "--socket works only with the simulated board (--port=sim)";
    return false;
  }
  std::unique_ptr<PortIo> port;
  const bool made = options.port == "parport"
                        ? make_ppdev_port(options.lpt1_device, options.lpt2_device, port, error)
                        : make_direct_io_port(port, error);
  if (!made) {
    if (error.empty()) error = "the " + options.port + " backend cannot start";
    return false;
  }
  // Waits on a real board are busy-waits; a pause of the process in the middle of an
  // AT29C sector load would start the write early.
  if (std::string note; !request_realtime(note)) std::fprintf(stderr, "tarn: %s\n", note.c_str());
  set_clock(nullptr);
  if (!open_trace(options, error)) {
    stop_quietly();
    return false;
  }
  g_backend.guard = std::make_unique<GuardPort>(std::move(port), g_backend.trace.get());
  g_guard = g_backend.guard.get();
  set_port_io(g_backend.guard.get());
  return true;
}

bool backend_stop(std::string& error) {
  const bool saved = socket_save(error);
  release_held_files();
  g_guard = nullptr;
  set_port_io(nullptr);
  set_clock(nullptr);
  if (g_backend.board && sim_board() == g_backend.board.get()) socket_attach(nullptr);
  if (g_backend.board) g_backend.board->set_trace(nullptr);
  g_backend.guard.reset();  // closes the ppdev files
  g_backend.sim_port.reset();
  g_backend.board.reset();
  g_trace = nullptr;
  if (g_backend.trace) {
    g_backend.trace->close();
    g_trace_error = g_backend.trace->error();
  }
  g_backend.trace.reset();
  return saved;
}

void backend_emergency_off() {
  // The simulated board has nothing to protect, and its chip models may allocate:
  // only a real port is written from a signal handler.
  if (GuardPort* guard = g_guard) guard->emergency_idle();
}

const std::string& backend_trace_error() { return g_trace_error; }

void trace_safe_point() {
  if (sim::Trace* trace = g_trace) trace->safe_point();
}

void backend_emergency_trace() {
  sim::Trace* trace = g_trace;
  if (!trace) return;
  GuardPort* guard = g_guard;
  const uint64_t at = guard ? guard->trace_time() : (g_backend.board ? g_backend.board->now() : 0);
  trace->emergency_dump(at, kIdleControl, kIdleData);
}

}  // namespace platform
