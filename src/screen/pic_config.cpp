/*
 * Shows the PIC option fields of ps as four lines in conf_window. While ps.pic_conf_shown is 0 a
 * call opens the window and sets the flag; later calls only clear and refill it.
 */
#include "screen/pic_config.h"

#include "core/state.h"
#include "screen/dialog.h"
#include "screen/windows.h"

namespace {

const char* yes_no(bool yes) { return yes ? "YES\n" : "NO\n"; }

}  // namespace

void pic_config_window_show(PicConfigLayout layout) {
  static constexpr const char* kPic16Oscillator[4] = {"LP\n", "XT\n", "HS\n", "RS\n"};
  static constexpr const char* kPic12Oscillator[4] = {"LP\n", "XT\n", "iRC\n", "eRC\n"};
  const bool pic12 = layout == PicConfigLayout::Pic12;
  // The layouts use the two fields the other way round: Pic12 keeps code protection in
  // pic_pwrt_bits. A zero field means protected, so it shows YES.
  const bool protect = pic12 ? ps.pic_pwrt_bits == 0 : ps.pic_cp_bits == 0;
  const char* second_label = pic12 ? " Master Clear: " : " PowerUpTimer: ";
  const bool second = pic12 ? ps.pic_cp_bits != 0 : ps.pic_pwrt_bits != 0;
  // The mask keeps the index inside the four names.
  const char* oscillator = (pic12 ? kPic12Oscillator : kPic16Oscillator)[ps.pic_osc & 3];

  if (ps.pic_conf_shown == 0) {
    dialog_open(conf_window, 54, 17, 21, 7, "PIC conf status", 1, make_attr(3, 4));
    ps.pic_conf_shown = 1;
  }
  win_clear(conf_window);
  win_printf(conf_window, "  CodeProtect: %s", yes_no(protect));
  win_printf(conf_window, "%s%s", second_label, yes_no(second));
  win_printf(conf_window, "WatchDogTimer: %s", yes_no(ps.pic_wdt_bits != 0));
  win_printf(conf_window, "OscillatorTyp: %s", oscillator);
}
