// What the benchmarks share: the program's state on a simulated board (headless, the
// virtual presenter in use), a catalogue device selected, and a pseudo-terminal that
// the real terminal presenter can take over.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sim_port.h"
#include "platform/terminal.h"
#include "sim/board.h"

namespace bench {

class SimRig {
 public:
  explicit SimRig(bool realtime = false);
  ~SimRig();
  SimRig(const SimRig&) = delete;
  SimRig& operator=(const SimRig&) = delete;

  // Selects the device as the Device menu does; false when the catalogue has no such
  // row or the board has no model of it.
  bool select(std::string_view device);
  // A fresh chip of the selected device in the socket, holding these bytes.
  void fresh_chip(std::string_view device, const std::vector<uint8_t>& contents);
  // The virtual presenter in use again (after a terminal presenter).
  void headless() { platform::set_presenter(&virtual_presenter_); }
  // The bytes of the pattern the benchmarks load.
  static std::vector<uint8_t> pattern(uint32_t size);

  sim::Board board;
  platform::SimPort port;

 private:
  platform::VirtualPresenter virtual_presenter_;
};

// The terminal presenter on a pseudo-terminal of 80 x 25 that stands in for the
// user's terminal: standard input and output go to its slave side while it runs, and
// a thread reads (and drops) what the presenter writes.
class PtyTerminal {
 public:
  PtyTerminal() = default;
  ~PtyTerminal() { stop(); }
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Returns "" or a message.
  std::string start();
  void stop();
  // Keys as the user types them on the terminal.
  void type(std::string_view keys);

 private:
  int master_ = -1;
  int saved_in_ = -1, saved_out_ = -1;
  std::thread drain_;
};

}  // namespace bench
