// The device listings of the command line: one line a device with its fields, the
// actions the routing gives each kind of device, the DIP switches of the panel's
// patterns, and the info text.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/batch/listing.h"
#include "core/state.h"

namespace {

// Checks the text that the listing and info commands print. rows_of cuts a listing into lines and
// fields, so the tests compare values and not column widths, while the info text is searched for
// exact lines. Building a listing asks the routing what each device can do, and that goes through
// the global selection ps; one test therefore proves that ps comes back unchanged.
std::vector<std::vector<std::string>> rows_of(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Extraction splits at any run of blanks, so the actions must be joined by commas to count as
    // one field.
    std::istringstream fields(line);
    rows.emplace_back();
    for (std::string f; fields >> f;) rows.back().push_back(f);
  }
  return rows;
}

// Only for names that are known to match: the pointer is followed without a check.
const BatchDevice& device(const char* name) { return *find_device(name).device; }

TEST(BatchListing, OneLineADeviceWithItsFields) {
  const auto rows = rows_of(devices_listing(""));
  // An empty pattern selects every device.
  ASSERT_EQ(rows.size(), batch_devices().size());
  // Six fields: name, family, capacity, unit, switches and actions. A device without a switch
  // pattern still fills its place with "-", or the count would be five.
  for (const auto& r : rows) ASSERT_EQ(r.size(), 6u) << r[0];
  const std::vector<std::vector<std::string>> expected = {
      {"27C256", "Eprom27C", "32768", "bytes", "UUDDUUDUUDUD", "read,write,verify,blank"},
      {"2732", "Eprom27", "4096", "bytes", "DDDDDDUUUDUD", "read,write,verify,blank"},
      {"28F040", "Flash28F", "524288", "bytes", "DDUDUUDDDUDU", "read,write,verify,blank,erase,id"},
      {"29F256", "Flash29F", "32768", "bytes", "DDDDUUDUUDUD", "read,write,verify,blank,erase,id"},
      {"AT29C040", "FlashAT29C", "524288", "bytes", "DDUDUUDDDUUD",
       "read,write,verify,blank,erase,id"},
      {"28C128", "Eeprom28C", "16384", "bytes", "DDDUDUDDUDUD", "read,write,verify,blank"},
      {"24C512", "I2cLarge", "65536", "bytes", "-", "read,write,verify,blank"},
      {"93C66", "Microwire93C", "512", "bytes", "-", "read,write,verify,blank"},
      {"12C509", "Pic12C50x", "1024", "words", "-", "read,write,verify,blank"},
      {"16C620", "Pic16C62x", "512", "words", "-", "read,write,verify,blank"},
      {"16F84", "Pic16F84", "1024", "words", "-", "read,write,verify,blank,erase"},
  };
  // Whole rows are compared, so one wrong field is enough to miss; the order of the devices does
  // not matter.
  for (const auto& want : expected)
    EXPECT_NE(std::find(rows.begin(), rows.end(), want), rows.end()) << want[0];
}

// The three nonzero values are set on purpose: a listing that left its last device selected, or
// cleared the modes, would show against them.
TEST(BatchListing, AskingTheRoutesLeavesTheSelectionAsItWas) {
  state_reset();
  ps.family = Eeprom28C;
  ps.pic_mode = 1;
  ps.pic12c50x = 1;
  ps.microwire_mode = 0;
  // The text is dropped; only the effect on ps is of interest.
  devices_listing("");
  EXPECT_EQ(ps.family, Eeprom28C);
  EXPECT_EQ(ps.pic_mode, 1);
  EXPECT_EQ(ps.pic12c50x, 1);
  // ps is global, so the values set here would otherwise reach the tests that run after this one.
  state_reset();
}

// A pattern selects the devices it names and leaves out their near neighbours; devices
// added to the catalogue later may join a selection without breaking this.
TEST(BatchListing, PatternsSelectByNameOrFamily) {
  struct Case {
    const char* pattern;
    std::vector<std::string> listed, left_out;
  };
  // A pattern without wildcards matches part of a name: "29f0" finds 29F010 but not 29F64. With
  // wildcards it must fit the whole name: "at29c04?" takes one more character, so AT29C040 fits
  // and AT29C040A does not, while "AT29C04*" takes both. A family name selects its members.
  const Case cases[] = {
      {"29f0", {"29F010", "29F020", "29F040"}, {"29F64", "29F256", "SST39SF010A", "AT29C010A"}},
      {"at29c04?", {"AT29C040"}, {"AT29C040A", "AT29C020"}},
      {"AT29C04*", {"AT29C040A", "AT29C040"}, {"AT29C020", "AT29C256"}},
      {"*84", {"16C84", "16F84"}, {"16C620", "24C04"}},
      {"pic16c62x", {"16C620", "16C621", "16C622"}, {"16C84", "12C508"}},
      {"[12]2c50?", {"12C508", "12C509"}, {"24C02", "16C620"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<std::string> names;
    for (const auto& r : rows_of(devices_listing(c.pattern))) names.push_back(r[0]);
    // A count of exactly 1 also catches a device listed twice.
    for (const std::string& name : c.listed)
      EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name << " listed once";
    for (const std::string& name : c.left_out)
      EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name << " left out";
  }
  EXPECT_EQ(devices_listing("nothing"), "") << "a pattern that fits no device lists none";
}

// The letters run from switch 1 to switch 12: UUDDUUDUUDUD puts 1, 2, 5, 6, 8, 9 and 11 up and 3,
// 4, 7, 10 and 12 down. The drawing is one string in the list, so its three rows must follow each
// other directly.
TEST(BatchListing, InfoNamesTheDeviceAndDrawsItsSwitches) {
  const std::string info = device_info(device("27c256"));
  for (const char* line : {
           "name: 27C256\n", "family: Eprom27C\n", "size: 32768 bytes (0x8000)\n",
           "actions: read write verify blank\n", "dip switches: UUDDUUDUUDUD\n",
           "  switch  1  2  3  4  5  6  7  8  9 10 11 12\n"
           "  up      #  #        #  #     #  #     #\n"
           "  down          #  #        #        #     #\n",
           "wiring: address A0-A14, data D0-D7\n", "wiring: strobe to CE\n",
           "wiring: Vpp to its own pin\n"})
    EXPECT_NE(info.find(line), std::string::npos) << line << "\nin\n" << info;

  // The name typed and the catalogue's differ here, so the info gives the catalogue's on a line of
  // its own.
  const std::string at29 = device_info(device("AT29C010A"));
  for (const char* line : {"catalogue name: AT29C010A (128)\n", "sector: 128 bytes\n",
                           "actions: read write verify blank erase id\n",
                           "wiring: strobe to WE, CE held low\n"})
    EXPECT_NE(at29.find(line), std::string::npos) << line << "\nin\n" << at29;

  const std::string pic = device_info(device("16f84"));
  for (const char* line : {"size: 1024 words (0x400)\n", "dip switches: none shown\n",
                           "actions: read write verify blank erase\n"})
    EXPECT_NE(pic.find(line), std::string::npos) << line << "\nin\n" << pic;
  // Without a switch pattern the drawing is left out altogether, not printed empty.
  EXPECT_EQ(pic.find("  switch"), std::string::npos);
  // The 27C256 above has Vpp on its own pin; this one shares it with OE, so the wiring line has to
  // follow the device.
  EXPECT_NE(device_info(device("27c512")).find("wiring: Vpp to the shared OE/Vpp pin\n"),
            std::string::npos);
  EXPECT_NE(device_info(device("2764")).find("wiring: strobe to PGM, CE held low\n"),
            std::string::npos);
}

}  // namespace
