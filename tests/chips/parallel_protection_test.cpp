// The 28C software data protection routines against the simulated chips: the command
// bytes as one page load (their gaps measured in board time at the port's access
// time), the disable and enable sequences taking effect as the datasheets say, and the
// plain-write check that tells a protected chip from one that took the byte.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "chips/parallel/protection.h"
#include "hw/port.h"
#include "parallel_support.h"
#include "sim/eeprom28.h"

namespace {

constexpr uint16_t kControl = 0x37A;
constexpr sim::Time kLoadWindow = 150 * sim::kUs;

// The gaps between the first n write pulses the board gives while driving the bus: from
// the strobe's release to its next assertion, in board time.
std::vector<sim::Time> strobe_gaps(const std::vector<sim::PortWrite>& writes, size_t n) {
  std::vector<sim::Time> gaps;
  bool on = false;
  size_t pulses = 0;
  sim::Time released = 0;
  for (const sim::PortWrite& w : writes) {
    if (w.address != kControl) continue;
    const bool strobe = (w.value & chip_strobe) && (w.value & data_drive);
    if (strobe && !on) {
      if (pulses > 0) gaps.push_back(w.at - released);
      if (++pulses > n) break;
      on = true;
    } else if (!strobe && on) {
      on = false;
      released = w.at;
    }
  }
  if (gaps.size() > n - 1) gaps.resize(n - 1);
  return gaps;
}

sim::Eeprom28* protected_chip(RoutineRig& rig, const char* device) {
  auto* chip = dynamic_cast<sim::Eeprom28*>(rig.select(device));
  if (chip == nullptr) return nullptr;
  chip->protection = true;
  chip->load_contents(parallel_test::pattern(chip->size()));
  return chip;
}

}  // namespace

// At the real port's speed (1 us an access, the simulated board's default) the six
// bytes of the disable sequence keep to the load window on every part that has one,
// and the chip takes plain writes afterwards with its contents as they were.
TEST(Protection, UnprotectSendsOneLoadAndPlainWritesTakeAgain) {
  for (const char* device : {"28C65", "28C256", "28C010", "28C040"}) {
    SCOPED_TRACE(device);
    RoutineRig rig(true);
    sim::Eeprom28* chip = protected_chip(rig, device);
    ASSERT_NE(chip, nullptr);
    const std::vector<uint8_t> before = chip->contents();
    rig.clear_writes();
    const UnprotectResult r = eeprom28_unprotect();
    const std::vector<sim::Time> gaps = strobe_gaps(rig.writes(), 6);
    ASSERT_EQ(gaps.size(), 5u);
    const sim::Time widest = *std::max_element(gaps.begin(), gaps.end());
    EXPECT_LT(widest, kLoadWindow);
    std::printf("%s: widest gap between command bytes %.2f us of 150 us\n", device,
                static_cast<double>(widest) / static_cast<double>(sim::kUs));
    RecordProperty(std::string(device) + "_widest_gap_ns", static_cast<int>(widest));
    EXPECT_FALSE(chip->protection);
    EXPECT_TRUE(r.check.took());
    EXPECT_TRUE(r.check.write_cycle);
    EXPECT_TRUE(r.restored);
    EXPECT_EQ(chip->contents(), before);
    rig.expect_clean_end();
  }
}

// The window is what the chip checks: on a port twice as slow the same sequence is cut
// into data bytes, which a protected chip refuses. The routine times each load, sends
// it again until the reload limit and then says it was cut, with gaps of the slow
// port's byte time; no plain write follows.
TEST(Protection, ASequenceSlowerThanTheLoadWindowDoesNotTake) {
  RoutineRig rig;
  sim::Eeprom28* chip = protected_chip(rig, "28C256");
  ASSERT_NE(chip, nullptr);
  const std::vector<uint8_t> before = chip->contents();
  rig.board.set_access_time(2000);
  const UnprotectResult r = eeprom28_unprotect();
  EXPECT_TRUE(chip->protection);
  unsigned narrowest = 0, widest = 0;
  ASSERT_EQ(std::sscanf(r.cut.c_str(), "the disable sequence %*s %*s %*s %*s %*s %*s cut 11 times, gaps %u-%u us",
                        &narrowest, &widest),
            2)
      << r.cut;
  EXPECT_GT(narrowest, kLoadWindow / sim::kUs);
  EXPECT_LT(widest, 2 * kLoadWindow / sim::kUs);
  EXPECT_FALSE(r.check.write_cycle) << "no plain write after a sequence that never held";
  EXPECT_FALSE(r.restored);
  EXPECT_EQ(chip->contents(), before);
  rig.expect_clean_end();
}

// The enable sequence alone takes effect at the end of its write cycle; the contents
// stay. From then on a plain write runs a write cycle and changes nothing, which the
// probe before a batch write reports; unprotected, the probe's byte takes.
TEST(Protection, ProtectAloneThenPlainWritesAreRefused) {
  for (const char* device : {"28C65", "28C256", "28C040"}) {
    SCOPED_TRACE(device);
    RoutineRig rig;
    sim::Eeprom28* chip = protected_chip(rig, device);
    ASSERT_NE(chip, nullptr);
    chip->protection = false;
    const std::vector<uint8_t> before = chip->contents();
    eeprom28_protect();
    EXPECT_TRUE(chip->protection);
    EXPECT_EQ(chip->contents(), before);

    PlainWrite w = eeprom28_write_probe(0x10, 0x5A);
    EXPECT_TRUE(w.write_cycle);
    EXPECT_FALSE(w.took());
    EXPECT_EQ(w.after, before[0x10]);
    EXPECT_EQ(chip->contents(), before);

    chip->protection = false;
    w = eeprom28_write_probe(0x10, before[0x10]);  // the chip holds it: another value
    EXPECT_TRUE(w.took());
    EXPECT_NE(w.wanted, before[0x10]);
    EXPECT_EQ(chip->contents()[0x10], w.wanted);
    rig.expect_clean_end();
  }
}

// No chip answers: no write cycle, nothing taken; the probe leaves the routine to say so.
TEST(Protection, AnEmptySocketRunsNoWriteCycle) {
  RoutineRig rig;
  rig.select("28C256");
  rig.insert(std::unique_ptr<sim::Chip>(), "28C256");
  const PlainWrite w = eeprom28_write_probe(0, 0x12);
  EXPECT_FALSE(w.write_cycle);
  EXPECT_FALSE(w.took());
}

TEST(Protection, CommandAddressesOfThePartsOnRecord) {
  struct Case {
    const char* device;
    uint32_t first, second;  // 0: none on record
  };
  const Case cases[] = {{"28C65", 0x1555, 0x0AAA}, {"28C256", 0x5555, 0x2AAA}, {"28C010", 0x5555, 0x2AAA},
                        {"28C040", 0x5555, 0x2AAA}, {"28C128", 0, 0},         {"28C020", 0, 0},
                        {"29F040", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const CommandAddresses* at = eeprom28_command_addresses(c.device);
    if (c.first == 0) {
      EXPECT_EQ(at, nullptr);
      continue;
    }
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->first, c.first);
    EXPECT_EQ(at->second, c.second);
  }
}
