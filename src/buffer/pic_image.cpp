#include "buffer/pic_image.h"

#include "buffer/pic_config.h"
#include "core/state.h"

uint16_t pic_image[kPicImageWords];

namespace {

uint16_t selected_erased_word() { return pic_erased_word(ps.pic12c50x == 1); }

void pic_image_fill(uint16_t erased) {
  for (uint16_t& word : pic_image) word = erased;
  for (int w = kPicDataIndex; w < kPicDataEnd; ++w) pic_image[w] = kPicErasedData;
}

// The image as pic_image_fill(erased) leaves it, the configuration word aside (the
// settings dialog may have changed it).
bool pic_image_blank(uint16_t erased) {
  for (int w = 0; w < kPicImageWords; ++w) {
    const bool data = w >= kPicDataIndex && w < kPicDataEnd;
    if (w != kPicConfigIndex && pic_image[w] != (data ? kPicErasedData : erased)) return false;
  }
  return true;
}

// Before any selection the image is that of an erased 14-bit part, with the
// configuration word the start-up pic_config.
[[maybe_unused]] const bool pic_image_started = (pic_image_fill(kPicErasedWord), true);

void pic_config_follow_part() {
  pic_config_decode();
  if (ps.pic_conf_shown == 0) return;
  if (ps.pic12c50x == 1)
    pic12_show_config();
  else
    pic_show_config();
}

}  // namespace

void pic_image_reset() { pic_image_fill(kPicErasedWord); }

void pic_image_erase() { pic_image_fill(selected_erased_word()); }

void pic_image_clear() {
  pic_image_erase();
  ps.pic_config = pic_image[kPicConfigIndex];
  pic_config_follow_part();
}

void pic_image_part_selected() {
  const uint16_t other =
      selected_erased_word() == kPicErasedWord ? kPic12ErasedWord : kPicErasedWord;
  if (pic_image_blank(other))
    pic_image_clear();
  else
    pic_config_follow_part();
}
