// Reading, blank check and compare of parallel chips, and the conventions every
// chip routine shares (progress marks, abort key, error stop, offset prompt).
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "chips/parallel/conventions.h"
#include "chips/parallel/parallel.h"
#include "parallel_support.h"
#include "platform/keys.h"
#include "platform/virtual_presenter.h"
#include "screen/windows.h"

namespace {

using parallel_test::AddressProbe;
using parallel_test::pattern;
namespace keys = platform::keys;

// Searches the UTF-8 text for the whole encoded mark. Moving on by a single byte after a hit
// cannot count a mark twice, because the bytes inside one character never look like the start of
// another.
int count_marks(const std::string& screen) {
  int n = 0;
  for (size_t at = screen.find("\u25A0"); at != std::string::npos; at = screen.find("\u25A0", at + 1))
    ++n;
  return n;
}

TEST(ParallelConventions, ProgressMarksFollowEveryIntervalOfDeviceSizeOver52) {
  struct Case {
    uint32_t device_size;
    int marks;
  };
  // The interval is the size divided by 52, rounded down, and the expected counts are the
  // multiples of it that lie below the size. 157 gives interval 3 and marks at 3, 6 up to 156, so
  // 52. 104 gives interval 2 and ends at 102, so 51. Below 52 the quotient is 0 and a single mark
  // is expected.
  const Case cases[] = {{8192, 52}, {0x80000, 52}, {51, 1}, {1, 1}, {52, 51}, {104, 51}, {157, 52}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device_size);
    RoutineRig rig;
    ps.device_size = c.device_size;
    progress_open(Phase::Read, ps.device_size);
    Progress progress = progress_start();
    for (uint32_t i = 0; i < c.device_size; ++i) progress_step(progress);
    EXPECT_EQ(count_marks(rig.screen()), c.marks);
    win_close(progress_window);
  }
}

using Routine = void (*)();

struct AddressCase {
  const char* device;
  Routine routine;
  const char* routine_name;
  uint32_t offset;
  std::function<uint32_t(uint32_t)> presented;  // device address for buffer address i
};

// The probe answers each read with a tag made from the address it was sent, so comparing the
// buffer with the tags of the presented addresses checks the address arithmetic of the read
// routines.
TEST(ParallelRead, EachBufferAddressGetsTheByteOfItsDeviceAddress) {
  // 28C256 stands under both routines because they differ from 0x4000 up: chip_read sends 0x4000
  // as it is, chip_read_we sends 0xC000. AT29C010A shares chip_read_we but gets no copied bit,
  // only the offset. The sum is not masked to the device size: on the 27C64, buffer address 0x1FFF
  // is expected at 0x2FFF.
  const AddressCase cases[] = {
      {"27C256", chip_read, "chip_read", 0, [](uint32_t i) { return i; }},
      {"27C64", chip_read, "chip_read", 0x1000, [](uint32_t i) { return i + 0x1000; }},
      {"28C256", chip_read, "chip_read", 0, [](uint32_t i) { return i; }},
      {"28C256", chip_read_we, "chip_read_we", 0, [](uint32_t i) { return i | (i & 0x4000) << 1; }},
      {"28C65", chip_read_we, "chip_read_we", 0, [](uint32_t i) { return i; }},
      {"AT29C010A (128)", chip_read_we, "chip_read_we", 0x20, [](uint32_t i) { return i + 0x20; }},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + c.routine_name);
    RoutineRig rig;
    rig.select(c.device);
    rig.insert(std::make_unique<AddressProbe>(rig.board), c.device);
    ps.address_offset = c.offset;
    // A stale value that matches no device size, so the later check proves that the routine set
    // work_addr itself.
    ps.work_addr = 7;
    c.routine();
    const uint32_t size = ps.device_size;
    std::vector<uint8_t> expected(size);
    for (uint32_t i = 0; i < size; ++i) expected[i] = AddressProbe::tag(c.presented(i));
    EXPECT_EQ(rig.buffer(size), expected);
    EXPECT_EQ(ps.work_addr, size);
    EXPECT_EQ(ps.buffer_state_text, "Chip Dump");
    EXPECT_EQ(rig.vp.beeps, 1);
    // The offset is offered for review (and accepted as shown) only when one is set.
    EXPECT_EQ(rig.screens.size(), c.offset ? 1u : 0u);
    if (c.offset) {
      EXPECT_TRUE(rig.shown("offset(HEX):"));
    }
    EXPECT_EQ(ps.address_offset, c.offset);
    EXPECT_TRUE(rig.socket_unpowered());
  }
}

