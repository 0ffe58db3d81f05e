// PIC16C84, 16F84 and 16C620/621/622: read, erase, program, verify, and the
// configuration word with its window.
//
// The device is walked from its reset address: program words with Read/Load and
// Increment Address; re-entering programming mode restarts the counter, which then
// addresses the data EEPROM; Load Configuration jumps to 0x2000, seven increments
// reach the configuration word at 0x2007. Every write is a Begin Programming followed
// by a fixed 12.0 ms wait; the device is never polled.
//
// The 16C62x are EPROM parts without a data EEPROM: their data EEPROM steps are left
// out, and their whole program memory (device_size words) is covered.
#include <cstdio>
#include <string_view>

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

constexpr uint16_t kWriteTime = 14319;      // 12.0 ms after Begin Programming
constexpr uint16_t kFramePause = 100;       // 83.8 us between a command and its frame
constexpr uint16_t kProgramSettle = 5000;   // 4.19 ms before the first word
constexpr uint16_t kDataRestartWait = 12000;  // 10.06 ms before the verify's data area
constexpr uint16_t kFinalWait = 35000;      // 29.3 ms before the socket is switched off
constexpr uint16_t kEraseWord = 0x3FFF;
constexpr uint16_t kByteMask = 0xFF;

// Programming and verifying mark every 19th word (53 marks over 1024 words) whatever
// the device; the read marks device_size / 52.
constexpr uint32_t kWordMarkInterval = 19;

bool has_data_eeprom() { return pic_selected_part() != PicPart::C62x; }

uint32_t program_words() { return pic_shared::program_words(ps.device_size); }

uint16_t& data_word(uint16_t k) { return pic_image[kPicDataIndex + k]; }

// A word or byte did not program: the device is switched off, the user told (with
// the word address or data EEPROM byte, what the chip holds and what it should).
void program_failed(Fault fault, uint32_t address, uint16_t chip, uint16_t wanted) {
  say(Pane::Progress, failure(fault, "error", address, chip, wanted));
  prog_mode_exit();
  routine_beep();
  wait_key(Wait::Failure);
  close_pane(Pane::Progress);
}

}  // namespace

void pic_erase() {
  pic_begin();
  pic_goto_config(kEraseWord);
  pic_command(kPicEraseFirst);
  pic_command(kPicEraseSecond);
  pic_command(kPicBeginProgramming);
  pit_delay(kWriteTime);
  pic_command(kPicEraseFirst);
  pic_command(kPicEraseSecond);
  pic_end();
}

void pic_program() {
  pic_erase();

  const uint32_t words = program_words();
  Progress bar{kWordMarkInterval, 0};
  progress_open({Phase::PicProgramWords, ps.device_size, Unit::Words, bar.interval});
  prog_mode_enter();
  control_write(data_drive, true);
  pit_delay(kProgramSettle);
  for (uint32_t i = 0; i < words; ++i) {
    pic_command(kPicLoadProgram);
    pit_delay(kFramePause);
    pic_send_word(pic_image[i]);
    pit_delay(kFramePause);
    pic_command(kPicBeginProgramming);
    pit_delay(kWriteTime);
    pic_command(kPicReadProgram);
    pit_delay(kFramePause);
    const uint16_t r = pic_read_word() & kWordMask;
    if (r != pic_image[i]) return program_failed(Fault::NotProgrammed, i, r, pic_image[i]);
    pit_delay(kFramePause);
    pic_command(kPicIncrement);
    pit_delay(kFramePause);
    progress_step(bar);
  }
  close_pane(Pane::Progress);

  if (has_data_eeprom()) {
    prog_mode_enter();  // the counter restarts at data EEPROM address 0
    progress_open({Phase::PicProgramData, kPicDataBytes, Unit::Bytes, 1});
    Progress data_bar{1, 0};
    for (uint16_t k = 0; k < kPicDataBytes; ++k) {
      pic_command(kPicLoadData);
      pic_send_word(data_word(k));
      pic_command(kPicBeginProgramming);
      pit_delay(kWriteTime);
      pic_command(kPicReadData);
      const uint16_t r = pic_read_word() & kByteMask;
      if (r != data_word(k)) return program_failed(Fault::NotProgrammed, k, r, data_word(k));
      pic_command(kPicIncrement);
      progress_step(data_bar);
    }
    close_pane(Pane::Progress);
  }

  // The configuration word goes last, and only onto a device that verified.
  if (pic_verify_check() == 1) {
    control_write(data_drive, true);
    progress_open(Phase::PicProgramConfig, 1, Unit::Words);
    say_progress("                    blowing fuses");
    pic_program_config();
  }
  pit_delay(kFinalWait);
  close_pane(Pane::Progress);
  power_off();
  control_write(vpp_off, true);
  control_write(data_drive, false);
}

