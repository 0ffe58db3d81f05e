// The PIC models driven through their pins: Vdd, MCLR, clock and the shared data line.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "sim/pic.h"
#include "support/findings.h"
#include "support/pin_driver.h"

namespace {

using sim::PicChip;
using sim::Time;

using sim::kMs;
using sim::kUs;

enum Cmd : uint8_t {
  LoadConfig = 0,
  EraseStep1 = 1,
  LoadProgram = 2,
  LoadData = 3,
  ReadProgram = 4,
  ReadData = 5,
  Increment = 6,
  EraseStep2 = 7,
  Begin = 8,
  BulkProgram = 9,
  BulkData = 11,
  End = 14,
};

// Drives the pins the way a programmer would: 1 us between line changes.
struct PicPins : SerialPinDriver<PicChip> {
  explicit PicPins(const char* type) : SerialPinDriver(type, kUs) {}

  void enter() {
    p.vcc = true;
    p.clock = p.data = false;
    wait(kMs);
    p.vpp = true;
    wait(10 * kMs);
  }
  void leave() {
    p.vpp = false;
    p.clock = p.data = false;
    wait(10 * kMs);
  }
  void bit(bool b) {
    p.data = b;
    step();
    p.clock = true;
    step();
    p.clock = false;
    step();
  }
  void command(uint8_t code) {
    for (int i = 0; i < 6; ++i) bit((code >> i) & 1);
    p.data = false;
    wait(2 * kUs);
  }
  void send(uint16_t word) {
    bit(false);
    for (int i = 0; i < 14; ++i) bit((word >> i) & 1);
    bit(false);
    wait(2 * kUs);
  }
  uint16_t receive() {  // samples after each falling edge; drops the first and last bit
    p.data = true;
    uint16_t w = 0;
    for (int i = 0; i < 16; ++i) {
      step();
      p.clock = true;
      step();
      p.clock = false;
      step();
      if (i >= 1 && i <= 14 && line()) w |= 1u << (i - 1);
    }
    p.data = false;
    wait(2 * kUs);
    return w;
  }
  uint16_t read(uint8_t code = ReadProgram) {
    command(code);
    return receive();
  }
  void load(uint16_t word, uint8_t code = LoadProgram) {
    command(code);
    send(word);
  }
  void program(uint16_t word, Time wait_ns = 12 * kMs) {  // EEPROM parts
    load(word);
    command(Begin);
    wait(wait_ns);
  }
  void skip(int n) {
    for (int i = 0; i < n; ++i) command(Increment);
  }
  void to_config(uint16_t word = 0x3FFF) {
    load(word, LoadConfig);
    skip(7);
  }
};

// ---- entering programming mode, the counter, the clock outside the mode ----

// Gives every cell of the chip a distinct value, so that a read shows its address;
// the configuration word stays erased (no code protection).
void fill_distinct(PicChip& chip) {
  auto bytes = chip.contents();
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const uint16_t w = static_cast<uint16_t>(i / 2) & 0x0FFF;
    bytes[i] = static_cast<uint8_t>(w);
    bytes[i + 1] = static_cast<uint8_t>(w >> 8);
  }
  const size_t config = 2u * sim::pic_type(chip.type())->words;
  bytes[config] = bytes[config + 1] = 0xFF;
  chip.load_contents(bytes);
}

struct StartCase {
  const char* type;
  uint16_t first;   // the address read right after entering
  uint16_t second;  // the address after one Increment Address
};

