// The ends of every range a parallel routine reads back, with and without an offset;
// the addresses its messages show on the 32 KB write-enable parts; and the addresses
// it puts into the board's shift register there.
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chips/parallel/parallel.h"
#include "parallel_support.h"
#include "sim/parallel_chip.h"
#include "support/front_log.h"

namespace {

using parallel_test::pattern;
using Routine = std::function<void()>;

sim::CellFaults& faults(sim::Chip* chip) {
  auto* parallel_chip = dynamic_cast<sim::ParallelChip*>(chip);
  EXPECT_NE(parallel_chip, nullptr);
  return parallel_chip->faults();
}

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// The message holds the text, and the address at its end is not cut from a longer one.
bool shows(const std::string& screen, const std::string& text) {
  for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1))
    if (!std::isxdigit(static_cast<unsigned char>(screen[at + text.size()]))) return true;
  return false;
}

constexpr uint32_t kData = 0x400;     // bytes programmed
constexpr uint32_t kOffset = 0x3F00;  // a multiple of every AT29C sector

struct ProgramCase {
  const char* device;
  Routine program;
  const char* indent;  // before "Error at"
};

// Each programming routine's final read-back covers the first and the last byte of
// its range: a cell that went bad after its own write is found at either end, and
// shown at its device address (buffer address + offset).
TEST(ParallelRanges, TheFinalVerifyHoldsBothEndsOfTheRange) {
  const ProgramCase cases[] = {
      {"27C256", [] { eprom_program(1); }, ""},
      {"2764", [] { eprom_program(0); }, ""},
      {"28C65", eeprom28_program, ""},
      {"28C256", eeprom28_program, ""},
      {"28F256", flash28_program, ""},
      {"29F010", flash29_program, ""},
      {"AT29C256  (64)", at29_program, "       "},
  };
  for (const ProgramCase& c : cases) {
    for (uint32_t offset : {0u, kOffset}) {
      for (uint32_t at : {0u, kData - 1}) {
        SCOPED_TRACE(std::string(c.device) + " offset " + hex(offset) + " at " + hex(at));
        RoutineRig rig;
        sim::Chip* chip = rig.select(c.device);
        ASSERT_NE(chip, nullptr);
        ps.address_offset = offset;
        const uint32_t device_at = (at + offset) & (ps.device_size - 1);
        faults(chip).weak.push_back({device_at, 0x01, 1 * sim::kMs});
        rig.load(pattern(kData, 21));
        FrontLog log(rig.board);
        c.program();
        ASSERT_FALSE(rig.screens.empty());
        EXPECT_NE(rig.screens.back().find("verifying chip"), std::string::npos) << rig.screens.back();
        const std::vector<FrontLog::Call> failures = log.said(Said::Failure);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_TRUE(shows(failures[0].text, c.indent + std::string("Error at ") + hex(at + offset)))
            << failures[0].text;
        EXPECT_EQ(failures[0].message.address, at + offset);
        rig.expect_clean_end();
      }
    }
  }
}

enum class Check { Blank, Compare };
struct CheckCase {
  const char* device;
  Routine routine;
  Check check;
  const char* prefix;  // the message up to the address
};

