/*
 * Places the program's global state on a simulated board and can move standard input and output to
 * a pseudo-terminal, so that benchmarks call the chip routines directly. The rig installs pointers
 * to its own members as presenter, port, clock and socket, so it has to outlive the routines run
 * on it. A device is selected first, then a fresh chip is loaded.
 */
#include "sim_rig.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/catalogue.h"
#include "buffer/buffer.h"
#include "core/state.h"
#include "platform/console.h"
#include "platform/ncurses_presenter.h"
#include "platform/pit.h"
#include "platform/port_io.h"
#include "sim/chip.h"
#include "ui/window.h"

namespace bench {

SimRig::SimRig(bool realtime) : port(board, realtime) {
  platform::set_presenter(&virtual_presenter_);
  platform::con_reset();
  toolkit_reset();
  state_reset();
  buffer_reset();
  platform::set_port_io(&port);
  platform::set_clock(&port);
  platform::socket_attach(&board);
  // The shadows start equal to the simulated registers, so the program and the board agree before
  // the first write.
  ps.control_shadow = board.control_register();
  ps.data_shadow = board.data_register();
}

SimRig::~SimRig() {
  // The globals point at members of this object, so they are cleared before those members are
  // destroyed.
  platform::socket_attach(nullptr);
  platform::set_port_io(nullptr);
  platform::set_clock(nullptr);
  platform::set_presenter(nullptr);
}

bool SimRig::select(std::string_view device) {
  for (const DeviceEntry& e : catalogue())
    if (device == e.name) return device_apply(e) && board.chip() != nullptr;
  return false;
}

void SimRig::fresh_chip(std::string_view device, const std::vector<uint8_t>& contents) {
  auto chip = sim::make_chip(device);
  chip->load_contents(contents);
  platform::socket_insert(device, std::move(chip));
}

std::vector<uint8_t> SimRig::pattern(uint32_t size) {
  std::vector<uint8_t> bytes(size);
  // i * 7 alone repeats every 256 bytes; the shift adds 1 per 2 KB block, so byte 0 is 0x00 and
  // byte 2048 is 0x01, and a wrong high address line shows.
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
  return bytes;
}

std::string PtyTerminal::start() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    return std::string("no pseudo-terminal: ") + std::strerror(errno);
  const int slave = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
  if (slave < 0) return std::string("cannot open the pseudo-terminal: ") + std::strerror(errno);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(slave, TIOCSWINSZ, &size);
  // Text still buffered must reach the real output before descriptor 1 changes.
  std::fflush(stdout);
  saved_in_ = dup(STDIN_FILENO);
  saved_out_ = dup(STDOUT_FILENO);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  ::close(slave);
  const int master = master_;
  // Without a reader the pseudo-terminal's buffer would fill and block the presenter's writes.
  drain_ = std::thread([master] {
    char buf[65536];
    while (true) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      break;  // the slave side is closed
    }
  });
  setenv("TERM", "xterm-256color", 1);
  std::string error;
  if (!platform::ncurses_start(error)) {
    stop();
    return error;
  }
  return "";
}

void PtyTerminal::type(std::string_view keys) {
  if (master_ >= 0 && ::write(master_, keys.data(), keys.size()) < 0) std::perror("typing on the pseudo-terminal");
}

void PtyTerminal::stop() {
  // Makes a second call harmless, as when the destructor follows an explicit stop.
  if (master_ < 0) return;
  platform::ncurses_stop();
  std::fflush(stdout);
  // Replacing descriptors 0 and 1 closes the slave side they held; joining the drain thread before
  // that would hang.
  if (saved_out_ >= 0) dup2(saved_out_, STDOUT_FILENO);
  if (saved_in_ >= 0) dup2(saved_in_, STDIN_FILENO);
  if (saved_out_ >= 0) ::close(saved_out_);
  if (saved_in_ >= 0) ::close(saved_in_);
  saved_in_ = saved_out_ = -1;
  if (drain_.joinable()) drain_.join();  // the read ends once no slave descriptor is open
  ::close(master_);
  master_ = -1;
}

}  // namespace bench
