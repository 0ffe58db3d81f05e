// Atmel AT29C sector flash (AT29C256, AT29C010A, AT29C020, AT29C040A, AT29C040).
//
// Pins: Vcc, A0.., D0-D7, CE, OE, WE (5 V only, no Vpp).
//
// Protocol (command addresses within the chip's address width):
//   read            CE L, OE L
//   sector load     bytes of one sector, each WE pulse beginning within 150 us of the
//                   previous rising edge; after 150 us without one the write cycle
//                   starts early with what was loaded. The sector is erased and then
//                   programmed: bytes not loaded read 0xFF. A byte for another sector
//                   abandons the load (nothing is written; a violation).
//   write cycle     busy for 0.5-1.0 x tWC (10 ms): reads give D7 inverted, D6 toggling
//   protection      AA->5555 55->2AAA A0->5555, then the sector load (turns it on);
//                   AA 55 80 AA 55 20 and a load turn it off; off when new (a setting).
//                   Either sequence without a load that follows it does nothing.
//   product ID      AA 55 90 enters (codes readable after id_delay), AA 55 F0 leaves:
//                   1F at addresses = 0 mod the sector size, the device code at = 1
//   chip erase      AA 55 80 AA 55 10: busy for 20 ms (10 ms on the AT29C256); a slow
//                   cell (CellFaults::slow, factor n) is erased only by the n-th
//                   chip erase, as marginal cells that need the command repeated
//   inhibit         no Vcc, or less than 5 ms since Vcc came up
// Removing Vcc in product ID mode leaves it (powered_off_in_id_mode tells, for tests
// that the routine sent the exit sequence itself).
//
//   part        sector
//   AT29C256     64
//   AT29C010A   128
//   AT29C020    256
//   AT29C040A   256
//   AT29C040    512
// The device codes are those on record for each part (parts/id_codes.h).
#pragma once
#include <memory>
#include <span>
#include <string_view>

#include "sim/page_write.h"

namespace sim {

class At29 : public PageWriteChip {
 public:
  static constexpr uint8_t kManufacturer = 0x1F;

  At29(std::string_view name, uint32_t size, uint32_t sector, uint8_t device_code, Time chip_erase);

  Time id_delay = 10 * kMs;  // product ID mode needs this long after entry
  Time chip_erase_time;
  // Whether Vcc was last removed while the chip was still in product ID mode (the
  // exit sequence was not sent; the power cycle hides it).
  bool powered_off_in_id_mode() const { return off_in_id_mode_; }
  // Fault injection: the product ID codes of another part.
  void set_id_codes(uint8_t manufacturer, uint8_t device) {
    manufacturer_ = manufacturer;
    device_code_ = device;
  }
  bool set_wrong_id(uint8_t manufacturer, uint8_t device) override {
    set_id_codes(manufacturer, device);
    return true;
  }

 private:
  void family_command(PageCommand command, Time now) override;
  uint8_t idle_read(uint32_t address, Time now) override;
  void on_power(bool on, Time now) override;

  uint8_t manufacturer_ = kManufacturer;
  uint8_t device_code_;
  bool id_mode_ = false;
  bool off_in_id_mode_ = false;
  Time id_ready_ = 0;
};

// The parts of the family, one row a catalogue device.
struct At29Part {
  std::string_view name;  // as the Device menu stores it
  uint32_t size;
  uint32_t sector;
  uint8_t device_code;
  Time chip_erase;
};
std::span<const At29Part> at29_parts();

// A fresh AT29C part of a catalogue name ("AT29C010A (128)" ...), or nullptr.
std::unique_ptr<At29> make_at29(std::string_view name);

}  // namespace sim
