// Real-board backends not written yet.
#include "platform/real_port.h"

namespace platform {

// Fails on every call: the two paths are ignored, error gets the message and the null pointer
// tells the caller there is no port.
std::unique_ptr<PortIo> make_ppdev_port(const std::string&, const std::string&, std::string& error) {
  error = "the parport backend is not available in this build";
  return nullptr;
}

std::unique_ptr<PortIo> make_direct_io_port(std::string& error) {
  error = "the direct I/O backend is not available in this build";
  return nullptr;
}

}  // namespace platform
