// Configuration-word layouts of the PICs, and the option fields taken from and put
// back into the word.
#include "buffer/pic_config.h"

#include <string_view>

#include "core/front.h"
#include "core/state.h"

namespace {

constexpr uint16_t kCpField = 0x10;     // pic_cp_bits when set
constexpr uint16_t kPwrtField = 8;      // pic_pwrt_bits when set
constexpr uint16_t kTimerBit = 0x08;    // 16C84 family: power-up timer
constexpr uint16_t kMclrBit = 0x10;     // 12C50x: master clear enable
constexpr uint16_t kWatchdogBit = 0x04;
constexpr uint16_t kOscillatorBits = 0x03;

// Implemented: the 16C84 and the 12C50x have bits 4-0; the 16F84 all 14; the 16C62x
// all but bit 7 (code protection 13-8 and 5-4, brown-out reset 6, timer, watchdog,
// oscillator).
//                                     width   protect  timer low  implemented
constexpr PicConfigBits kC84Layout{0x3FFF, 0x0010, false, 0x001F};
constexpr PicConfigBits kF84Layout{0x3FFF, 0x3FF0, true, 0x3FFF};
constexpr PicConfigBits kC62xLayout{0x3FFF, 0x3F30, true, 0x3F7F};  // protect: bits 13-8, 5-4
constexpr PicConfigBits kC50xLayout{0x0FFF, 0x0008, false, 0x001F};

bool all_set(uint16_t word, uint16_t mask) { return (word & mask) == mask; }

uint16_t with_bits(uint16_t word, uint16_t mask, bool set) {
  return static_cast<uint16_t>(set ? word | mask : word & ~mask);
}

}  // namespace

PicPart pic_selected_part() {
  if (ps.pic12c50x == 1) return PicPart::C50x;
  if (ps.pic16f84 == 1) return PicPart::F84;
  if (std::string_view(ps.device_name).substr(0, 5) == "16C62") return PicPart::C62x;
  return PicPart::C84;
}

const PicConfigBits& pic_config_bits(PicPart part) {
  switch (part) {
    case PicPart::F84:
      return kF84Layout;
    case PicPart::C62x:
      return kC62xLayout;
    case PicPart::C50x:
      return kC50xLayout;
    case PicPart::C84:
      break;
  }
  return kC84Layout;
}

void pic_config_decode() {
  const PicPart part = pic_selected_part();
  const PicConfigBits& layout = pic_config_bits(part);
  const uint16_t config = ps.pic_config;
  ps.pic_wdt_bits = config & kWatchdogBit;
  ps.pic_osc = config & kOscillatorBits;
  if (part == PicPart::C50x) {
    // These parts keep code protection in bit 3 and master clear in bit 4: the fields
    // pic_pwrt_bits and pic_cp_bits carry them.
    ps.pic_pwrt_bits = all_set(config, layout.protect_mask) ? kPwrtField : 0;
    ps.pic_cp_bits = config & kMclrBit;
    return;
  }
  // Any code-protect bit clear protects some of the memory.
  ps.pic_cp_bits = all_set(config, layout.protect_mask) ? kCpField : 0;
  const bool timer_bit = (config & kTimerBit) != 0;
  ps.pic_pwrt_bits = timer_bit != layout.timer_active_low ? kPwrtField : 0;
}

void pic_config_compose() {
  const PicPart part = pic_selected_part();
  const PicConfigBits& layout = pic_config_bits(part);
  uint16_t config = with_bits(ps.pic_config, kWatchdogBit | kOscillatorBits, false);
  config |= ps.pic_wdt_bits & kWatchdogBit;
  config |= ps.pic_osc & kOscillatorBits;
  if (part == PicPart::C50x) {
    config = with_bits(config, layout.protect_mask, ps.pic_pwrt_bits != 0);
    config = with_bits(config, kMclrBit, ps.pic_cp_bits != 0);
  } else {
    config = with_bits(config, layout.protect_mask, ps.pic_cp_bits != 0);
    const bool timer_on = ps.pic_pwrt_bits != 0;
    config = with_bits(config, kTimerBit, timer_on != layout.timer_active_low);
  }
  ps.pic_config = config;
}

void pic_show_config() {
  // The fields hold the shown states: pic_pwrt_bits 8 when the timer is on, whichever
  // way the part's bit counts.
  pic_config_decode();
  front().pic_config_changed(PicConfigLayout::Pic16);
}

void pic12_show_config() {
  pic_config_decode();
  front().pic_config_changed(PicConfigLayout::Pic12);
}