TEST(PicModel, CounterStartsWhereThePartSays) {
  const StartCase cases[] = {
      {"16C84", 0, 1}, {"16F84", 0, 1}, {"16C620", 0, 1}, {"16C622", 0, 1},
      {"12C508", 0x0FFF, 0},  // at the configuration word; one Increment reaches 0
      {"12C509", 0x0FFF, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    PicPins pic(c.type);
    fill_distinct(*pic.chip);
    ASSERT_NE(pic.chip->word(c.first), pic.chip->word(c.second));
    for (int entry = 0; entry < 2; ++entry) {  // leaving and entering restarts the count
      pic.enter();
      ASSERT_TRUE(pic.chip->programming_mode());
      EXPECT_EQ(pic.read(), pic.chip->word(c.first));
      pic.command(Increment);
      EXPECT_EQ(pic.read(), pic.chip->word(c.second));
      pic.leave();
      EXPECT_FALSE(pic.chip->programming_mode());
    }
    EXPECT_EQ(pic.chip->violations(), 0);
  }
}

TEST(PicModel, TwelveBitCounterStartsAtTheConfigurationWord) {
  PicPins pic("12C508");
  pic.enter();
  EXPECT_EQ(pic.chip->counter(), 0x0FFF);
  pic.command(Increment);
  EXPECT_EQ(pic.chip->counter(), 0);
  pic.skip(0x1FF);
  EXPECT_EQ(pic.read(), PicChip::kCalibration);  // the factory MOVLW in the last word
  EXPECT_EQ(PicChip::kCalibration & 0x0F00, 0x0C00);
}

TEST(PicModel, ClockIsIgnoredOutsideProgrammingMode) {
  PicPins pic("16C84");
  pic.p.vcc = true;
  pic.wait(kMs);
  pic.load(0x0AAA);
  pic.command(Begin);
  pic.wait(12 * kMs);
  pic.command(ReadProgram);
  bool driven = false;
  for (int i = 0; i < 16; ++i) {
    pic.p.data = true;
    pic.p.clock = !pic.p.clock;
    pic.step();
    driven |= !pic.line();
  }
  EXPECT_FALSE(driven);
  EXPECT_EQ(pic.chip->word(0), 0x3FFF);
}

TEST(PicModel, EntryNeedsClockAndDataLowAndVddFirst) {
  {
    PicPins pic("16F84");
    pic.p.vcc = true;
    pic.p.data = true;  // data high when MCLR rises
    pic.wait(kMs);
    pic.p.vpp = true;
    pic.wait(kMs);
    EXPECT_FALSE(pic.chip->programming_mode());
    EXPECT_TRUE(has_finding(*pic.chip, "no programming mode", false));
  }
  {
    PicPins pic("16F84");
    pic.p.vpp = true;  // MCLR at Vpp without Vdd
    pic.wait(kMs);
    EXPECT_FALSE(pic.chip->programming_mode());
    EXPECT_TRUE(has_finding(*pic.chip, "without Vdd", true));
  }
  {
    PicPins pic("16F84");
    pic.enter();
    pic.p.vcc = false;  // Vdd taken away under Vpp
    pic.wait(kMs);
    EXPECT_TRUE(has_finding(*pic.chip, "Vdd removed", true));
  }
}

// MCLR should rise after Vdd; rising in the same step still enters the mode.
TEST(PicModel, MclrRaisedWithVddWarns) {
  for (bool together : {true, false}) {
    SCOPED_TRACE(together ? "together" : "Vdd first");
    PicPins pic("16F84");
    pic.p.vcc = true;
    pic.p.clock = pic.p.data = false;
    if (!together) pic.wait(kMs);
    pic.p.vpp = true;
    pic.wait(kMs);
    EXPECT_TRUE(pic.chip->programming_mode());
    EXPECT_EQ(has_finding(*pic.chip, "MCLR raised together with Vdd", false), together);
    EXPECT_EQ(pic.chip->findings().size(), together ? 1u : 0u) << "nothing else is wrong";
  }
}

// ---- EEPROM parts: load, program, the write cycle ----

// The self-timed cycle lasts 0.6-1.0 of the part's longest time, drawn anew each time.
TEST(PicModel, EepromCycleTimeVariesWithinItsRange) {
  const struct {
    const char* type;
    Time lo, hi;
  } cases[] = {{"16C84", 6 * kMs, 10 * kMs}, {"16F84", 2400 * kUs, 4 * kMs}};
  constexpr Time kStep = 10 * kUs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    PicPins pic(c.type);
    pic.enter();
    std::set<Time> seen;
    for (int i = 0; i < 6; ++i) {
      pic.load(static_cast<uint16_t>(i));
      pic.command(Begin);
      const Time began = pic.t - 3 * kUs;  // the command's last falling edge
      while (pic.chip->busy(pic.t)) pic.t += kStep;
      pic.wait(0);
      const Time took = pic.t - began;
      EXPECT_GE(took, c.lo);
      EXPECT_LE(took, c.hi + kStep);
      seen.insert(took);
    }
    EXPECT_GT(seen.size(), 2u);
  }
}

