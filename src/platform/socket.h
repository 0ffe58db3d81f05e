// The chip in the socket. On the simulated board the socket follows the selected
// device; real boards ignore this.
#pragma once
#include <string_view>

namespace platform {

// The Device menu selected this catalogue device.
void socket_select(std::string_view device_name);

}  // namespace platform
