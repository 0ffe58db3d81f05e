// The parallel chip models of the catalogue, by the name the Device menu stores.
#include "sim/at29.h"
#include "sim/chip.h"
#include "sim/eeprom28.h"
#include "sim/eprom.h"
#include "sim/flash28.h"
#include "sim/flash29.h"

namespace sim {

std::unique_ptr<Chip> make_parallel_chip(std::string_view type) {
  if (auto c = make_eprom(type)) return c;
  if (auto c = make_eeprom28(type)) return c;
  if (auto c = make_flash28(type)) return c;
  if (auto c = make_flash29(type)) return c;
  if (auto c = make_at29(type)) return c;
  return nullptr;
}

}  // namespace sim
