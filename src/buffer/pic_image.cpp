#include "buffer/pic_image.h"

#include "shell/state.h"

void pic_image_erase() {
  const uint16_t erased = pic_erased_word(ps.pic12c50x == 1);
  for (uint16_t& word : pic_image) word = erased;
  for (int w = kPicDataIndex; w < kPicDataEnd; ++w) pic_image[w] = kPicErasedData;
}
