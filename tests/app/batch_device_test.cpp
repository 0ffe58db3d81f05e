// Devices by their command-line names.
#include <gtest/gtest.h>

#include <set>

#include "app/batch/device_lookup.h"

namespace {

// Checks how a typed device name becomes a device, or an error with suggestions. The first test
// goes through the full device list and proves its names unambiguous, which the lookup without
// regard to case depends on. The second follows find_device to the row, group, capacity and PIC
// layout of the match. The third feeds names that must fail and reads the suggestions both from
// the match and from its error text.
TEST(BatchDevices, EveryCatalogueRowAndTheTwoDirectPicsHaveOneName) {
  std::set<std::string> upper_names;
  for (const BatchDevice& d : batch_devices()) {
    std::string u = d.name;
    // toupper is defined only for unsigned char values and EOF, so a negative char has to be cast
    // first.
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // insert reports false when the upper-case form is already there, so two names that differ
    // only in case fail here.
    EXPECT_TRUE(upper_names.insert(u).second) << d.name << " twice";
    // The listing separates its fields by blanks, so a blank inside a name would split it in two.
    EXPECT_EQ(d.name.find(' '), std::string::npos) << d.name;
  }
  // The two devices beyond the catalogue are the PICs with a null row, 16C84 and 16F84.
  EXPECT_EQ(batch_devices().size(), catalogue().size() + 2);
}

TEST(BatchDevices, NamesMatchWithoutRegardToCase) {
  struct Case {
    const char* typed;
    // This can differ from the typed name by more than case: "at29c010a" finds the row "AT29C010A
    // (128)", whose name carries the sector size.
    const char* name;  // the catalogue device_name of the match
    DeviceGroup group;
    uint32_t capacity;
  };
  const Case cases[] = {
      {"27c256", "27C256", DeviceGroup::Eprom27C, 32768},
      {"2732", "2732", DeviceGroup::Eprom27, 4096},
      {"27C32", "27C32", DeviceGroup::Eprom27C, 4096},
      {"at29c010a", "AT29C010A (128)", DeviceGroup::FlashAT29C, 131072},
      {"AT29C040", "AT29C040  (512)", DeviceGroup::FlashAT29C, 524288},
      {"at29c040A", "AT29C040A (256)", DeviceGroup::FlashAT29C, 524288},
      {"24c16", "24C16", DeviceGroup::I2cSmall, 2048},
      {"93c46", "93C46", DeviceGroup::Microwire93C, 128},
      {"12c508", "12C508", DeviceGroup::Pic12C50x, 512},
      {"12C509", "12C509", DeviceGroup::Pic12C50x, 1024},
      {"16c622", "16C622", DeviceGroup::Pic16C62x, 2048},
      {"28F010", "28F010", DeviceGroup::Flash28F, 131072},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const DeviceMatch m = find_device(c.typed);
    ASSERT_NE(m.device, nullptr) << m.error;
    // The lines below read through row, so a null one must end the test here.
    ASSERT_NE(m.device->row, nullptr);
    EXPECT_STREQ(m.device->row->name, c.name);
    EXPECT_EQ(m.device->group, c.group);
    EXPECT_EQ(device_capacity(*m.device), c.capacity);
  }
  // These two have no catalogue row, so their capacity of 1024 and their data EEPROM must come
  // from the device itself.
  for (const char* typed : {"16c84", "16F84"}) {
    const DeviceMatch m = find_device(typed);
    ASSERT_NE(m.device, nullptr) << typed;
    EXPECT_EQ(m.device->row, nullptr);
    EXPECT_EQ(device_capacity(*m.device), 1024u);
    EXPECT_TRUE(device_pic_layout(*m.device).data_eeprom);
  }
  // The result is used without a null check because the loop above has already matched "12c508"; a
  // failed ASSERT there would have left the test.
  const PicLayout l508 = device_pic_layout(*find_device("12c508").device);
  EXPECT_TRUE(l508.twelve_bit);
  EXPECT_FALSE(l508.data_eeprom);
  // The same 512 as the capacity in the table: for a PIC it counts words, not bytes.
  EXPECT_EQ(l508.program_words, 512u);
}

TEST(BatchDevices, UnknownNamesListTheCloseMatches) {
  struct Case {
    const char* typed;
    std::vector<std::string> among;  // close matches that must be offered
    // Names too far from the typed one to be offered.
    std::vector<std::string> not_among;
  };
  const Case cases[] = {
      {"27c265", {"27C256"}, {"24C02"}},                     // two letters swapped
      {"27c2566", {"27C256"}, {}},                          // one too many
      {"at29c010", {"AT29C010A"}, {}},                      // the suffix left out
      {"AT29C010A (128)", {"AT29C010A"}, {}},                // the catalogue row, sector size and all
      {"29f", {"29F64", "29F010", "29F040"}, {"28F010"}},   // a part of names
      {"am29f010", {"29F010"}, {}},                          // a maker's prefix
      {"zzzzzzzz", {}, {"27C256"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const DeviceMatch m = find_device(c.typed);
    EXPECT_EQ(m.device, nullptr);
    EXPECT_NE(m.error.find(std::string("unknown device '") + c.typed + "'"), std::string::npos)
        << m.error;
    for (const std::string& n : c.among) {
      EXPECT_NE(std::find(m.close.begin(), m.close.end(), n), m.close.end()) << n;
      // A suggestion has to reach the user too, so each name is looked for in the message as well
      // as in the list.
      EXPECT_NE(m.error.find(n), std::string::npos) << m.error;
    }
    for (const std::string& n : c.not_among)
      EXPECT_EQ(std::find(m.close.begin(), m.close.end(), n), m.close.end()) << n;
    // Short input such as "29f" fits many names; the list stays at eight or fewer.
    EXPECT_LE(m.close.size(), 8u);
  }
  // For a name like nothing in the catalogue, the message points to the command that lists the
  // devices.
  EXPECT_NE(find_device("zzzzzzzz").error.find("tarn devices"), std::string::npos);
}

}  // namespace
