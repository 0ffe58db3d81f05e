// --sim-fault puts the chip models' own faults into the chip in the socket; a fault the
// model does not have is refused with a message.
#include <gtest/gtest.h>

#include "app/batch/request.h"
#include "chips/parallel/parallel.h"
#include "sim/eeprom28.h"
#include "sim/parallel_chip.h"
#include "support/rig.h"
#include "support/routine_rig.h"

namespace {

SimFault fault(const char* text) {
  SimFault f;
  EXPECT_EQ(parse_sim_fault(text, f), "") << text;
  return f;
}

TEST(SimFaults, CellFaultsReachTheChip) {
  Rig rig;
  sim::Chip* chip = rig.insert("27C256");
  const SimFault faults[] = {fault("stuck-low:0x10:81"), fault("stuck-high:11:02"),
                             fault("slow:7FFF:40"), fault("never-erases")};
  ASSERT_EQ(platform::sim_faults_apply(faults), "");
  const std::vector<uint8_t> bytes = chip->contents();
  EXPECT_EQ(bytes[0x10], 0x7E);
  EXPECT_EQ(bytes[0x11], 0xFF);
  auto& cells = dynamic_cast<sim::ParallelChip&>(*chip).faults();
  ASSERT_EQ(cells.slow.size(), 1u);
  EXPECT_EQ(cells.slow[0].address, 0x7FFFu);
  EXPECT_EQ(cells.slow[0].factor, 40.0);
  EXPECT_TRUE(cells.never_erases);

  // A serial part takes stuck bits on its cells as it numbers them.
  sim::Chip* eeprom = rig.insert("24C16");
  const SimFault stuck[] = {fault("stuck-low:5:F0")};
  ASSERT_EQ(platform::sim_faults_apply(stuck), "");
  EXPECT_EQ(eeprom->contents()[5], 0x0F);
}

TEST(SimFaults, BoardSocketAndIdFaults) {
  Rig rig;
  rig.insert("29F010");
  const SimFault id[] = {fault("wrong-id:C2:A4")};
  ASSERT_EQ(platform::sim_faults_apply(id), "");
  const ChipId codes = flash29_read_id();
  EXPECT_EQ(codes.manufacturer, 0xC2);
  EXPECT_EQ(codes.device, 0xA4);

  const SimFault empty[] = {fault("empty-socket")};
  ASSERT_EQ(platform::sim_faults_apply(empty), "");
  EXPECT_EQ(rig.chip(), nullptr);
  const SimFault board[] = {fault("no-board")};
  ASSERT_EQ(platform::sim_faults_apply(board), "");
  EXPECT_TRUE(rig.board.absent());
}

// A preemption rehearsed: the board's clock jumps at the strobe of the address given,
// in microseconds given in decimal, once; and nothing is left of it after the run.
TEST(SimFaults, PreemptJumpsTheBoardsClockOnce) {
  Rig rig;
  rig.insert("AT29C256  (64)");
  const SimFault preempt[] = {fault("preempt:1F3:2500")};
  EXPECT_EQ(preempt[0].address, 0x1F3u);
  EXPECT_EQ(preempt[0].arg, 2500u);
  ASSERT_EQ(platform::sim_faults_apply(preempt), "");
  EXPECT_EQ(rig.board.preempts_left(), 1);
  platform::sim_faults_clear();
  EXPECT_EQ(rig.board.preempts_left(), 0);

  const SimFault beyond[] = {fault("preempt:8000:10")};
  EXPECT_NE(platform::sim_faults_apply(beyond).find("address 0x8000 is beyond the chip"), std::string::npos);
  const std::pair<const char*, const char*> bad[] = {
      {"preempt:100", "needs two values"},
      {"preempt:100:0", "from 1 to 10000000"},
      {"preempt:100:1A", "from 1 to 10000000"},
      {"preempt:100:10000001", "from 1 to 10000000"},
  };
  for (const auto& [text, message] : bad) {
    SimFault f;
    EXPECT_NE(parse_sim_fault(text, f).find(message), std::string::npos) << text << ": " << parse_sim_fault(text, f);
  }
}

// Each model answers for the faults it has, and only those: the ID codes of another
// part (the flash families), protection left on (the 28C), flaky bits (parallel chips
// and serial EEPROMs, not the PIC), slow cells (parallel chips only).
TEST(SimFaults, EachModelTakesItsOwnFaults) {
  struct Case {
    const char* device;
    const char* fault;
    const char* refusal;  // nullptr: taken
  };
  const Case cases[] = {
      {"28F010", "wrong-id:C2:A4", nullptr},
      {"29F010", "wrong-id:C2:A4", nullptr},
      {"AT29C256  (64)", "wrong-id:C2:A4", nullptr},
      {"28C256", "wrong-id:C2:A4", "the simulated 28C256 has no fault 'wrong-id'"},
      {"24C16", "wrong-id:C2:A4", "the simulated 24C16 has no fault 'wrong-id'"},
      {"28C256", "protected", nullptr},
      {"AT29C256  (64)", "protected", "has no fault 'protected'"},
      {"29F010", "protected", "the simulated 29F010 has no fault 'protected'"},
      {"16F84", "protected", "the simulated 16F84 has no fault 'protected'"},
      {"27C256", "flaky:7FFF:80", nullptr},
      {"24C16", "flaky:7FF:01", nullptr},
      {"24C16", "flaky:800:01", "address 0x800 is beyond the chip (0x800 bytes)"},
      {"24C16", "flaky:5:100", "the bits of a byte are 00 to FF"},
      {"16F84", "flaky:0:01", "the simulated 16F84 has no fault 'flaky'"},
      {"27C256", "slow:7FFF:3", nullptr},
      {"93C46", "slow:0", "the simulated 93C46 has no fault 'slow'"},
      {"16F84", "never-erases", nullptr},
      {"28C256", "preempt:7FFF:10", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + c.fault);
    Rig rig;
    ASSERT_NE(rig.insert(c.device), nullptr);
    const SimFault f[] = {fault(c.fault)};
    const std::string message = platform::sim_faults_apply(f);
    if (c.refusal == nullptr) EXPECT_EQ(message, "");
    else EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
  }
}

// The faults taken change what the routines see: the ID read of every flash family
// gives the codes given, a 28C starts protected.
TEST(SimFaults, IdCodesAndProtectionReachTheRoutines) {
  const SimFault id[] = {fault("wrong-id:C2:A4")};
  for (const char* device : {"28F010", "29F010"}) {
    SCOPED_TRACE(device);
    RoutineRig rig;
    rig.select(device);
    ASSERT_EQ(platform::sim_faults_apply(id), "");
    const ChipId codes = std::string_view(device) == "28F010" ? flash28_read_id() : flash29_read_id();
    EXPECT_EQ(codes.manufacturer, 0xC2);
    EXPECT_EQ(codes.device, 0xA4);
  }
  {
    RoutineRig rig;
    rig.select("AT29C256  (64)");
    ASSERT_EQ(platform::sim_faults_apply(id), "");
    at29_read_id();
    ASSERT_EQ(rig.screens.size(), 1u);
    EXPECT_NE(rig.screens[0].find("Manufacturer = 0xC2 :Device ID = 0xA4"), std::string::npos) << rig.screens[0];
  }
  Rig rig;
  auto& eeprom = dynamic_cast<sim::Eeprom28&>(*rig.insert("28C256"));
  EXPECT_FALSE(eeprom.protection);
  const SimFault protect[] = {fault("protected")};
  ASSERT_EQ(platform::sim_faults_apply(protect), "");
  EXPECT_TRUE(eeprom.protection);
}

TEST(SimFaults, FaultsAChipDoesNotHaveAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"27C256", "wrong-id:01:20"}, {"24C16", "slow:10"}, {"16F84", "slow:10"},
      {"27C256", "stuck-low:8000"}, {"27C256", "stuck-low:10:100"},
  };
  const char* messages[] = {"the simulated 27C256 has no fault 'wrong-id'",
                            "the simulated 24C16 has no fault 'slow'",
                            "the simulated 16F84 has no fault 'slow'", "address 0x8000 is beyond the chip",
                            "the bits of a byte are 00 to FF"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    Rig rig;
    rig.insert(cases[i].first);
    const SimFault f[] = {fault(cases[i].second)};
    EXPECT_NE(platform::sim_faults_apply(f).find(messages[i]), std::string::npos)
        << cases[i].second << ": " << platform::sim_faults_apply(f);
  }
  Rig rig;
  const SimFault f[] = {fault("stuck-low:0")};
  EXPECT_NE(platform::sim_faults_apply(f).find("the socket is empty"), std::string::npos);
}

}  // namespace
