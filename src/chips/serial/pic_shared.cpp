// Steps the 16C84-family and the 12C508/509 routines share.
#include "chips/serial/pic_shared.h"

#include <cstdio>

#include "buffer/buffer.h"
#include "hw/port.h"
#include "platform/pit.h"

namespace pic_shared {

// The caller enters programming mode and brings the counter to program address 0 first; reading
// before incrementing keeps index i and the device address in step.
void read_words(uint32_t words, Progress& bar) {
  for (uint32_t i = 0; i < words; ++i) {
    pic_command(kPicReadProgram);
    pic_image[i] = pic_read_word() & kWordMask;
    pic_command(kPicIncrement);
    progress_step(bar);
  }
}

// On success the device stays in programming mode with the pane open for the caller to finish; on
// a mismatch both are closed here.
bool verify_words(uint32_t words, Progress& bar, uint16_t read_pause, bool name_address) {
  for (uint32_t i = 0; i < words; ++i) {
    pic_command(kPicReadProgram);
    pit_delay(read_pause);
    const uint16_t r = pic_read_word() & kWordMask;
    // Only the device's word is masked, so a buffer word with bits outside kWordMask can't match.
    if (r != pic_image[i]) {
      char text[32] = "error";
      // Word 26 gives "error at 0x1A".
      if (name_address) std::snprintf(text, sizeof text, "error at 0x%X", static_cast<unsigned>(i));
      say(Pane::Progress, failure(Fault::Mismatch, text, i, r, pic_image[i]));
      routine_beep();
      wait_key(Wait::Failure);
      prog_mode_exit();
      close_pane(Pane::Progress);
      return false;
    }
    pic_command(kPicIncrement);
    progress_step(bar);
  }
  return true;
}

}  // namespace pic_shared
