// The identifier codes on record for the flash devices: the check of codes read against
// them, and what the simulated chips answer to the identifier commands.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "app/batch/device_lookup.h"
#include "app/batch/id_codes.h"
#include "parts/id_codes.h"
#include "support/model_id.h"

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

TEST(IdCodes, TheSimulatedChipsAnswerWithTheirDatasheetCodes) {
  int checked = 0;
  for (const BatchDevice& d : batch_devices()) {
    if (d.group != DeviceGroup::Flash28F && d.group != DeviceGroup::Flash29F &&
        d.group != DeviceGroup::FlashAT29C)
      continue;
    SCOPED_TRACE(d.name);
    const auto id = model_id(d.row->name);
    ASSERT_TRUE(id.has_value()) << "a flash model with an identifier mode";
    const auto [manufacturer, code] = *id;
    const IdCheck r = id_check(d.name, manufacturer, code);
    if (id_codes_for(d.name).empty()) {
      EXPECT_EQ(r.verdict, IdVerdict::Unknown);
      // The model's own codes name no real part.
      EXPECT_EQ(parts::part_with_code(manufacturer, code), nullptr) << r.message;
      continue;
    }
    EXPECT_EQ(r.verdict, IdVerdict::Match) << r.message;
    ++checked;
  }
  // Every part with codes on record is a device with a model that answers.
  EXPECT_EQ(checked, static_cast<int>(std::size(parts::kIdCodes)));
}

}  // namespace
