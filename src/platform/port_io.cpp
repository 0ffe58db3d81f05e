#include "platform/port_io.h"

#include "platform/direct_path.h"

namespace platform {

namespace {

// A port with nothing behind it: inputs float high, outputs go nowhere.
class NullPort : public PortIo {
 public:
  void out(uint16_t, uint8_t) override {}
  uint8_t in(uint16_t) override { return 0xFF; }
};

NullPort g_null_port;

}  // namespace

PortIo* g_port_io = &g_null_port;
sim::Board* g_port_board = nullptr;

void set_port_io(PortIo* io) {
  g_port_io = io ? io : &g_null_port;
  g_port_board = g_port_io->direct_board();
}

}  // namespace platform