// Blank check covers the whole device, compare the loaded extent: a wrong byte at the
// first or the last buffer address of the range is found, with or without an offset.
TEST(ParallelRanges, BlankCheckAndCompareHoldBothEndsOfTheRange) {
  const CheckCase cases[] = {
      {"27C256", chip_blank_check, Check::Blank, "Error at "},
      {"AT29C256  (64)", chip_blank_check, Check::Blank, "Error at "},
      {"27C64", chip_compare, Check::Compare, "Error at "},
      {"28F256", chip_compare, Check::Compare, "Error at "},
      {"28C256", chip_compare_we, Check::Compare, " Error at "},
      {"AT29C010A (128)", chip_compare_we, Check::Compare, " Error at "},
  };
  for (const CheckCase& c : cases) {
    for (uint32_t offset : {0u, kOffset}) {
      for (bool last : {false, true}) {
        SCOPED_TRACE(std::string(c.device) + " offset " + hex(offset) + (last ? " last" : " first"));
        RoutineRig rig;
        sim::Chip* chip = rig.select(c.device);
        ASSERT_NE(chip, nullptr);
        ps.address_offset = offset;
        const uint32_t size = ps.device_size, mask = size - 1;
        const uint32_t extent = c.check == Check::Blank ? size : kData;
        const uint32_t at = last ? extent - 1 : 0;
        std::vector<uint8_t> data = c.check == Check::Blank ? std::vector<uint8_t>(size, 0xFF) : pattern(kData, 22);
        rig.load(data);
        // The chip holds the buffer at its device addresses, but for one byte.
        std::vector<uint8_t> image(size, 0xFF);
        for (uint32_t i = 0; i < extent; ++i) image[(i + offset) & mask] = data[i];
        image[(at + offset) & mask] ^= 0x21;
        chip->load_contents(image);
        FrontLog log(rig.board);
        c.routine();
        const std::vector<FrontLog::Call> failures = log.said(Said::Failure);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].text.rfind(c.prefix, 0), 0u) << failures[0].text;
        EXPECT_TRUE(shows(failures[0].text, c.prefix + hex(at + offset))) << failures[0].text;
        EXPECT_EQ(failures[0].message.address, at + offset);
        rig.expect_clean_end();
      }
    }
  }
}

constexpr uint32_t kHigh = 0x4123;  // a buffer address above the 32 KB copy bit
constexpr uint32_t kHighOffset = 0x100;

// What the 32 KB write-enable parts (whose device address gets A14 copied into A15)
// show for a byte above 0x4000: always the buffer address plus the offset, never the
// copied address; the 28C attempt report the buffer address alone; the AT29C sector
// lines counted from 0.
TEST(ParallelRanges, The32KbPartsShowBufferAddressPlusOffset) {
  const uint32_t shown = kHigh + kHighOffset;  // 0x4223
  struct Case {
    const char* name;
    const char* device;
    Routine routine;
    std::function<void(sim::Chip*)> fault;
    const char* text;  // the failure's text as the screen shows it
    bool loaded;       // the chip holds the buffer already
  };
  const Case cases[] = {
      {"28C write attempts", "28C256", eeprom28_program,
       [](sim::Chip* chip) { faults(chip).stuck.push_back({kHigh + kHighOffset, 0x04, 0}); }, "error", false},
      {"28C verify", "28C256", eeprom28_program,
       [](sim::Chip* chip) { faults(chip).weak.push_back({kHigh + kHighOffset, 0x04, 1 * sim::kMs}); },
       "Error at 0x4223", false},
      {"28C compare", "28C256", chip_compare_we,
       [](sim::Chip* chip) {
         std::vector<uint8_t> image = chip->contents();
         image[kHigh + kHighOffset] ^= 0x10;
         chip->load_contents(image);
       },
       " Error at 0x4223 g = ", true},
      {"AT29C verify", "AT29C256  (64)", at29_program,
       [](sim::Chip* chip) { faults(chip).stuck.push_back({kHigh + kHighOffset, 0x04, 0}); },
       "       Error at 0x4223", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoutineRig rig;
    sim::Chip* chip = rig.select(c.device);
    ASSERT_NE(chip, nullptr);
    ps.address_offset = kHighOffset;
    std::vector<uint8_t> data = pattern(kHigh + 0x80, 23);
    data[kHigh] &= static_cast<uint8_t>(~0x04);  // a bit the stuck cell will not take
    rig.load(data);
    if (c.loaded) {
      std::vector<uint8_t> image(ps.device_size, 0xFF);
      for (uint32_t i = 0; i < data.size(); ++i) image[i + kHighOffset] = data[i];
      chip->load_contents(image);
    }
    FrontLog log(rig.board);
    c.fault(chip);
    c.routine();
    const std::vector<FrontLog::Call> failures = log.said(Said::Failure);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].message.address, shown);
    EXPECT_NE(failures[0].text.find(c.text), std::string::npos) << failures[0].text;
    if (std::string(c.device) == "28C256" && !c.loaded) {
      // The attempt report shows the buffer address, without the offset.
      bool reported = false;
      for (const FrontLog::Call& r : log.said(Said::Progress)) {
        unsigned address = 0;
        ASSERT_EQ(std::sscanf(r.text.c_str(), "address = 0x%X\n", &address), 1) << r.text;
        EXPECT_LT(address, data.size()) << r.text;
        reported = reported || address == kHigh;
      }
      EXPECT_TRUE(reported);
    }
    if (std::string(c.device) == "AT29C256  (64)") {
      std::vector<FrontLog::Call> lines = log.said(Said::Progress);
      ASSERT_EQ(lines.size(), data.size() / 64);
      for (size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(lines[k].text, "  Sector Size = 64 : write setcor " + std::to_string(k) + "\r");
    }
    rig.expect_clean_end();
  }
}

