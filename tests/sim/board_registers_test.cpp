// The simulated board driven through its three registers, as the PC port sees it.
#include <gtest/gtest.h>

#include "sim/board.h"
#include "support/rig.h"

namespace {

constexpr uint16_t kData = 0x378, kStatus = 0x379, kControl = 0x37A;
// Control register values (register bits, before the pin inversions).
constexpr uint8_t kVppOff = 0x01, kDataDrive = 0x02, kVccOn = 0x04, kStrobe = 0x08;
constexpr uint8_t kD0 = 0x01, kD1 = 0x02, kD2 = 0x04;

struct BoardTest : ::testing::Test {
  sim::Board board;
  ProbeChip* probe = nullptr;

  void insert_probe(std::string_view device = "27C256") {
    auto chip = std::make_unique<ProbeChip>();
    probe = chip.get();
    board.insert(std::move(chip), sim::wiring_for(device));
  }
  // Shifts bits 18..0 of an address in, as the port sequences do.
  void shift(uint32_t address) {
    for (int n = 18; n >= 0; --n) {
      const uint8_t bit = (address >> n) & 1 ? kD1 : 0;
      board.out(kData, bit);
      board.out(kData, bit | kD0);
      board.out(kData, bit);
      board.out(kData, 0);
    }
  }
  // Loads the read-back register and clocks it out, bit 7 first.
  uint8_t read_back() {
    board.out(kData, kD1 | kD2);
    board.out(kData, kD1);
    board.out(kData, 0);
    board.out(kData, kD2);
    uint8_t byte = 0;
    for (int n = 7; n >= 0; --n) {
      if (!(board.in(kStatus) & 0x40)) byte |= 1 << n;
      board.out(kData, 0);
      board.out(kData, kD2);
    }
    return byte;
  }
  bool serial_in() { return !(board.in(kStatus) & 0x80); }
};

TEST_F(BoardTest, ControlBitsReachTheLinesThroughThePinInversions) {
  struct Case {
    uint8_t control;
    bool vpp, data_drive, vcc, strobe;
  };
  const Case cases[] = {
      {0x00, true, false, false, false},
      {kVppOff, false, false, false, false},
      {kDataDrive, true, true, false, false},
      {kVccOn, true, false, true, false},
      {kStrobe, true, false, false, true},
      {kVppOff | kStrobe, false, false, false, true},  // the idle state
      {kVppOff | kDataDrive | kVccOn | kStrobe, false, true, true, true},
  };
  for (const Case& c : cases) {
    board.out(kControl, c.control);
    const sim::BoardLines& l = board.lines();
    EXPECT_EQ(l.vpp, c.vpp) << int(c.control);
    EXPECT_EQ(l.data_drive, c.data_drive) << int(c.control);
    EXPECT_EQ(l.vcc, c.vcc) << int(c.control);
    EXPECT_EQ(l.strobe, c.strobe) << int(c.control);
  }
}

TEST_F(BoardTest, OnlyItsOwnThreeAddressesAnswer) {
  board.out(0x278, 0x55);
  board.out(0x27A, 0x00);
  board.out(0x37B, 0x00);
  EXPECT_EQ(board.data_register(), 0x04);
  EXPECT_EQ(board.control_register(), 0x09);
  for (uint16_t a : {0x278, 0x279, 0x27A, 0x377, 0x37B, 0x3BC})
    EXPECT_EQ(board.in(a), 0xFF) << a;

  sim::Board lpt2(0x278);
  lpt2.out(0x27A, kVppOff | kVccOn);
  EXPECT_TRUE(lpt2.lines().vcc);
}

TEST_F(BoardTest, UnusedStatusBitsReadOneAndTheEmptyBusReadsFF) {
  EXPECT_EQ(board.in(kStatus) & 0x3F, 0x3F);
  board.out(kControl, kVppOff | kVccOn);
  EXPECT_EQ(read_back(), 0xFF);  // empty socket: pull-ups
  insert_probe();
  EXPECT_EQ(read_back(), 0xFF);  // chip outputs off (no drive)
}

TEST_F(BoardTest, AddressRegisterShiftsMsbFirstOnRisingLineD0) {
  shift(0x5A5A5);
  EXPECT_EQ(board.address_register(), 0x5A5A5u);
  shift(0x80000 | 0x12345);  // bits above 18 do not fit
  EXPECT_EQ(board.address_register(), 0x12345u & sim::Board::kAddressMask);

  // No output latch: the outputs move with every shift.
  shift(0);
  board.out(kData, kD1);
  board.out(kData, kD1 | kD0);
  EXPECT_EQ(board.address_register(), 1u);
  board.out(kData, kD1);  // falling edge: no shift
  EXPECT_EQ(board.address_register(), 1u);
}

TEST_F(BoardTest, AddressRegisterHoldsWhileTheBoardDrivesTheBus) {
  shift(0x7FFFF);
  board.out(kControl, kVppOff | kDataDrive | kVccOn);
  board.out(kData, 0x00);
  board.out(kData, 0x01);  // a data byte with bit 0 set: not a shift clock now
  board.out(kData, 0x03);
  board.out(kData, 0x00);
  EXPECT_EQ(board.address_register(), 0x7FFFFu);
}

TEST_F(BoardTest, ReadBackRegisterGivesTheBusBit7FirstInverted) {
  insert_probe();
  board.out(kControl, kVppOff | kVccOn | kStrobe);  // CE (strobe) low, OE low
  for (uint8_t v : {0x00, 0xA5, 0x5A, 0x80, 0x01, 0xFF}) {
    probe->drive = v;
    EXPECT_EQ(read_back(), v);
  }
}

TEST_F(BoardTest, ReadBackRegisterCapturesTheBoardsOwnByteWhileDriving) {
  insert_probe();
  probe->drive = 0x00;
  board.out(kControl, kVppOff | kDataDrive | kVccOn);  // chip outputs off (OE high)
  board.out(kData, 0xC3 | kD1);  // byte on the bus with the load line high
  board.out(kData, 0xC3 & ~kD1); // load ends: the board's own byte is held
  EXPECT_EQ(board.readback_register(), 0xC3 | kD1);
}

TEST_F(BoardTest, ReadBackDoesNotShiftWhileLoading) {
  insert_probe();
  probe->drive = 0x80;
  board.out(kControl, kVppOff | kVccOn | kStrobe);
  board.out(kData, kD1 | kD2);
  for (int i = 0; i < 4; ++i) {  // line_d2 pulses while line_d1 is 1
    board.out(kData, kD1);
    board.out(kData, kD1 | kD2);
  }
  board.out(kData, kD2);
  EXPECT_EQ(board.in(kStatus) & 0x40, 0);  // bit 7 (1) still in front: reads 0
}

TEST_F(BoardTest, LoopBackFollowsLineD0OnlyWhilePowered) {
  board.out(kData, kD0);
  EXPECT_FALSE(serial_in());  // unpowered
  board.out(kControl, kVppOff | kDataDrive | kVccOn);
  EXPECT_TRUE(serial_in());
  board.out(kData, 0);
  EXPECT_FALSE(serial_in());

  insert_probe("24C16");
  board.out(kData, kD0);
  probe->serial = false;  // the chip pulls the line low
  EXPECT_FALSE(serial_in());
  probe->serial = true;
  EXPECT_TRUE(serial_in());
}

TEST_F(BoardTest, LoopBackFaultsAndMissingBoard) {
  board.out(kControl, kVppOff | kDataDrive | kVccOn);
  board.set_serial_fault(sim::LineFault::StuckHigh);
  board.out(kData, 0);
  EXPECT_TRUE(serial_in());
  board.set_serial_fault(sim::LineFault::StuckLow);
  board.out(kData, kD0);
  EXPECT_FALSE(serial_in());
  board.set_serial_fault(sim::LineFault::None);
  board.set_read_fault(sim::LineFault::StuckLow);
  EXPECT_EQ(board.in(kStatus) & 0x40, 0);
  board.set_read_fault(sim::LineFault::None);

  board.set_absent(true);
  for (uint8_t d : {0, 1}) {
    board.out(kData, d);
    EXPECT_EQ(board.in(kStatus), 0x7F);  // open port: every input floats high
  }
}

TEST_F(BoardTest, AbsentBoardLeavesTheChipUnpowered) {
  insert_probe();
  board.set_absent(true);
  board.out(kControl, kVppOff | kVccOn);
  EXPECT_FALSE(probe->pins.vcc);
  board.set_absent(false);
  EXPECT_TRUE(probe->pins.vcc);
}

TEST_F(BoardTest, VppWithoutVccIsAViolationOncePerOccurrence) {
  board.out(kControl, kVppOff | kVccOn);
  board.out(kControl, kVccOn);  // Vpp on with Vcc: fine
  EXPECT_EQ(board.violations(), 0);
  board.out(kControl, 0);  // Vcc off, Vpp still on
  board.out(kControl, kStrobe);
  EXPECT_EQ(board.violations(), 1);
  board.out(kControl, kVppOff);
  board.out(kControl, 0);
  EXPECT_EQ(board.violations(), 2);
}

TEST_F(BoardTest, BusContentionIsAViolation) {
  insert_probe("2764");  // CE tied low on a PGM part
  probe->drive = 0x12;
  board.out(kControl, kVppOff | kVccOn);  // reading: chip drives, board does not
  EXPECT_EQ(board.violations(), 0);

  // A chip whose outputs stay on while the board drives (a broken model or wiring).
  struct Stubborn : ProbeChip {
    std::optional<uint8_t> bus_out(sim::Time) override { return 0x00; }
  };
  board.insert(std::make_unique<Stubborn>(), sim::wiring_for("2764"));
  board.out(kControl, kVppOff | kDataDrive | kVccOn);
  board.out(kData, 0x55);
  EXPECT_EQ(board.violations(), 1);
}

TEST_F(BoardTest, EveryAccessTakesTheAccessTimeAndChangesReachTheChip) {
  insert_probe();
  const int calls = probe->calls;
  board.out(kData, board.data_register());  // no line changes: the chip is not told
  EXPECT_EQ(board.now(), 1000u);
  EXPECT_EQ(probe->calls, calls);
  board.out(kControl, kVppOff | kVccOn | kStrobe);
  EXPECT_EQ(board.now(), 2000u);
  EXPECT_EQ(probe->last, 2000u);
  EXPECT_TRUE(probe->pins.vcc);
  EXPECT_FALSE(probe->pins.ce_n);

  board.set_access_time(250);
  board.in(kStatus);
  EXPECT_EQ(board.now(), 2250u);
  board.advance(1'000'000);  // time alone reaches the chip too
  EXPECT_EQ(probe->last, 1'002'250u);
}

TEST_F(BoardTest, RecordsWritesWithTheirTimes) {
  board.set_recording(true);
  board.out(kControl, 0x05);
  board.advance(500);
  board.out(kData, 0x04);
  board.out(0x278, 0x00);  // not this board's
  const std::vector<sim::PortWrite> expected = {{1000, kControl, 0x05}, {2500, kData, 0x04}};
  EXPECT_EQ(board.writes(), expected);
}

TEST_F(BoardTest, RemoveGivesTheChipBack) {
  insert_probe();
  ProbeChip* p = probe;
  auto chip = board.remove();
  EXPECT_EQ(chip.get(), p);
  EXPECT_EQ(board.chip(), nullptr);
  EXPECT_EQ(board.wiring().kind, sim::SocketKind::None);
}

}  // namespace
