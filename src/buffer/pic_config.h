// The configuration word of each PIC the Device menu offers: which bits protect the
// code, which way the power-up timer bit counts, and the option fields that the
// configuration window shows and the PIC settings dialog edits.
#pragma once
#include <cstdint>

enum class PicPart : uint8_t {
  C84,   // 16C84
  F84,   // 16F84
  C62x,  // 16C620, 16C621, 16C622
  C50x,  // 12C508, 12C509
};

struct PicConfigBits {
  uint16_t word_mask;     // width of a word: 14 bits, 12 on the 12C50x
  uint16_t protect_mask;  // the code-protect bits: all set = not protected
  bool timer_active_low;  // power-up timer bit 3: 0 = on (16F84, 16C62x)
  uint16_t implemented;   // the bits the part has; the others read back as it sets them
};

// The part the mode flags and the device name select (pic_mode set).
PicPart pic_selected_part();
const PicConfigBits& pic_config_bits(PicPart part);

// The option fields from pic_config, for the selected part: pic_cp_bits 0x10 when no
// code-protect bit is clear (12C50x: master clear bit 4), pic_pwrt_bits 8 when the
// timer is on (12C50x: 8 when bit 3, code protection, is set, i.e. not protected),
// pic_wdt_bits bit 2, pic_osc bits 0-1.
void pic_config_decode();

// pic_config from the option fields, for the selected part: the code-protect choice
// sets or clears every code-protect bit together, the timer choice sets bit 3 with
// the part's polarity; the bits no option covers keep their value.
void pic_config_compose();

// The option fields from pic_config (pic_config_decode), then shown in the
// configuration window: the 16C84-family form, and the 12C508/509 form with master
// clear in place of the power-up timer.
void pic_show_config();
void pic12_show_config();
