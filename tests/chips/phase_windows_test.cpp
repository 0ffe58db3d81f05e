// Each routine's phases open the screen's progress window with their own title and
// text colour, in order: the screen's table of phases, as each routine reaches it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chips/parallel/parallel.h"
#include "chips/routes.h"
#include "chips/serial/i2c.h"
#include "chips/serial/microwire.h"
#include "chips/serial/pic.h"
#include "serial_support.h"
#include "support/front_log.h"
#include "ui/window.h"

namespace {

// One progress window as the test compares it. The same type holds both the table's expected
// windows and those recorded from a run, so the two lists can be compared directly.
struct Shown {
  std::string title;
  // In the case table this is the bare text colour; before the comparison it is replaced by the
  // full attribute that make_attr builds, which is the form the recorded windows carry.
  uint16_t colour;
  // Comparing the vectors needs this operator; both title and colour must match.
  bool operator==(const Shown&) const = default;
};

// Lets a failed comparison print readable windows. It has to stay in the namespace of Shown, where
// argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const Shown& s) { return os << '"' << s.title << "\" " << s.colour; }

struct Case {
  const char* device;
  const char* routine;
  std::function<void()> run;
  // In opening order; a missing, extra, repeated or swapped window fails the case.
  std::vector<Shown> windows;
};

TEST(PhaseWindows, EachRoutineOpensItsPhasesWithTheirTitlesAndColours) {
  const Shown read{"reading chip", 0}, program{"programming chip", 4};
  const Case cases[] = {
      {"27C256", "read", chip_read, {read}},
      {"27C256", "program", [] { eprom_program_cmos(); }, {program, {"verifying chip", 1}}},
      {"27C256", "blank check", chip_blank_check, {{"CheckEmpty chip", 4}}},
      {"27C256", "compare", chip_compare, {{"comparing chip", 1}}},
      {"28C256", "program", eeprom28_program, {program, {"verifying chip", 4}}},
      {"28C256", "compare", chip_compare_we, {{"comparing chip", 0}}},
      {"AT29C256  (64)", "program", at29_program, {program, {"verifying chip", 4}}},
      {"AT29C256  (64)", "ID", at29_read_id, {{"ID CODE", 4}}},
      {"AT29C256  (64)", "erase", at29_erase, {{"erasing chip", 4}}},
      {"29F010", "program", flash29_program, {program, {"verifying chip", 2}}},
      {"29F010", "erase", flash29_erase, {{"erasing chip", 4}}},
      {"28F256", "program", flash28_program, {program, {"verifying chip", 2}}},
      {"28F256", "erase", [] { ps.fast_erase = 0; flash28_erase(); }, {{"programming chip zero", 4}, {"erasing chip", 15}}},
      {"16C84", "program", pic_program,
       {{"programming PIC program area", 4},
        {"programming PIC data area", 4},
        {"verifying PIC program area", 2},
        {"verifying PIC data area", 2},
        {"programming PIC config area", 4}}},
      {"16C84", "read", pic_read, {{"reading PIC program area", 0}, {"reading PIC data area", 0}}},
      {"12C508", "program", pic12_program,
       {{"programming PIC program area", 4}, {"verifying PIC program area", 2}, {"programming PIC config area", 4}}},
      {"12C508", "read", pic12_read, {{"reading PIC program area", 0}}},
      {"24C16", "read", i2c_read_small, {read}},
      {"24C16", "program", i2c_program_small, {program}},
      {"24C16", "compare", i2c_verify_small, {{"comparing chip", 2}}},
      {"93C46", "read", mw_read, {read}},
      {"93C46", "program", mw_program, {program}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + c.routine);
    RoutineRig rig;
    const std::string_view device = c.device;
    bool inserted = false;
    // The name's prefix picks the helper that fits the serial chip, so "16C84" goes to insert_pic.
    // Names matching no prefix, such as "27C256" or "AT29C256  (64)", fall through to rig.select,
    // whose result counts as true when it is not null.
    if (device.starts_with("16C") || device.starts_with("12C")) inserted = serial_test::insert_pic(rig, device);
    else if (device.starts_with("24C")) inserted = serial_test::insert_i2c(rig, device);
    else if (device.starts_with("93C")) inserted = serial_test::insert_microwire(rig, device);
    else inserted = rig.select(device);
    // A failure here leaves the whole test, so the cases after it do not run.
    ASSERT_TRUE(inserted);
    ps.work_addr = 64;  // a short program: an erased buffer onto an erased chip
    // Created after the chip is inserted and just before the run, so that the log covers the
    // routine's own calls.
    FrontLog log(rig.board);
    c.run();
    std::vector<Shown> windows;
    for (const FrontLog::Call& call : log.calls)
      if (call.kind == FrontLog::Kind::Phase) windows.push_back({call.text, call.window_attr});
    // A copy, because the case is const and the colours are rewritten: the 4 of "programming chip"
    // becomes make_attr(4, 7).
    std::vector<Shown> expected = c.windows;
    for (Shown& s : expected) s.colour = make_attr(s.colour, 7);
    EXPECT_EQ(windows, expected);
  }
}

}  // namespace
