// Steps the 16C84-family and the 12C508/509 routines share.
#include "chips/serial/pic_shared.h"

#include "app/state.h"
#include "buffer/buffer.h"
#include "hw/port.h"
#include "platform/pit.h"
#include "ui/window.h"

namespace pic_shared {

namespace {
const char* yes_no(bool yes) { return yes ? "YES\n" : "NO\n"; }
}  // namespace

void conf_window_show(bool protect, const char* second_label, bool second, const char* oscillator) {
  if (ps.pic_conf_shown == 0) {
    win_open(conf_window, 54, 17, 21, 7, "PIC conf status", make_attr(15, 9), make_attr(1, 7),
             make_attr(3, 4), 1);
    ps.pic_conf_shown = 1;
  }
  win_clear(conf_window);
  win_printf(conf_window, "  CodeProtect: %s", yes_no(protect));
  win_printf(conf_window, "%s%s", second_label, yes_no(second));
  win_printf(conf_window, "WatchDogTimer: %s", yes_no(ps.pic_wdt_bits != 0));
  win_printf(conf_window, "OscillatorTyp: %s", oscillator);
}

void read_words(uint32_t words, Progress& bar) {
  for (uint32_t i = 0; i < words; ++i) {
    pic_command(kPicReadProgram);
    pic_image[i] = pic_read_word() & kWordMask;
    pic_command(kPicIncrement);
    progress_step(bar);
  }
}

bool verify_words(uint32_t words, Progress& bar, uint16_t read_pause, bool name_address) {
  for (uint32_t i = 0; i < words; ++i) {
    pic_command(kPicReadProgram);
    pit_delay(read_pause);
    const uint16_t r = pic_read_word() & kWordMask;
    if (r != pic_image[i]) {
      if (name_address)
        win_printf(progress_window, "error at 0x%X", static_cast<unsigned>(i));
      else
        win_printf(progress_window, "error");
      routine_beep();
      read_key();
      prog_mode_exit();
      win_close(progress_window);
      return false;
    }
    pic_command(kPicIncrement);
    progress_step(bar);
  }
  return true;
}

}  // namespace pic_shared