struct CycleCase {
  const char* type;
  Time cycle;
};

TEST(PicModel, EepromWriteCycleIgnoresCommandsUntilDone) {
  const CycleCase cases[] = {{"16C84", 10 * kMs}, {"16F84", 4 * kMs}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    PicPins pic(c.type);
    pic.chip->cycle_lo = 1.0;  // every cycle lasts the longest time
    pic.enter();
    pic.skip(3);
    pic.load(0x1234);
    pic.command(Begin);
    pic.wait(c.cycle - 200 * kUs);
    EXPECT_EQ(pic.read(), 0x3FFF);  // not answered: the line stays released
    EXPECT_TRUE(has_finding(*pic.chip, "during an erase/write cycle", false));
    pic.command(Increment);  // ignored as well: the counter stays at the word
    pic.wait(200 * kUs);
    EXPECT_EQ(pic.read(), 0x1234);
    // EEPROM: a new word replaces the old one, bits go both ways.
    pic.program(0x0DCB);
    EXPECT_EQ(pic.read(), 0x0DCB);
    EXPECT_EQ(pic.chip->word(3), 0x0DCB);
    EXPECT_EQ(pic.chip->violations(), 0);
  }
}

// The reset of MCLR falling ends a running cycle where it is, a severe finding: the
// erase half is done, the write half is not.
TEST(PicModel, McLrDroppedDuringACycleEndsItUnwritten) {
  for (bool data : {false, true}) {
    SCOPED_TRACE(data ? "data byte" : "program word");
    PicPins pic("16F84");
    pic.chip->cycle_lo = 1.0;
    pic.enter();
    if (data) pic.skip(64 + 5);
    pic.load(0x0012, data ? LoadData : LoadProgram);
    pic.command(Begin);
    pic.wait(12 * kMs);  // written whole
    pic.load(0x0000, data ? LoadData : LoadProgram);
    pic.command(Begin);
    pic.wait(1 * kMs);
    pic.p.vpp = false;
    pic.step();
    EXPECT_TRUE(has_finding(*pic.chip, "MCLR dropped during an erase/write cycle", true));
    if (data) EXPECT_EQ(pic.chip->data_byte(5), 0xFF);
    else EXPECT_EQ(pic.chip->word(0), 0x3FFF);
  }
}

// A fading data EEPROM byte (fault address 0x2100 + its index) reads right once after
// its write and wrong on every later read.
TEST(PicModel, DataEepromCellsFadeAfterTheirFirstRead) {
  PicPins pic("16F84");
  pic.chip->faults().fading.push_back({0x2100 + 63, 0x01});
  pic.enter();
  pic.skip(63);
  pic.load(0x0012, LoadData);
  pic.command(Begin);
  pic.wait(12 * kMs);
  EXPECT_EQ(pic.read(ReadData), 0x0012);
  EXPECT_EQ(pic.read(ReadData), 0x0013);
}

TEST(PicModel, EepromWritesAreSequencedByTheCounter) {
  PicPins pic("16C84");
  pic.enter();
  for (uint16_t a = 0; a < 4; ++a) {
    pic.program(0x0100 + a);
    pic.command(Increment);
  }
  pic.leave();
  pic.enter();  // re-entry restarts the counter at 0
  for (uint16_t a = 0; a < 4; ++a) {
    EXPECT_EQ(pic.read(), 0x0100 + a);
    pic.command(Increment);
  }
  const auto bytes = pic.chip->contents();
  ASSERT_EQ(bytes.size(), 1024u * 2 + 2 + 64 + 8);
  EXPECT_EQ(bytes[2], 0x01);  // word 1 = 0x0101, little-endian
  EXPECT_EQ(bytes[3], 0x01);
  EXPECT_EQ(bytes[6], 0x03);
}