// A chip of the test's making for the write-enable parts: it keeps every byte written
// at the address the shift register held (all 19 stages, not only the chip's pins),
// answers reads from there, and notes each address written.
class ShiftRegisterMemory : public sim::Chip {
 public:
  explicit ShiftRegisterMemory(const sim::Board& board) : board_(board) {}
  std::map<uint32_t, uint8_t> bytes;
  std::set<uint32_t> written;

  std::string_view type() const override { return "probe"; }
  void pins_changed(const sim::SocketPins& pins, sim::Time) override {
    if (pins.vcc && pins.bus_driven && we_high_ && !pins.we_n) {
      bytes[board_.address_register()] = pins.bus;
      written.insert(board_.address_register());
    }
    we_high_ = pins.we_n;
    outputs_ = pins.vcc && !pins.bus_driven && pins.we_n;
  }
  std::optional<uint8_t> bus_out(sim::Time) override {
    if (!outputs_) return std::nullopt;
    const auto it = bytes.find(board_.address_register());
    return it == bytes.end() ? 0xFF : it->second;
  }
  std::vector<uint8_t> contents() const override { return {}; }
  void load_contents(const std::vector<uint8_t>&) override {}

 private:
  const sim::Board& board_;
  bool we_high_ = true, outputs_ = false;
};

// On a 28C256 the program, read and compare routines send buffer address i + offset
// with A14 copied into A15: 0x4000 goes out as 0xC000.
TEST(ParallelRanges, The28C256RoutinesSendTheCopiedAddressToTheShiftRegister) {
  const uint32_t offset = 0x3FF0;
  auto copied = [](uint32_t a) { return a | (a & 0x4000) << 1; };
  const std::vector<uint8_t> data = pattern(0x20, 24);
  std::set<uint32_t> expected;
  for (uint32_t i = 0; i < data.size(); ++i) expected.insert(copied(i + offset));

  RoutineRig rig;
  rig.select("28C256");
  auto probe = std::make_unique<ShiftRegisterMemory>(rig.board);
  ShiftRegisterMemory* memory = probe.get();
  rig.insert(std::move(probe), "28C256");
  ps.address_offset = offset;
  rig.load(data);
  eeprom28_program();
  EXPECT_EQ(rig.screens.size(), 1u);  // the offset review alone: programmed and verified
  EXPECT_EQ(memory->written, expected);

  // The bytes are there only at the copied addresses: the compare and the read find
  // them only by sending those.
  rig.load(data);
  chip_compare_we();
  EXPECT_EQ(rig.screens.size(), 2u);  // the offset review: no difference found
  chip_read_we();
  EXPECT_EQ(rig.screens.size(), 3u);
  EXPECT_EQ(rig.buffer(0x20), data);
  EXPECT_TRUE(rig.socket_unpowered());
}

}  // namespace
