// --sim-fault puts the chip models' own faults into the chip in the socket; a fault the
// model does not have is refused with a message.
#include <gtest/gtest.h>

#include "app/batch/sim_fault.h"
#include "chips/parallel/parallel.h"
#include "sim/parallel_chip.h"
#include "support/rig.h"

namespace {

// Takes fault texts from parsing to their effect on a simulated chip or board. parse_sim_fault
// turns a text into a SimFault and apply_sim_faults puts an array of them in place; both answer
// with an empty string on success and a message otherwise. The rig is not passed to
// apply_sim_faults, so each test builds its Rig before applying, and then looks at the chip or
// board for the result. A text may parse well and still be refused on application, because only
// there is the chip in the socket known.
SimFault fault(const char* text) {
  SimFault f;
  EXPECT_EQ(parse_sim_fault(text, f), "") << text;
  return f;
}

TEST(BatchSimFault, CellFaultsReachTheChip) {
  Rig rig;
  sim::Chip* chip = rig.insert("27C256");
  const SimFault faults[] = {fault("stuck-low:0x10:81"), fault("stuck-high:11:02"),
                             fault("slow:7FFF:40"), fault("never-erases")};
  ASSERT_EQ(apply_sim_faults(faults), "");
  const std::vector<uint8_t> bytes = chip->contents();
  // An erased cell reads FF; holding the bits 81 low leaves FF & ~81 = 7E.
  EXPECT_EQ(bytes[0x10], 0x7E);
  EXPECT_EQ(bytes[0x11], 0xFF);
  // Slow cells and a failing erase do not show in the contents, so the model's own fault list is
  // examined. The cast to a reference throws if the chip is not a parallel one.
  auto& cells = dynamic_cast<sim::ParallelChip&>(*chip).faults();
  ASSERT_EQ(cells.slow.size(), 1u);
  EXPECT_EQ(cells.slow[0].address, 0x7FFFu);
  // The address is hexadecimal but the factor decimal: 40 means forty, not 0x40.
  EXPECT_EQ(cells.slow[0].factor, 40.0);
  EXPECT_TRUE(cells.never_erases);

  // A serial part takes stuck bits on its cells as it numbers them.
  sim::Chip* eeprom = rig.insert("24C16");
  const SimFault stuck[] = {fault("stuck-low:5:F0")};
  ASSERT_EQ(apply_sim_faults(stuck), "");
  EXPECT_EQ(eeprom->contents()[5], 0x0F);
}

TEST(BatchSimFault, BoardSocketAndIdFaults) {
  Rig rig;
  rig.insert("29F010");
  const SimFault id[] = {fault("wrong-id:C2:A4")};
  ASSERT_EQ(apply_sim_faults(id), "");
  const ChipId codes = flash29_read_id();
  EXPECT_EQ(codes.manufacturer, 0xC2);
  EXPECT_EQ(codes.device, 0xA4);

  const SimFault empty[] = {fault("empty-socket")};
  ASSERT_EQ(apply_sim_faults(empty), "");
  EXPECT_EQ(rig.chip(), nullptr);
  const SimFault board[] = {fault("no-board")};
  ASSERT_EQ(apply_sim_faults(board), "");
  EXPECT_TRUE(rig.board.absent());
}

// A preemption rehearsed: the board's clock jumps at the strobe of the address given,
// in microseconds given in decimal, once; and nothing is left of it after the run.
TEST(BatchSimFault, PreemptJumpsTheBoardsClockOnce) {
  Rig rig;
  rig.insert("AT29C256  (64)");
  const SimFault preempt[] = {fault("preempt:1F3:2500")};
  EXPECT_EQ(preempt[0].address, 0x1F3u);
  // Read as hexadecimal, 2500 would give 9472 here.
  EXPECT_EQ(preempt[0].arg, 2500u);
  ASSERT_EQ(apply_sim_faults(preempt), "");
  EXPECT_EQ(rig.board.preempts_left(), 1);
  // No strobe has reached 1F3 yet, so the pending jump must be dropped by the clearing itself.
  clear_sim_faults();
  EXPECT_EQ(rig.board.preempts_left(), 0);

  // The chip has 32768 bytes, so 7FFF is its last address and 8000 the first one refused.
  const SimFault beyond[] = {fault("preempt:8000:10")};
  EXPECT_NE(apply_sim_faults(beyond).find("address 0x8000 is beyond the chip"), std::string::npos);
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

TEST(BatchSimFault, FaultsAChipDoesNotHaveAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"27C256", "wrong-id:01:20"}, {"24C16", "slow:10"}, {"16F84", "slow:10"},
      {"27C256", "stuck-low:8000"}, {"27C256", "stuck-low:10:100"},
  };
  const char* messages[] = {"the simulated 27C256 has no fault 'wrong-id'",
                            "the simulated 24C16 has no fault 'slow'",
                            "the simulated 16F84 has no fault 'slow'", "address 0x8000 is beyond the chip",
                            "the bits of a byte are 00 to FF"};
  // cases and messages are paired by index; a case added without its message would read past the
  // end of messages.
  for (size_t i = 0; i < std::size(cases); ++i) {
    Rig rig;
    rig.insert(cases[i].first);
    const SimFault f[] = {fault(cases[i].second)};
    EXPECT_NE(apply_sim_faults(f).find(messages[i]), std::string::npos)
        << cases[i].second << ": " << apply_sim_faults(f);
  }
  Rig rig;
  const SimFault f[] = {fault("stuck-low:0")};
  EXPECT_NE(apply_sim_faults(f).find("the socket is empty"), std::string::npos);
}

}  // namespace