TEST(PicModel, SlowCycleAndStuckBitsAreInjected) {
  PicPins pic("16F84");
  pic.chip->set_write_time(15 * kMs);
  pic.chip->cycle_lo = 1.0;
  pic.chip->faults().stuck.push_back({1, 0x0000, 0x0001});  // bit 0 of word 1 reads 0
  pic.enter();
  pic.program(0x2222);  // the 12 ms wait is too short now
  EXPECT_EQ(pic.read(), 0x3FFF);
  pic.wait(5 * kMs);
  EXPECT_EQ(pic.read(), 0x2222);
  pic.command(Increment);
  pic.program(0x3FFF, 16 * kMs);
  EXPECT_EQ(pic.read(), 0x3FFE);
}

TEST(PicModel, DataEepromUsesTheLowSixCounterBits) {
  PicPins pic("16F84");
  pic.enter();
  pic.skip(65);  // byte 1
  pic.load(0x03A5, LoadData);
  pic.command(Begin);
  pic.wait(12 * kMs);
  EXPECT_EQ(pic.read(ReadData), 0x00A5);  // the byte in bits 0-7, the rest 0
  EXPECT_EQ(pic.chip->data_byte(1), 0xA5);
  EXPECT_EQ(pic.chip->word(65 & 0x3FF), 0x3FFF);  // program memory untouched
  const auto bytes = pic.chip->contents();
  EXPECT_EQ(bytes[1024 * 2 + 2 + 1], 0xA5);
}

// ---- configuration word and code protection ----

struct ProtectCase {
  const char* type;
  uint16_t config;
  bool protects;
};

TEST(PicModel, CodeProtectionReadsZeroAndBlocksProgramming) {
  const ProtectCase cases[] = {
      {"16C84", 0x3FEF, true},   // bit 4 clear
      {"16C84", 0x3FFF, false},
      {"16F84", 0x000F, true},   // bits 13:4 clear
      {"16F84", 0x3FF5, false},  // oscillator and watchdog bits only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.config));
    PicPins pic(c.type);
    pic.enter();
    pic.program(0x1555);
    pic.load(0x55, LoadData);
    pic.command(Begin);
    pic.wait(12 * kMs);
    pic.to_config(c.config);
    EXPECT_EQ(pic.chip->counter(), 0x2007);
    pic.command(Begin);
    pic.wait(12 * kMs);
    EXPECT_EQ(pic.read(), c.config);  // the configuration word itself stays readable
    pic.leave();
    pic.enter();
    EXPECT_EQ(pic.chip->code_protected(), c.protects);
    EXPECT_EQ(pic.read(), c.protects ? 0 : 0x1555);
    EXPECT_EQ(pic.read(ReadData), c.protects ? 0 : 0x55);
    pic.program(0x0001);
    EXPECT_EQ(pic.chip->word(0), c.protects ? 0x1555 : 0x0001);
    EXPECT_EQ(has_finding(*pic.chip, "blocked by code protection", false), c.protects);
  }
}

TEST(PicModel, CodeProtectEraseClearsEverything) {
  PicPins pic("16C84");
  pic.enter();
  pic.program(0x0ABC);
  pic.load(0x42, LoadData);
  pic.command(Begin);
  pic.wait(12 * kMs);
  pic.load(0x0007, LoadConfig);  // ID word 0
  pic.command(Begin);
  pic.wait(12 * kMs);
  pic.skip(7);
  pic.load(0x3FE0);
  pic.command(Begin);  // configuration: protected, LP oscillator
  pic.wait(12 * kMs);
  pic.leave();
  ASSERT_TRUE(pic.chip->code_protected());

  // The pair away from 0x2007 does nothing.
  pic.enter();
  pic.command(EraseStep1);
  pic.command(EraseStep2);
  pic.command(Begin);
  pic.wait(12 * kMs);
  EXPECT_TRUE(pic.chip->code_protected());
  EXPECT_TRUE(has_finding(*pic.chip, "away from 0x2007", false));
  pic.leave();

  pic.enter();
  pic.to_config();
  pic.command(EraseStep1);
  pic.command(EraseStep2);
  pic.command(Begin);
  pic.wait(12 * kMs);
  pic.command(EraseStep1);
  pic.command(EraseStep2);
  pic.leave();
  EXPECT_FALSE(pic.chip->code_protected());
  EXPECT_EQ(pic.chip->word(0), 0x3FFF);
  EXPECT_EQ(pic.chip->word(0x2000), 0x3FFF);
  EXPECT_EQ(pic.chip->word(0x2007), 0x3FFF);
  EXPECT_EQ(pic.chip->data_byte(0), 0xFF);
  EXPECT_EQ(pic.chip->violations(), 0);
}

