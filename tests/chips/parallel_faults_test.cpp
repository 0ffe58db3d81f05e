// The parallel routines against chips with the faults that only their later passes,
// retry limits and counters can find: a weak cell that goes bad after its own
// read-back, an output that needs several reads to settle, cells that need many erase
// pulses or repeated chip erases. Also what the socket carries at each key wait, the
// Esc key of every read-back loop, and the leaving of the ID mode.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chips/parallel/parallel.h"
#include "hw/port.h"
#include "parallel_support.h"
#include "platform/keys.h"
#include "platform/pit.h"
#include "platform/virtual_presenter.h"
#include "sim/at29.h"
#include "sim/flash28.h"
#include "sim/parallel_chip.h"

namespace {

using parallel_test::pattern;
namespace keys = platform::keys;
using Routine = std::function<void()>;
using Setup = std::function<void(sim::Chip*)>;

sim::CellFaults& faults(sim::Chip* chip) {
  auto* parallel_chip = dynamic_cast<sim::ParallelChip*>(chip);
  EXPECT_NE(parallel_chip, nullptr);
  return parallel_chip->faults();
}

void weak_at(sim::Chip* chip, uint32_t address) {
  faults(chip).weak.push_back({address, 0x01, 1 * sim::kMs});
}

// The screen at the last key wait shows every text.
void expect_last_wait_shows(const RoutineRig& rig, const std::vector<std::string>& texts) {
  ASSERT_FALSE(rig.screens.empty());
  for (const std::string& t : texts) EXPECT_NE(rig.screens.back().find(t), std::string::npos) << t;
}

struct WeakCase {
  const char* device;
  Routine program;
  uint32_t weak;  // the cell that reads right at its write and wrong later
  std::vector<std::string> shown;
};

// Each programming routine ends with a read-back of the whole range; a byte that was
// right when written and is wrong now fails there, with the family's message.
TEST(ParallelFaults, TheFinalVerifyFindsACellThatWentBadAfterItsWrite) {
  const WeakCase cases[] = {
      {"27C256", [] { eprom_program(1); }, 0x3FF, {"Error at 0x3FF", "verifying chip"}},
      {"2764", [] { eprom_program(0); }, 0x3FF, {"Error at 0x3FF", "verifying chip"}},
      {"28C65", eeprom28_program, 0x10, {"Error at 0x10", "verifying chip"}},
      {"28F256", flash28_program, 0x10, {"Error at 0x10", "verifying chip"}},
      {"29F010", flash29_program, 0x10, {"Error at 0x10", "verifying chip"}},
      {"AT29C256  (64)", at29_program, 0x10, {"       Error at 0x10", "verifying chip"}},
  };
  for (const WeakCase& c : cases) {
    SCOPED_TRACE(c.device);
    RoutineRig rig;
    sim::Chip* chip = rig.select(c.device);
    ASSERT_NE(chip, nullptr);
    weak_at(chip, c.weak);
    rig.load(pattern(0x400, 11));
    c.program();
    ASSERT_EQ(rig.screens.size(), 1u);
    expect_last_wait_shows(rig, c.shown);
    EXPECT_FALSE(rig.lines[0].vcc);
    EXPECT_FALSE(rig.lines[0].vpp);
    EXPECT_EQ(rig.screen().find("chip"), std::string::npos);  // windows closed
    rig.expect_clean_end();
  }
}

struct SlowCase {
  const char* device;
  Routine routine;
  bool loaded;      // the chip holds the buffer already (a compare)
  int wrong_reads;  // reads of the byte before it shows its value
  const char* error;  // "" when the routine must pass
};

// A slow output reads wrong a few times before it settles: each retrying read-back
// tolerates exactly its number of reads, no fewer and no more.
TEST(ParallelFaults, EachRetryingReadBackReadsAByteItsNumberOfTimes) {
  const SlowCase cases[] = {
      {"27C256", [] { eprom_program(1); }, false, 5, ""},
      {"27C256", [] { eprom_program(1); }, false, 6, "Error at 0x10"},
      {"AT29C256  (64)", at29_program, false, 29, ""},
      {"AT29C256  (64)", at29_program, false, 30, "       Error at 0x10"},
      {"28C65", chip_compare_we, true, 24, ""},
      {"28C65", chip_compare_we, true, 25, " Error at 0x10 g = 0x"},
  };
  for (const SlowCase& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.wrong_reads));
    RoutineRig rig;
    sim::Chip* chip = rig.select(c.device);
    ASSERT_NE(chip, nullptr);
    const std::vector<uint8_t> data = pattern(0x100, 12);
    rig.load(data);
    if (c.loaded) chip->load_contents(data);
    faults(chip).slow_output.push_back({0x10, c.wrong_reads});
    c.routine();
    if (*c.error) {
      ASSERT_EQ(rig.screens.size(), 1u);
      expect_last_wait_shows(rig, {c.error});
    } else {
      EXPECT_TRUE(rig.screens.empty()) << rig.screens.front();
    }
    rig.expect_clean_end();
  }
}