// The byte just read is stored before the key is looked at, so a stop leaves byte 0 filled and the
// bytes after it at 0.
TEST(ParallelRead, EscEndsTheReadOnlyWhenReadBreakIsOn) {
  struct Case {
    uint16_t read_break;
    uint16_t key;
    bool stops_after_first_byte;
    size_t keys_left;
  };
  const Case cases[] = {
      {1, keys::Esc, true, 0},
      {1, platform::keys::of_char('a'), false, 0},  // read and discarded
      {0, keys::Esc, false, 1},                     // left for the menu
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read_break * 1000 + c.key);
    RoutineRig rig;
    rig.select("27C64");
    rig.insert(std::make_unique<AddressProbe>(rig.board), "27C64");
    ps.read_break = c.read_break;
    // The key is queued before the routine starts, so it is already waiting when the first byte
    // has been read.
    rig.vp.push_key(c.key);
    chip_read();
    EXPECT_EQ(buffer_get_byte(0), AddressProbe::tag(0));
    EXPECT_EQ(buffer_get_byte(1), c.stops_after_first_byte ? 0 : AddressProbe::tag(1));
    EXPECT_EQ(buffer_get_byte(0x1FFF), c.stops_after_first_byte ? 0 : AddressProbe::tag(0x1FFF));
    // The queue tells a key that was read and discarded from one that was never looked at; the
    // buffer is the same in both cases.
    EXPECT_EQ(rig.vp.pending(), c.keys_left);
    // An aborted read still reports the full device size and the same state text as a complete
    // one.
    EXPECT_EQ(ps.work_addr, 0x2000u);
    EXPECT_EQ(ps.buffer_state_text, "Chip Dump");
    EXPECT_EQ(rig.vp.beeps, 1);
    EXPECT_TRUE(rig.socket_unpowered());
  }
}

struct BlankCase {
  const char* device;
  uint32_t offset;
  int64_t programmed_at;  // chip address of the one programmed byte, -1: erased
  const char* message;    // "" when the check passes
};

TEST(ParallelBlankCheck, StopsAtTheFirstProgrammedByteWithItsDeviceAddress) {
  // The offset row has its programmed byte at 0x1800, which is buffer address 0x800 plus 0x1000;
  // the message must give the sum. The blank after "0x0" keeps that text from matching a longer
  // number.
  const BlankCase cases[] = {
      {"27C256", 0, -1, ""},
      {"27C256", 0, 0x1234, "Error at 0x1234"},
      {"27C256", 0, 0x0000, "Error at 0x0 "},
      {"27C64", 0x1000, 0x1800, "Error at 0x1800"},
      {"AT29C256  (64)", 0, 0x0100, "Error at 0x100"},
      // A late error follows the 52 marks on the window's one line and wraps.
      {"27C256", 0, 0x7FFF, "rror at 0x7FFF"},
      {"27C040", 0, 0x1FF, "Error at 0x1FF"},
  };
  for (const BlankCase& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + c.message);
    RoutineRig rig;
    sim::Chip* chip = rig.select(c.device);
    ASSERT_NE(chip, nullptr);
    std::vector<uint8_t> image(ps.device_size, 0xFF);
    // 0xF7 differs from the erased value in one bit, so a single programmed bit has to be enough
    // to fail the check.
    if (c.programmed_at >= 0) image[c.programmed_at] = 0xF7;
    chip->load_contents(image);
    ps.address_offset = c.offset;
    chip_blank_check();
    const bool fails = c.programmed_at >= 0;
    // The offset prompt and the error stop each leave one screen, so a failing case with an offset
    // expects two, the error last.
    EXPECT_EQ(rig.screens.size(), (c.offset ? 1u : 0u) + (fails ? 1u : 0u));
    if (fails) {
      EXPECT_TRUE(rig.shown(c.message));
      ASSERT_FALSE(rig.screens.empty());
      EXPECT_TRUE(rig.screens.back().find("CheckEmpty chip") != std::string::npos);
    }
    EXPECT_EQ(rig.vp.beeps, fails ? 2 : 1);
    // The saved screens show the window at the stop, while this looks at the live screen, where
    // the window must be closed again.
    EXPECT_EQ(rig.screen().find("CheckEmpty chip"), std::string::npos);
    rig.expect_clean_end();
  }
}

