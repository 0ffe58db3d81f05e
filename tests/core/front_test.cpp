// The chip routines talk to the person only through the Front in use: with another
// front set, a read, a failed compare and an Esc reach that front alone (what it is
// told, with the address and the bytes of a failure) and never the screen, the
// keyboard or the speaker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chips/parallel/parallel.h"
#include "chips/parallel_support.h"
#include "core/front.h"
#include "core/state.h"
#include "screen/screen_front.h"
#include "support/routine_rig.h"

using namespace parallel_test;

namespace {

struct Told {
  Said kind;
  std::string text;
  std::optional<uint32_t> address;
  std::optional<uint16_t> chip, file;
  Fault fault;
};

class RecordingFront final : public Front {
 public:
  std::vector<PhaseStart> phases;
  std::vector<Told> told;
  std::vector<Wait> waits;
  int marks = 0, beeps = 0, status_changes = 0, esc_checks = 0;
  int esc_at = -1;  // the esc_pressed call (from 0) that answers Esc; -1: never
  bool progress_open = false;

  void phase_open(const PhaseStart& start) override {
    phases.push_back(start);
    progress_open = true;
  }
  void info_open(InfoPane) override {}
  void close(Pane pane) override {
    if (pane == Pane::Progress) progress_open = false;
  }
  bool is_open(Pane pane) const override { return pane == Pane::Progress && progress_open; }
  void mark() override { ++marks; }
  void say(Pane, const Message& m) override {
    told.push_back({m.kind, m.text, m.address, m.chip, m.file, m.fault});
  }
  uint16_t wait_key(Wait why) override {
    waits.push_back(why);
    return platform::keys::Enter;
  }
  bool esc_pressed() override { return esc_checks++ == esc_at; }
  void beep() override { ++beeps; }
  void review_offset() override {}
  void status_changed() override { ++status_changes; }
  void pic_config_changed(PicConfigLayout) override {}
  void memory_error(const char*) override {}
};

// The front set for one test, the one before put back at its end.
struct FrontInUse {
  RecordingFront front;
  Front& before;
  FrontInUse() : before(set_front(front)) {}
  ~FrontInUse() { set_front(before); }
};

// Nothing of the routine reached the screen, the keyboard or the speaker.
void expect_screen_untouched(const RoutineRig& rig, const std::string& screen_before) {
  EXPECT_EQ(rig.screen(), screen_before);
  EXPECT_TRUE(rig.screens.empty());
  EXPECT_EQ(rig.vp.beeps, 0);
}

TEST(FrontSeam, ARoutineTellsTheFrontInUseAndNeverTheScreen) {
  RoutineRig rig;
  sim::Chip* chip = rig.select("27C256");
  ASSERT_NE(chip, nullptr);
  const std::vector<uint8_t> image = pattern(ps.device_size, 5);
  chip->load_contents(image);
  const std::string screen_before = rig.screen();
  FrontInUse use;

  chip_read();

  ASSERT_EQ(use.front.phases.size(), 1u);
  const PhaseStart& phase = use.front.phases[0];
  EXPECT_EQ(phase.phase, Phase::Read);
  EXPECT_EQ(phase.total, 32768u);
  EXPECT_EQ(phase.unit, Unit::Bytes);
  EXPECT_EQ(phase.per_mark, 32768u / 52);
  EXPECT_EQ(use.front.marks, 52);  // one every 32768 / 52 bytes
  EXPECT_TRUE(use.front.told.empty());
  EXPECT_TRUE(use.front.waits.empty());
  EXPECT_EQ(use.front.beeps, 1);
  EXPECT_GE(use.front.status_changes, 1);
  EXPECT_FALSE(use.front.progress_open);
  EXPECT_EQ(rig.buffer(ps.device_size), image);
  expect_screen_untouched(rig, screen_before);
  rig.expect_clean_end();
}

TEST(FrontSeam, AFailureCarriesItsAddressAndBothBytesAndWaitsAsAFailure) {
  RoutineRig rig;
  sim::Chip* chip = rig.select("27C256");
  ASSERT_NE(chip, nullptr);
  std::vector<uint8_t> image = pattern(ps.device_size, 7);
  rig.load(image);
  const uint8_t wanted = image[0x1234];
  image[0x1234] ^= 0x10;
  chip->load_contents(image);
  const std::string screen_before = rig.screen();
  FrontInUse use;

  chip_compare();

  ASSERT_EQ(use.front.told.size(), 1u);
  const Told& failure = use.front.told[0];
  EXPECT_EQ(failure.kind, Said::Failure);
  EXPECT_EQ(failure.fault, Fault::Mismatch);
  EXPECT_NE(failure.text.find("Error at 0x1234"), std::string::npos) << failure.text;
  EXPECT_EQ(failure.address, 0x1234u);
  EXPECT_EQ(failure.chip, image[0x1234]);
  EXPECT_EQ(failure.file, wanted);
  EXPECT_EQ(use.front.waits, std::vector<Wait>{Wait::Failure});
  EXPECT_EQ(use.front.beeps, 2);  // the error stop's and the end's
  expect_screen_untouched(rig, screen_before);
  rig.expect_clean_end();
}

TEST(FrontSeam, EscFromTheFrontEndsTheReadOnlyWhenReadBreakIsOn) {
  for (const uint16_t read_break : {1, 0}) {
    SCOPED_TRACE("read_break " + std::to_string(read_break));
    RoutineRig rig;
    ASSERT_NE(rig.select("27C256"), nullptr);
    ps.read_break = read_break;
    FrontInUse use;
    use.front.esc_at = 99;  // Esc at the hundredth byte's check

    chip_read();

    EXPECT_EQ(use.front.esc_checks, read_break ? 100 : 0);
    EXPECT_EQ(use.front.marks, read_break ? 0 : 52);  // stopped before the first mark
    EXPECT_EQ(rig.vp.beeps, 0);
    rig.expect_clean_end();
  }
}

// The screen shows every phase in a window with a title, in its usual look where a
// routine's own look has no row of its own.
TEST(FrontSeam, EveryPhaseHasItsWindowOnTheScreen) {
  for (uint8_t p = 0; p <= static_cast<uint8_t>(Phase::PicProgramConfig); ++p) {
    const Phase phase = static_cast<Phase>(p);
    SCOPED_TRACE(p);
    const PhaseLook usual = phase_look(phase, Look::Usual);
    EXPECT_STRNE(usual.title, "");
    for (uint8_t l = 0; l <= static_cast<uint8_t>(Look::Flash28); ++l) {
      const PhaseLook shown = phase_look(phase, static_cast<Look>(l));
      EXPECT_STREQ(shown.title, usual.title);  // a look changes the colour only
    }
  }
  EXPECT_EQ(phase_look(Phase::Compare, Look::WriteEnable).text_colour, 0);
  EXPECT_EQ(phase_look(Phase::Compare, Look::Usual).text_colour, 1);
  EXPECT_EQ(phase_look(Phase::Read, Look::Flash28).text_colour, phase_look(Phase::Read, Look::Usual).text_colour);
}

}  // namespace
