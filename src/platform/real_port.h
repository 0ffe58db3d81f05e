// Real boards: ppdev (/dev/parportN) and direct port I/O (ioperm, x86).
#pragma once
#include <memory>
#include <string>

#include "platform/port_io.h"

namespace platform {

// Opens the two ppdev device files lazily (lpt1 at 0x378, lpt2 at 0x278) into port.
// False, with the message in error, when the backend cannot work at all.
bool make_ppdev_port(const std::string& lpt1, const std::string& lpt2,
                     std::unique_ptr<PortIo>& port, std::string& error);
bool make_direct_io_port(std::unique_ptr<PortIo>& port, std::string& error);

}  // namespace platform
