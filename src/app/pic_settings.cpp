// The PIC settings dialog: one pick toggles one option of the configuration word of
// the selected part, which is then put back together, shown and stored in the PIC
// image.
#include "app/pic_settings.h"

#include "buffer/pic_config.h"
#include "buffer/pic_image.h"
#include "core/state.h"
#include "ui/window.h"

PickMenu pic_settings_menu;

namespace {

constexpr const char* kItems[] = {"CodeProtect", "PUpTimer/MCLR", "WatchDogTimer", "OscType",
                                  nullptr};

// What items 1 to 3 toggle. The 12C50x carry code protection in the power-up-timer
// field and master clear in the code-protect field, so their first two items swap.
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

  // The options as the selected part reads the word: a word read or loaded for
  // another part's layout is edited in this one's.
  pic_config_decode();
  apply_pick(item);
  pic_config_compose();
  if (ps.pic12c50x == 1)
    pic12_show_config();
  else
    pic_show_config();
  pic_image[kPicConfigIndex] = ps.pic_config;
}
