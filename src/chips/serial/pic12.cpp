// PIC12C508 and 12C509: one-time-programmable parts. After entering programming mode
// the address counter stands at the configuration word, so one Increment Address
// reaches program address 0, and leaving and re-entering programming mode returns to
// the configuration word.
//
// A word is programmed by pulses (Load Data, Begin Programming, 99.7 us, End
// Programming) until it reads back right, at most 26, followed by three times as many
// extra pulses as failed; the configuration word gets a fixed train of 100 pulses.
#include "buffer/buffer.h"
#include "buffer/pic_config.h"
#include "chips/serial/pic.h"
#include "chips/serial/pic_shared.h"
#include "chips/steps.h"
#include "core/state.h"
#include "hw/port.h"
#include "platform/pit.h"

using pic_shared::config_matches;
using pic_shared::kWordMask;

namespace {

constexpr uint16_t kLoadPause = 1200;     // 1.006 ms after Load Data, and before each verify read
constexpr uint16_t kShortPause = 4;       // 3.35 us
constexpr uint16_t kPulseWidth = 119;     // 99.7 us
constexpr uint16_t kEntryPause = 14;      // 11.7 us
constexpr uint16_t kRestartPause = 5000;  // 4.19 ms with the socket off
constexpr uint16_t kConfigSettle = 4000;  // 3.35 ms
constexpr uint16_t kFinalWait = 35000;    // 29.3 ms
constexpr int kMaxFailedPulses = 25;      // the 26th failure ends programming
constexpr int kOverprogramFactor = 3;
constexpr int kConfigPulses = 100;


// Programmed and verified: PicImage[0] to [device_size - 1]; the top word above them
// (the oscillator calibration) is read but never programmed.
uint32_t program_words() { return pic_shared::program_words(ps.device_size); }

// Pulses until the word reads back right; false after 26 failed pulses, with the
// last word read in read_back.
bool program_word(uint32_t i, uint16_t& read_back) {
  int failed = 0;
  for (;;) {
    pic12_pulse(i);
    pit_delay(kShortPause);
    pic_command(kPicReadProgram);
    pit_delay(kShortPause);
    read_back = pic_read_word() & kWordMask;
    if (read_back == pic_image[i]) break;
    if (++failed > kMaxFailedPulses) return false;
  }
  for (int n = 0; n < kOverprogramFactor * failed; ++n) pic12_pulse(i);
  return true;
}

// Leaves programming mode with the socket off, and enters it again: the counter
// addresses the configuration word.
void restart_at_config() {
  prog_mode_drop();
  pit_delay(kRestartPause);
  prog_mode_enter();
}

}  // namespace

void pic12_pulse(uint16_t index) {
  pic_command(kPicLoadProgram);
  pit_delay(kLoadPause);
  pic_send_word(pic_image[index]);
  pit_delay(kShortPause);
  pic_command(kPicBeginProgramming);
  pit_delay(kPulseWidth);
  pic_command(kPicEndProgramming);
}

void pic12_program() {
  const uint32_t words = program_words();
  Progress bar = progress_start();
  progress_open(Phase::PicProgramWords, ps.device_size, Unit::Words);
  pic_begin();
  pit_delay(kEntryPause);
  pic_command(kPicIncrement);  // configuration word -> program address 0
  for (uint32_t i = 0; i < words; ++i) {
    if (uint16_t r = 0; !program_word(i, r)) {
      prog_mode_exit();
      routine_beep();
      say(Pane::Progress, failure(Fault::NotProgrammed, "error", i, r, pic_image[i]));
      wait_key(Wait::Failure);
      close_pane(Pane::Progress);
      return;
    }
    pic_command(kPicIncrement);
    progress_step(bar);
  }
  close_pane(Pane::Progress);

  if (pic12_verify_check() == 0) {
    close_pane(Pane::Progress);
    prog_mode_exit();
    control_write(data_drive, false);
    return;
  }

  progress_open(Phase::PicProgramConfig, 1, Unit::Words);
  say_progress("                    blowing fuses");
  ps.pic_config = pic_image[kPicConfigIndex];
  restart_at_config();
  pit_delay(kConfigSettle);
  control_write(data_drive, true);
  for (int n = 0; n < kConfigPulses; ++n) pic12_pulse(kPicConfigIndex);

  restart_at_config();  // data_drive stays off, as the socket switch-off left it
  pic_command(kPicReadProgram);
  const uint16_t r = pic_read_word() & pic_shared::kConfigBits;
  if (!config_matches(r, ps.pic_config)) {
    prog_mode_drop();
    routine_beep();
    say(Pane::Progress, failure(Fault::ConfigWord, "error", kPicFileConfig12, r, ps.pic_config));
    wait_key(Wait::Failure);
    close_pane(Pane::Progress);
    return;
  }
  pit_delay(kFinalWait);
  close_pane(Pane::Progress);
  prog_mode_exit();
  control_write(data_drive, false);
}

uint16_t pic12_verify_check() {
  const uint32_t words = program_words();
  Progress bar = progress_start();
  progress_open(Phase::PicVerifyWords, ps.device_size, Unit::Words);
  pic_begin();
  pic_command(kPicIncrement);
  if (!pic_shared::verify_words(words, bar, kLoadPause, true)) return 0;
  close_pane(Pane::Progress);
  prog_mode_exit();
  control_write(data_drive, false);
  return 1;
}

void pic12_verify() { pic12_verify_check(); }

void pic12_read() {
  // device_size + 1 words: the top word (calibration) is read too.
  const uint32_t words = pic_shared::program_words(ps.device_size + 1);
  Progress bar = progress_start();
  progress_open(Phase::PicReadWords, ps.device_size, Unit::Words);
  pic_begin();
  pic_command(kPicIncrement);
  pic_shared::read_words(words, bar);
  close_pane(Pane::Progress);
  prog_mode_exit();
  prog_mode_enter();  // back at the configuration word
  pic_command(kPicReadProgram);
  // The whole 12-bit word is kept, as for the 16C84 family.
  pic_image[kPicConfigIndex] = pic_read_word() & pic_config_bits(PicPart::C50x).word_mask;
  ps.pic_config = pic_image[kPicConfigIndex];
  pic12_show_config();
  prog_mode_exit();
  control_write(data_drive, false);
  ps.buffer_state_text = "PicDump";
  status_refresh();
}