struct EraseCase {
  const char* name;
  const char* device;
  Routine erase;
  Setup setup;
  bool blank;  // else: the erase gives up with "error"
};

TEST(ParallelFaults, EraseCountersAndRepeatsCoverTheWholeChip) {
  const EraseCase cases[] = {
      // Every byte needs about 480 pulses and one about 1,060: fewer than 1,000 after
      // the first byte is done, more than 1,000 in all.
      {"28F pulses count over all addresses", "28F64", flash28_erase,
       [](sim::Chip* chip) {
         auto* f = static_cast<sim::Flash28*>(chip);
         f->erase_lo = f->erase_hi = 4000 * sim::kMs;
         faults(chip).slow.push_back({0x14, 2.2});
         ps.fast_erase = 1;
       },
       false},
      // The fast erase checks every 20th address: a slow byte at 60 is waited for.
      {"28F fast erase checks every 20th byte", "28F64", flash28_erase,
       [](sim::Chip* chip) {
         faults(chip).slow.push_back({60, 10.0});
         ps.fast_erase = 1;
       },
       true},
      {"28F erase checks every byte", "28F64", flash28_erase,
       [](sim::Chip* chip) {
         faults(chip).slow.push_back({61, 10.0});
         ps.fast_erase = 0;
       },
       true},
      // A marginal AT29C cell needs the chip-erase command four times.
      {"AT29C erase sent four times", "AT29C256  (64)", at29_erase,
       [](sim::Chip* chip) { faults(chip).slow.push_back({0x100, 4.0}); }, true},
  };
  for (const EraseCase& c : cases) {
    SCOPED_TRACE(c.name);
    RoutineRig rig;
    sim::Chip* chip = rig.select(c.device);
    ASSERT_NE(chip, nullptr);
    chip->load_contents(pattern(ps.device_size, 13));
    c.setup(chip);
    c.erase();
    const bool blank = chip->contents() == std::vector<uint8_t>(ps.device_size, 0xFF);
    EXPECT_EQ(blank, c.blank);
    if (!c.blank) expect_last_wait_shows(rig, {"error", "erasing chip"});
    rig.expect_clean_end();
  }
}

struct WaitCase {
  const char* name;
  const char* device;
  Setup setup;
  Routine routine;
  std::vector<uint16_t> keys;  // answers to the waits (Enter after them)
  std::vector<bool> powered;   // Vcc at each key wait
  const char* last_shown;
  bool exit_holds_vcc;         // Vcc stays on 10 ms after the last key (prog_mode_exit)
  std::vector<uint16_t> typed{}; // keys waiting before the routine starts
};

void stuck_at_0x10(sim::Chip* chip) { faults(chip).stuck.push_back({0x10, 0x04, 0}); }
void programmed_at_0x200(sim::Chip* chip) {
  std::vector<uint8_t> image = chip->contents();
  image[0x200] = 0x00;
  chip->load_contents(image);
}
void weak_at_0x10(sim::Chip* chip) { weak_at(chip, 0x10); }
// The data of the wait cases, and a chip that holds it but for a programmed 0x200.
std::vector<uint8_t> wait_data() {
  std::vector<uint8_t> data = pattern(0x400, 14);
  data[0x200] = 0xFF;
  return data;
}
void holds_data_but_0x200(sim::Chip* chip) {
  std::vector<uint8_t> image = wait_data();
  image[0x200] = 0x00;
  chip->load_contents(image);
}
void nothing(sim::Chip*) {}

// When the first Vcc-off control write came after time t.
sim::Time vcc_off_after(const RoutineRig& rig, sim::Time t) {
  for (const sim::PortWrite& w : rig.writes())
    if (w.at > t && w.address == 0x37A && !(w.value & vcc_on)) return w.at;
  return t;
}

