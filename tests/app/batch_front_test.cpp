// The batch front on its own: what a routine's failure becomes on standard error (the
// address and both values in the form scripts parse), how its key waits are answered,
// and that a routine going on after its failure cannot open a new phase.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/batch/batch_front.h"
#include "app/batch/progress.h"
#include "core/routine.h"
#include "core/state.h"
#include "support/capture.h"

namespace {

// Drives BatchFront by hand as a programming routine would: open a phase, say a message, wait for
// a key. Standard error goes to a capture and the clock stands at zero, so the text is the same on
// each run. The tests follow a failure from the message to the sentence kept in failure() and
// printed, then check the key each wait returns. The device size comes from the global ps, which
// SetUp sets anew.
constexpr uint16_t kEnter = 0x1C0D;
// Scan code 0x01 in the high byte, character 0x1B in the low one.
constexpr uint16_t kEsc = 0x011B;

struct BatchFrontTest : ::testing::Test {
  void SetUp() override {
    // The reset comes first, so that it cannot undo the two values set after it.
    state_reset();
    ps.device_size = 0x20000;
    ps.work_addr = 0x20000;
  }
  // The order of these members matters: out writes to err's file and front is built on out, and
  // members are built in the order declared and destroyed in reverse.
  Capture err;
  ProgressPrinter out{err.file, ProgressPrinter::Style::Lines, [] { return uint64_t{0}; }};
  BatchFront front{out};
};

// The phase chooses the words and the width of the address: 0x7 becomes 0x00007 on a byte device,
// 0x12 becomes word 0x0012 in PIC program memory, and 0x3 becomes byte 0x03 in its data EEPROM.
TEST_F(BatchFrontTest, AFailureNamesWhatFailedWhereAndBothValues) {
  const struct {
    Phase phase;
    Message message;
    // Without the "tarn: " prefix, which only the printed line has.
    const char* expected;
  } cases[] = {
      {Phase::Compare, failure(Fault::Mismatch, "Error at", 0x01234, 0xFF, 0x3C),
       "verify failed at 0x01234: chip 0xFF, file 0x3C"},
      {Phase::Verify, failure(Fault::Mismatch, "Error at", 0x7, 0x00, 0x80),
       "verify failed at 0x00007: chip 0x00, file 0x80"},
      {Phase::BlankCheck, failure(Fault::NotBlank, "Error at", 0x100, 0xF7), "not blank at 0x00100: chip 0xF7"},
      {Phase::ZeroPass, failure(Fault::NotProgrammed, "Error at", 0x10, 0x01, 0x00),
       "the zero pass before the erase failed at 0x00010: chip 0x01, expected 0x00"},
      {Phase::Erase, failure(Fault::NotErased, "  error  "), "erase failed"},
      {Phase::Erase, failure(Fault::Interrupted, "  erase interrupted!  "), "erase failed: erase interrupted!"},
      // The words are the batch mode's own: the screen's text, whatever it says, is not read.
      {Phase::Erase, failure(Fault::Interrupted, "Error at 0x42"), "erase failed: erase interrupted!"},
      {Phase::PicProgramWords, failure(Fault::NotProgrammed, "hardware error", 0x12, 0x3FFF, 0x1234),
       "programming failed at word 0x0012: chip 0x3FFF, file 0x1234"},
      {Phase::PicVerifyData, failure(Fault::Mismatch, "error", 0x3, 0x00, 0x5A),
       "verify failed at data EEPROM byte 0x03: chip 0x00, file 0x5A"},
      {Phase::PicProgramConfig, failure(Fault::ConfigWord, "error", 0x2007, 0x3FF0, 0x3FF1),
       "programming the configuration word failed at word 0x2007: chip 0x3FF0, file 0x3FF1"},
      {Phase::Read, failure(Fault::NoBoard, "error"),
       "no board answers on lpt1: check its power and its connections"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // The framework calls SetUp once a test, not once a case, so the state is set again here.
    SetUp();
    Capture capture;
    ProgressPrinter printer{capture.file, ProgressPrinter::Style::Lines, [] { return uint64_t{0}; }};
    // Each case needs its own front, because one that has failed throws at the next phase_open.
    BatchFront f{printer};
    f.phase_open({c.phase, ps.device_size, Unit::Bytes, 1});
    f.say(Pane::Progress, c.message);
    EXPECT_EQ(f.wait_key(Wait::Failure), kEsc);
    // Stops the case before failure() is read without a failure behind it.
    ASSERT_TRUE(f.failed());
    EXPECT_EQ(f.failure(), c.expected);
    EXPECT_NE(capture.text().find(std::string("tarn: ") + c.expected + "\n"), std::string::npos)
        << capture.text();
  }
}

TEST_F(BatchFrontTest, AfterAFailureEveryWaitOnTheChipStopsAndNoNewPhaseOpens) {
  front.phase_open({Phase::ZeroPass, ps.device_size, Unit::Bytes, 1});
  EXPECT_FALSE(front.esc_pressed());
  front.say(Pane::Progress, failure(Fault::NotProgrammed, "Error at", 0x10, 0x01, 0x00));
  EXPECT_EQ(front.wait_key(Wait::Failure), kEsc);
  // No key was pressed: the failure alone makes this true, so a routine that polls for Esc stops.
  EXPECT_TRUE(front.esc_pressed());
  // This keeps a failed zero pass from going on to the erase.
  EXPECT_THROW(front.phase_open({Phase::Erase, ps.device_size, Unit::Bytes, 1}), BatchStop);
}

TEST_F(BatchFrontTest, AWaitAfterSuccessGoesOnAndARereadGivesUpWithItsReason) {
  front.phase_open({Phase::Erase, ps.device_size, Unit::Bytes, 1});
  // The dashes belong to the screen's text; the printed line has to end right after "completed".
  front.say(Pane::Progress, {Said::Done, "-----erase completed-----"});
  EXPECT_EQ(front.wait_key(Wait::Done), kEnter);
  EXPECT_FALSE(front.failed());
  EXPECT_NE(err.text().find("erase completed\n"), std::string::npos) << err.text();

  // The same front may open another phase, since the first one ended without a failure.
  front.phase_open({Phase::Program, ps.device_size, Unit::Bytes, 1});
  // Esc declines another try at the byte. The wait comes before the failure is said, and its
  // reason is added to the end of the failure's sentence.
  EXPECT_EQ(front.wait_key(Wait::ProgramReread), kEsc);
  front.say(Pane::Progress, failure(Fault::NotProgrammed, "Error at", 0x42, 0x00, 0x5A));
  ASSERT_TRUE(front.failed());
  EXPECT_EQ(front.failure(),
            "programming failed at 0x00042: chip 0x00, file 0x5A: a byte did not program within the 300 us "
            "the datasheet allows");
}

}  // namespace