TEST(ParallelBlankCheck, DoesNothingAtAllForAPic) {
  RoutineRig rig;
  rig.select("27C256");
  ps.pic_mode = 1;
  rig.clear_writes();
  // The empty write list below means something only while recording is on.
  rig.board.set_recording(true);
  const std::string before = rig.screen();
  const sim::Time start = rig.now();
  chip_blank_check();
  EXPECT_TRUE(rig.writes().empty());
  // Port reads take board time too but are not in the write list, so an unmoved clock rules them
  // out as well.
  EXPECT_EQ(rig.now(), start);
  EXPECT_EQ(rig.screen(), before);
  EXPECT_EQ(rig.vp.beeps, 0);
}

struct CompareCase {
  const char* device;
  Routine routine;
  uint32_t extent;        // work_addr as the load left it
  int64_t differs_at;     // chip address whose byte differs from the buffer, -1: none
  const char* message;    // "" when the compare passes
  uint32_t work_addr_after;
};

TEST(ParallelCompare, CoversTheLoadedExtentAndStopsAtTheFirstDifference) {
  // The extent bounds the compare: with 0x100 bytes loaded, a difference at 0xFF is found and one
  // at 0x100 is not. An extent of 0 compares nothing and passes, even though byte 0 differs.
  const CompareCase cases[] = {
      {"27C256", chip_compare, 0x8000, -1, "", 0x8000},
      {"27C256", chip_compare, 0x8005, -1, "", 0x8000},  // clamped to the device, kept
      {"27C256", chip_compare, 0x8000, 0x1234, "Error at 0x1234", 0x8000},
      {"27C256", chip_compare, 0x8000, 0x7FFF, "rror at 0x7FFF", 0x8000},
      {"27C256", chip_compare, 0x100, 0x100, "", 0x100},  // beyond the data
      {"27C256", chip_compare, 0x100, 0xFF, "Error at 0xFF", 0x100},
      {"27C256", chip_compare, 0, 0, "", 0},
      {"28F010", chip_compare, 0x20000, 0x3FF, "Error at 0x3FF", 0x20000},
      {"28C256", chip_compare_we, 0x8000, -1, "", 0x8000},
      {"28C256", chip_compare_we, 0x8000, 0x0042, " Error at 0x42 g = 0x", 0x8000},
      {"AT29C010A (128)", chip_compare_we, 0x20000, -1, "", 0x20000},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " extent " + std::to_string(c.extent) + " at " +
                 std::to_string(c.differs_at));
    RoutineRig rig;
    sim::Chip* chip = rig.select(c.device);
    ASSERT_NE(chip, nullptr);
    std::vector<uint8_t> image = pattern(ps.device_size, 3);
    rig.load(image);
    // Set after the load, which leaves its own extent in work_addr and would overwrite this one.
    ps.work_addr = c.extent;
    // The buffer was loaded before this change, so only the chip gets the altered byte. Flipping a
    // bit makes a difference whatever value the pattern holds there.
    if (c.differs_at >= 0) image[c.differs_at] ^= 0x10;
    chip->load_contents(image);
    c.routine();
    const bool fails = *c.message != 0;
    EXPECT_EQ(rig.screens.size(), fails ? 1u : 0u);
    if (fails) {
      EXPECT_TRUE(rig.shown(c.message));
    }
    // One beep marks the end of a run; an error stop adds a second.
    EXPECT_EQ(rig.vp.beeps, fails ? 2 : 1);
    EXPECT_EQ(ps.work_addr, c.work_addr_after);
    rig.expect_clean_end();
  }
}

// The two values at 0x234 are distinct from each other and from the 0x11 around them, so a message
// with chip and buffer swapped, or one taken from a neighbouring address, does not match.
TEST(ParallelCompare, TheRetryingCompareShowsWhatItReadAndWhatTheBufferHolds) {
  RoutineRig rig;
  sim::Chip* chip = rig.select("28C65");
  ASSERT_NE(chip, nullptr);
  std::vector<uint8_t> image(ps.device_size, 0x11);
  image[0x234] = 0xA5;
  rig.load(image);
  image[0x234] = 0x5A;
  chip->load_contents(image);
  chip_compare_we();
  EXPECT_TRUE(rig.shown(" Error at 0x234 g = 0x5A buf = 0xA5"));
  rig.expect_clean_end();
}

}  // namespace
