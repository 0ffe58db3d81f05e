// The identifier codes on record for the flash devices: the check of codes read against
// them, and what the simulated chips answer to the identifier commands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "app/batch/device_lookup.h"
#include "app/batch/id_codes.h"
#include "sim/chip.h"
#include "support/pin_driver.h"

namespace {

TEST(IdCodes, CheckAgainstTheDatasheetCodesOfAnyMaker) {
  struct Case {
    const char* device;
    uint8_t manufacturer, code;
    IdVerdict verdict;
    const char* text;  // a part of the message
  };
  const Case cases[] = {
      {"28F010", 0x89, 0xB4, IdVerdict::Match, "Intel 28F010"},
      {"28F010", 0x01, 0xA7, IdVerdict::Match, "AMD 28F010"},
      {"28F010", 0x89, 0xBD, IdVerdict::Mismatch,
       "manufacturer 0x89, device 0xBD is not a 28F010 (expected 89/B4 (Intel), 01/A7 (AMD))"},
      {"29F040", 0x01, 0x20, IdVerdict::Mismatch, "expected 01/A4 (AMD), C2/A4 (Macronix)"},
      {"29F040", 0xC2, 0xA4, IdVerdict::Match, "Macronix"},
      {"AT29C010A (128)", 0x1F, 0xD5, IdVerdict::Match, "Atmel AT29C010A"},
      {"AT29C040", 0x1F, 0xA4, IdVerdict::Mismatch, "expected 1F/5B (Atmel)"},
      {"AT29C040A", 0x1F, 0xA4, IdVerdict::Match, ""},
      {"28F040", 0x89, 0xBE, IdVerdict::Unknown, "no codes on record for 28F040"},
      {"29F64", 0x01, 0x61, IdVerdict::Unknown, "not checked"},
      // The SST parts have codes of their own, and a mismatch names the part found.
      {"SST39SF010A", 0xBF, 0xB5, IdVerdict::Match, "SST SST39SF010A"},
      {"SST39SF020A", 0xBF, 0xB6, IdVerdict::Match, "SST SST39SF020A"},
      {"SST39SF040", 0xBF, 0xB7, IdVerdict::Match, "SST SST39SF040"},
      {"29F040", 0xBF, 0xB7, IdVerdict::Mismatch, "the codes are those of the SST SST39SF040"},
      {"SST39SF040", 0x01, 0xA4, IdVerdict::Mismatch, "expected BF/B7 (SST)); the codes are those of the AMD 29F040"},
      {"SST39SF040", 0xBF, 0xB6, IdVerdict::Mismatch, "the codes are those of the SST SST39SF020A"},
      {"28F010", 0x12, 0x34, IdVerdict::Mismatch, "(expected 89/B4 (Intel), 01/A7 (AMD))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const IdCheck r = id_check(c.device, c.manufacturer, c.code);
    EXPECT_EQ(r.verdict, c.verdict) << r.message;
    EXPECT_NE(r.message.find(c.text), std::string::npos) << r.message;
  }
}

// The identifier command sequences, driven at the pins as the datasheets give them.
std::pair<uint8_t, uint8_t> model_id(const BatchDevice& d) {
  std::unique_ptr<sim::Chip> chip = sim::make_chip(d.row->name);
  if (!chip) return {0, 0};
  PinDriver pins(*chip);
  pins.power();
  switch (d.group) {
    case DeviceGroup::Flash28F:
      pins.vpp(true);
      pins.wait(10 * sim::kUs);
      pins.write(0, 0x90);
      break;
    case DeviceGroup::Flash29F:
    case DeviceGroup::FlashAT29C:
      pins.write(0x5555, 0xAA);
      pins.write(0x2AAA, 0x55);
      pins.write(0x5555, 0x90);
      pins.wait(10 * sim::kMs);
      break;
    default:
      break;
  }
  const uint8_t manufacturer = pins.read(0);
  return {manufacturer, pins.read(1)};
}

TEST(IdCodes, TheSimulatedChipsAnswerWithTheirDatasheetCodes) {
  int checked = 0;
  for (const BatchDevice& d : batch_devices()) {
    if (d.group != DeviceGroup::Flash28F && d.group != DeviceGroup::Flash29F &&
        d.group != DeviceGroup::FlashAT29C)
      continue;
    SCOPED_TRACE(d.name);
    const auto [manufacturer, code] = model_id(d);
    const IdCheck r = id_check(d.name, manufacturer, code);
    if (id_codes_for(d.name).empty()) {
      EXPECT_EQ(r.verdict, IdVerdict::Unknown);
      continue;
    }
    EXPECT_EQ(r.verdict, IdVerdict::Match) << r.message;
    ++checked;
  }
  EXPECT_EQ(checked, 13);  // every device of the table has a model that answers
}

}  // namespace
