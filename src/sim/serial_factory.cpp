#include "sim/chip.h"

namespace sim {

std::unique_ptr<Chip> make_serial_chip(std::string_view) { return nullptr; }

}  // namespace sim