uint16_t pic_program_config() {
  ps.pic_config = pic_image[kPicConfigIndex];
  prog_mode_enter();
  pic_goto_config(ps.pic_config);
  pic_command(kPicLoadProgram);
  pic_send_word(ps.pic_config);
  pic_command(kPicBeginProgramming);
  pit_delay(kWriteTime);
  pic_command(kPicReadProgram);
  const uint16_t r = pic_read_word() & pic_shared::kConfigBits;
  if (config_matches(r, ps.pic_config)) return 1;  // the caller switches the device off
  program_failed(Fault::ConfigWord, kPicConfigIndex, r, ps.pic_config);
  return 0;
}

uint16_t pic_verify_check() {
  const uint32_t words = program_words();
  Progress bar{kWordMarkInterval, 0};
  progress_open({Phase::PicVerifyWords, ps.device_size, Unit::Words, bar.interval});
  pic_begin();
  if (!pic_shared::verify_words(words, bar, 0, false)) return 0;
  close_pane(Pane::Progress);

  if (has_data_eeprom()) {
    prog_mode_enter();
    pit_delay(kDataRestartWait);
    progress_open({Phase::PicVerifyData, kPicDataBytes, Unit::Bytes, 1});
    Progress data_bar{1, 0};
    for (uint16_t k = 0; k < kPicDataBytes; ++k) {
      pic_command(kPicReadData);
      const uint16_t r = pic_read_word() & kByteMask;
      if (r != data_word(k)) {
        char text[32];
        std::snprintf(text, sizeof text, "Error at 0x%X", unsigned{k});
        say(Pane::Progress, failure(Fault::Mismatch, text, k, r, data_word(k)));
        routine_beep();
        power_off();
        wait_key(Wait::Failure);
        close_pane(Pane::Progress);
        return 0;
      }
      pic_command(kPicIncrement);
      progress_step(data_bar);
    }
    close_pane(Pane::Progress);
  }
  pic_end();
  return 1;
}

void pic_verify() { pic_verify_check(); }

void pic_read() {
  const uint32_t words = program_words();
  Progress bar = progress_start();
  progress_open(Phase::PicReadWords, ps.device_size, Unit::Words);
  pic_begin();
  pic_shared::read_words(words, bar);
  close_pane(Pane::Progress);
  prog_mode_enter();

  if (has_data_eeprom()) {
    progress_open({Phase::PicReadData, kPicDataBytes, Unit::Bytes, 1});
    Progress data_bar{1, 0};
    for (uint16_t k = 0; k < kPicDataBytes; ++k) {
      pic_command(kPicReadData);
      data_word(k) = pic_read_word() & kByteMask;
      pic_command(kPicIncrement);
      progress_step(data_bar);
    }
  }

  pic_goto_config(ps.pic_config);  // loaded only: no Begin Programming follows
  pic_command(kPicReadProgram);
  // The whole word is kept, so that a copy programmed from this image is protected,
  // or not, as the original.
  pic_image[kPicConfigIndex] = pic_read_word() & kWordMask;
  ps.pic_config = pic_image[kPicConfigIndex];
  pic_show_config();

  close_pane(Pane::Progress);
  pic_end();
  ps.buffer_state_text = "PicDump";
  status_refresh();
}