TEST(PicModel, BulkErasesTakeEffectWithBeginProgramming) {
  PicPins pic("16F84");
  pic.enter();
  pic.program(0x0123);
  pic.load(0x77, LoadData);
  pic.command(Begin);
  pic.wait(12 * kMs);

  pic.load(0x3FFF);
  pic.command(BulkProgram);
  EXPECT_EQ(pic.chip->word(0), 0x0123);  // nothing yet
  pic.command(Begin);
  pic.wait(12 * kMs);
  EXPECT_EQ(pic.chip->word(0), 0x3FFF);
  EXPECT_EQ(pic.chip->data_byte(0), 0x77);  // data memory is separate

  pic.load(0x3FFF, LoadData);
  pic.command(BulkData);
  pic.command(Begin);
  pic.wait(12 * kMs);
  EXPECT_EQ(pic.chip->data_byte(0), 0xFF);
}

TEST(PicModel, PowerLossDuringTheCycleLeavesTheWordErased) {
  PicPins pic("16C84");
  pic.enter();
  pic.program(0x0001);
  pic.load(0x0002);
  pic.command(Begin);
  pic.wait(2 * kMs);
  pic.p.vpp = false;
  pic.p.vcc = false;
  pic.wait(kMs);
  EXPECT_EQ(pic.chip->word(0), 0x3FFF);
  EXPECT_TRUE(has_finding(*pic.chip, "power removed during an erase/write cycle", true));
}

// ---- EPROM parts ----

// Programs one word with pulses of the given width until it reads back or the
// tries run out; returns the number of pulses given.
int pulse_until(PicPins& pic, uint16_t word, Time width, int tries) {
  for (int n = 1; n <= tries; ++n) {
    pic.load(word);
    pic.command(Begin);
    pic.wait(width);
    pic.command(End);
    if (pic.read() == word) return n;
  }
  return tries + 1;
}

TEST(PicModel, EpromBitsOnlyClear) {
  PicPins pic("16C622");
  pic.enter();
  EXPECT_LE(pulse_until(pic, 0x0F0F, 12 * kMs, 1), 1);
  pulse_until(pic, 0x00FF, 12 * kMs, 1);
  EXPECT_EQ(pic.read(), 0x000F);  // only the bits both words clear
  pic.command(BulkProgram);       // no electrical erase on an EPROM part
  pic.command(Begin);
  pic.wait(12 * kMs);
  EXPECT_EQ(pic.chip->word(0), 0x000F);
  EXPECT_TRUE(has_finding(*pic.chip, "command 9 is not decoded", false));
  pic.chip->uv_erase();
  EXPECT_EQ(pic.chip->word(0), 0x3FFF);
}

TEST(PicModel, EpromCellsProgramByAccumulatedPulseTime) {
  PicPins pic("12C508");
  pic.chip->set_cell_threshold(0, 250 * kUs);  // a cell that needs three 100 us pulses
  pic.chip->set_cell_threshold(1, 4 * kMs);    // a slow cell
  pic.enter();
  pic.command(Increment);
  EXPECT_EQ(pulse_until(pic, 0x0A5A, 100 * kUs, 25), 3);
  pic.command(Increment);
  EXPECT_EQ(pulse_until(pic, 0x0123, 100 * kUs, 25), 26);  // not within 25 tries
  pic.load(0x0123);
  pic.command(Begin);
  pic.wait(2 * kMs);
  pic.command(Increment);  // the next command ends a pulse too
  EXPECT_EQ(pic.chip->word(1), 0x0123);
  EXPECT_EQ(pic.chip->violations(), 0);
}

