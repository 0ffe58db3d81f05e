/*
 * Turns a device name into a new chip model by trying the PIC, I2C and Microwire tables in turn,
 * else null.
 */
#include "sim/i2c_eeprom.h"
#include "sim/microwire.h"
#include "sim/pic.h"

namespace sim {

std::unique_ptr<Chip> make_serial_chip(std::string_view name) {
  if (const PicType* t = pic_type(name)) return std::make_unique<PicChip>(*t);
  if (const I2cType* t = i2c_type(name)) return std::make_unique<I2cEeprom>(*t);
  if (const MicrowireType* t = microwire_type(name)) return std::make_unique<Microwire>(*t);
  return nullptr;
}

}  // namespace sim
