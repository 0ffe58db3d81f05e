// The PIC settings dialog: one pick toggles one part of the configuration word, which
// is then composed again from its four parts, shown and stored in the PIC image.
#include "app/pic_settings.h"

#include "buffer/pic_image.h"
#include "shell/pic_config.h"
#include "shell/state.h"
#include "ui/window.h"

PickMenu pic_settings_menu;

namespace {

constexpr const char* kItems[] = {"CodeProtect", "PUpTimer/MCLR", "WatchDogTimer", "OscType",
                                  nullptr};
constexpr uint16_t k16F84UpperProtectBits = 0x3FE0;  // bits 13 to 5

// What items 1 to 3 toggle. The 12C50x carry code protection in the power-up-timer
// bits and master clear in the code-protect bits, so their first two items swap.
struct Toggle {
  uint16_t ProgramState::*field;
  uint16_t on;
};
constexpr Toggle k16C84Toggles[3] = {{&ProgramState::pic_cp_bits, 0x10},
                                     {&ProgramState::pic_pwrt_bits, 8},
                                     {&ProgramState::pic_wdt_bits, 4}};
constexpr Toggle k12C50xToggles[3] = {{&ProgramState::pic_pwrt_bits, 8},
                                      {&ProgramState::pic_cp_bits, 0x10},
                                      {&ProgramState::pic_wdt_bits, 4}};

void apply_pick(int16_t item) {
  if (item >= 1 && item <= 3) {
    const Toggle& t = (ps.pic12c50x == 1 ? k12C50xToggles : k16C84Toggles)[item - 1];
    uint16_t& bits = ps.*t.field;
    bits = bits != 0 ? 0 : t.on;
  } else if (item == 4) {
    ps.pic_osc = static_cast<uint16_t>((ps.pic_osc + 1) % 4);
  }
  // Anything else: the menu was left without a pick.
}

}  // namespace

void pic_settings_define() {
  pick_define(pic_settings_menu, "Pic Setting", make_attr(14, 3), make_attr(1, 3),
              make_attr(15, 5), make_attr(15, 1), make_attr(7, 5), 0x63, 2, kItems, 0);
}

void pic_settings_dialog() {
  if (ps.pic_mode == 0) return;
  pick_open(pic_settings_menu, 26, 7);
  int16_t item = pick_run(pic_settings_menu);
  pick_close(pic_settings_menu);

  apply_pick(item);
  if (ps.pic12c50x == 1) {
    ps.pic_config = ps.pic_cp_bits + ps.pic_pwrt_bits + ps.pic_wdt_bits + ps.pic_osc;
    pic12_show_config();
  } else {
    // The 16F84's power-up-timer bit is active low: the shown state becomes the bit.
    if (ps.pic16f84 == 1) ps.pic_pwrt_bits = ps.pic_pwrt_bits != 0 ? 0 : 8;
    ps.pic_config = ps.pic_cp_bits + ps.pic_pwrt_bits + ps.pic_wdt_bits + ps.pic_osc;
    // The 16F84 protects its memory with bits 13 to 4 together: they all carry the
    // code-protect choice, or a part meant to be left open would end up protected.
    if (ps.pic16f84 == 1 && ps.pic_cp_bits != 0) ps.pic_config |= k16F84UpperProtectBits;
    pic_show_config();
  }
  pic_image[kPicConfigIndex] = ps.pic_config;
}