// Every key wait finds the socket as the routine's description has it: switched off
// before an error is shown, still powered where the chip is left in a state the key
// ends (a byte not ready, an erase interrupted or done, the ID codes shown). Vpp is
// never on while the program waits for the user.
TEST(ParallelFaults, EachKeyWaitFindsTheSocketInItsState) {
  const WaitCase cases[] = {
      {"EPROM program", "27C256", stuck_at_0x10, [] { eprom_program(1); }, {}, {false}, "Error at 0x10", false},
      {"EPROM verify", "27C256", programmed_at_0x200, [] { eprom_program(1); }, {}, {false}, "Error at 0x200", false},
      {"28C program", "28C65", stuck_at_0x10, eeprom28_program, {}, {false}, "error", false},
      {"28C verify", "28C65", weak_at_0x10, eeprom28_program, {}, {false}, "Error at 0x10", false},
      {"28F program", "28F256", stuck_at_0x10, flash28_program, {}, {false}, "error", false},
      {"28F verify", "28F256", weak_at_0x10, flash28_program, {}, {false}, "Error at 0x10", false},
      {"28F erase", "28F64",
       [](sim::Chip* c) {
         c->load_contents(std::vector<uint8_t>(0x2000, 0x00));
         faults(c).never_erases = true;
       },
       flash28_erase, {},
       {false}, "error", false},
      {"29F byte not ready", "29F010", stuck_at_0x10, flash29_program, {keys::of_char(' '), keys::Esc},
       {true, true, true}, "            program interrupted!", true},
      {"29F verify", "29F010", weak_at_0x10, flash29_program, {}, {false}, "Error at 0x10", false},
      {"29F erase interrupted", "29F010", nothing, flash29_erase, {}, {true},
       "            erase interrupted!", true, {keys::Esc}},
      {"29F erase completed", "29F010", nothing, flash29_erase, {}, {true}, "     erase completed", false},
      {"AT29C verify", "AT29C256  (64)", stuck_at_0x10, at29_program, {}, {false}, "       Error at 0x10", false},
      {"AT29C ID", "AT29C256  (64)", nothing, at29_read_id, {}, {true}, "Manufacturer = 0x1F", false},
      {"AT29C erase", "AT29C256  (64)", nothing, at29_erase, {}, {false}, "-----erase completed-----", false},
      {"blank check", "27C256", programmed_at_0x200, chip_blank_check, {}, {false}, "Error at 0x200", false},
      {"compare", "27C256", holds_data_but_0x200, chip_compare, {}, {false}, "Error at 0x200", false},
      {"compare, write enable", "28C256", holds_data_but_0x200, chip_compare_we, {}, {false}, " Error at 0x200", false},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    RoutineRig rig;
    sim::Chip* chip = rig.select(c.device);
    ASSERT_NE(chip, nullptr);
    rig.load(wait_data());
    c.setup(chip);
    rig.answers.assign(c.keys.begin(), c.keys.end());
    for (uint16_t k : c.typed) rig.vp.push_key(k);
    rig.board.set_recording(true);
    c.routine();
    ASSERT_EQ(rig.screens.size(), c.powered.size());
    for (size_t k = 0; k < c.powered.size(); ++k) {
      EXPECT_EQ(rig.lines[k].vcc, c.powered[k]) << "wait " << k;
      EXPECT_FALSE(rig.lines[k].vpp) << "wait " << k;
    }
    expect_last_wait_shows(rig, {c.last_shown});
    if (c.exit_holds_vcc) {
      const sim::Time key = rig.times.back();
      EXPECT_GE(vcc_off_after(rig, key) - key, platform::ticks_to_ns(11932));
    }
    rig.board.set_recording(false);
    rig.clear_writes();
    if (std::string(c.name) != "29F erase interrupted") {  // that one leaves the chip mid-erase
      rig.expect_clean_end();
    }
    EXPECT_TRUE(rig.socket_unpowered());
  }
}

enum class Loop { Read, BlankCheck, Compare };
struct EscCase {
  const char* device;
  Routine routine;
  Loop loop;
};

// With read_break on, Esc ends each read-back loop after the byte it was pressed at:
// a read leaves the rest of the buffer cleared, a check never reaches the bad last byte.
TEST(ParallelFaults, EscEndsEveryReadBackLoop) {
  const EscCase cases[] = {
      {"27C256", chip_read, Loop::Read},
      {"28C256", chip_read_we, Loop::Read},
      {"27C256", chip_blank_check, Loop::BlankCheck},
      {"27C256", chip_compare, Loop::Compare},
      {"28C256", chip_compare_we, Loop::Compare},
  };
  for (const EscCase& c : cases) {
    SCOPED_TRACE(c.device);
    RoutineRig rig;
    sim::Chip* chip = rig.select(c.device);
    ASSERT_NE(chip, nullptr);
    std::vector<uint8_t> image = c.loop == Loop::BlankCheck ? std::vector<uint8_t>(ps.device_size, 0xFF)
                                                            : pattern(ps.device_size, 15);
    rig.load(image);
    image.back() ^= 0x5A;  // the last byte is wrong / programmed
    chip->load_contents(image);
    ps.read_break = 1;
    rig.vp.push_key(keys::Esc);
    c.routine();
    EXPECT_TRUE(rig.screens.empty()) << rig.screens.front();
    EXPECT_EQ(rig.vp.pending(), 0u);
    EXPECT_EQ(rig.vp.beeps, 1);  // the end's beep alone: no error stop took the key
    if (c.loop == Loop::Read) {
      EXPECT_EQ(buffer_get_byte(0), image[0]);
      EXPECT_EQ(buffer_get_byte(ps.device_size - 1), 0);
    }
    rig.expect_clean_end();
  }
}

TEST(ParallelFaults, TheIdRoutineLeavesIdModeBeforeTheSocketGoesOff) {
  RoutineRig rig;
  auto* chip = static_cast<sim::At29*>(rig.select("AT29C010A (128)"));
  ASSERT_NE(chip, nullptr);
  at29_read_id();
  EXPECT_FALSE(chip->powered_off_in_id_mode());
  rig.expect_clean_end();
}

}  // namespace
