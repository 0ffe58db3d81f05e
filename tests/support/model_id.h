// The identifier codes a flash model answers with, read at its pins with the identifier
// command its datasheet gives: 90 with Vpp on for the 12 V flash, AA 55 90 at 5555/2AAA
// for the JEDEC and AT29C flash. Empty for a model without an identifier mode.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "sim/at29.h"
#include "sim/chip.h"
#include "sim/flash28.h"
#include "sim/flash29.h"
#include "support/pin_driver.h"

inline std::optional<std::pair<uint8_t, uint8_t>> model_id(std::string_view catalogue_name) {
  std::unique_ptr<sim::Chip> chip = sim::make_chip(catalogue_name);
  if (!chip) return std::nullopt;
  const bool twelve_volt = dynamic_cast<sim::Flash28*>(chip.get()) != nullptr;
  const bool jedec = dynamic_cast<sim::Flash29*>(chip.get()) != nullptr ||
                     dynamic_cast<sim::At29*>(chip.get()) != nullptr;
  if (!twelve_volt && !jedec) return std::nullopt;
  PinDriver pins(*chip);
  pins.power();
  if (twelve_volt) {
    pins.vpp(true);
    pins.wait(10 * sim::kUs);
    pins.write(0, 0x90);
  } else {
    pins.write(0x5555, 0xAA);
    pins.write(0x2AAA, 0x55);
    pins.write(0x5555, 0x90);
    pins.wait(10 * sim::kMs);
  }
  const uint8_t manufacturer = pins.read(0);
  return std::pair{manufacturer, pins.read(1)};
}
