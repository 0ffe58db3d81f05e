// The PIC configuration word as the program shows it: pic_config taken apart into the
// fields of the settings dialog, and shown in the "PIC conf status" window.
#pragma once

enum class PicConfigLayout : unsigned char {
  Pic16,  // 16C84 family: bit 4 code protection, bit 3 power-up timer (low on 16F84)
  Pic12,  // 12C508/509: bit 3 code protection, bit 4 master clear
};

// 16C84 family: pic_config into pic_cp_bits, pic_pwrt_bits (the shown state),
// pic_wdt_bits and pic_osc; then the front shows it.
void pic_show_config();
// 12C508/509: the same, code protection and master clear in pic_pwrt_bits and
// pic_cp_bits.
void pic12_show_config();

// The four lines of conf_window from the fields, the window opened when it is not on
// the screen yet, then cleared (the screen front's part).
void pic_config_window_show(PicConfigLayout layout);