// The EPROM parts take 100 us pulses; one wider than 1 ms is a warning.
TEST(PicModel, EpromPulseWiderThan1MsWarns) {
  const struct {
    Time width;
    bool warns;
  } cases[] = {{1 * kMs, false}, {1200 * kUs, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    PicPins pic("16C622");
    pic.enter();
    pic.load(0x0000);
    pic.command(Begin);
    pic.wait(c.width - 20 * kUs);  // plus Begin's 2 us gap and End's 18 us of clocks
    pic.command(End);
    EXPECT_EQ(has_finding(*pic.chip, "program pulse wider than 1 ms", false), c.warns);
  }
}

TEST(PicModel, SeededThresholdsSpreadThePulsesNeeded) {
  PicPins pic("16C621");
  pic.enter();
  int most = 0, fewest = 99;
  for (int a = 0; a < 32; ++a) {
    const int n = pulse_until(pic, 0x0000, 100 * kUs, 25);
    most = std::max(most, n);
    fewest = std::min(fewest, n);
    pic.command(Increment);
  }
  EXPECT_LE(most, 4);
  EXPECT_LT(fewest, most);  // some words need more pulses than others
}

TEST(PicModel, TwelveBitPartsKeepTheirWordWidth) {
  PicPins pic("12C509");
  pic.enter();
  pic.load(0x3ABC, LoadConfig);  // no Load Configuration on this part
  EXPECT_EQ(pic.chip->counter(), 0x0FFF);
  EXPECT_TRUE(has_finding(*pic.chip, "command 0 is not decoded", false));
  pic.command(Increment);
  pulse_until(pic, 0x3ABC, kMs, 1);  // bits 12-13 do not exist
  EXPECT_EQ(pic.read(), 0x0ABC);
  pic.skip(0x3FF);
  pulse_until(pic, 0x0000, kMs, 1);
  EXPECT_TRUE(has_finding(*pic.chip, "calibration word changed", false));
}

TEST(PicModel, EpromProtectionScramblesReads) {
  struct Case {
    const char* type;
    uint16_t protect;  // configuration word that protects
  };
  const Case cases[] = {{"16C620", 0x3FCF}, {"12C508", 0x0FF7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    PicPins pic(c.type);
    const bool twelve = c.protect <= 0x0FFF;
    pic.enter();
    if (!twelve) {
      pulse_until(pic, 0x1234, kMs, 1);
      pic.to_config();
    } else {
      pic.command(Increment);
      pulse_until(pic, 0x0234, kMs, 1);
      pic.leave();
      pic.enter();  // back at the configuration word
    }
    pulse_until(pic, c.protect, kMs, 1);
    pic.leave();
    pic.enter();
    if (twelve) pic.command(Increment);
    const uint16_t got = pic.read();
    EXPECT_NE(got, twelve ? 0x0234 : 0x1234);
    EXPECT_EQ(pic.chip->word(0), twelve ? 0x0234 : 0x1234);  // the cell is intact
  }
}

TEST(PicModel, UnimplementedAddressesReadErased) {
  PicPins pic("16C620");  // 512 words
  pic.enter();
  pulse_until(pic, 0x0001, kMs, 1);
  pic.skip(512);
  EXPECT_EQ(pic.read(), 0x3FFF);  // nothing at 512: no wrap onto word 0
  pulse_until(pic, 0x0000, kMs, 1);
  EXPECT_EQ(pic.chip->word(0), 0x0001);
}

TEST(PicModel, ContentsRoundTrip) {
  for (const char* type : {"16C84", "16C622", "12C508"}) {
    SCOPED_TRACE(type);
    PicPins a(type), b(type);
    fill_distinct(*a.chip);
    b.chip->load_contents(a.chip->contents());
    EXPECT_EQ(b.chip->contents(), a.chip->contents());
    EXPECT_EQ(b.chip->word(5), 5);
  }
}

}  // namespace
