// The one global record of the run.
#pragma once
#include <cstdint>
#include <string>

enum DeviceFamily : uint16_t {
  Eprom27C = 0,
  I2cSmall = 1,
  I2cLarge = 2,
  Flash28F = 3,
  Flash29F = 4,
  Eeprom28C = 5,
  Eprom27 = 6,
  FlashAT29C = 7,
};

struct ProgramState {
  // Port and board
  uint16_t port_data_addr = 888;
  uint16_t port_status_addr = 889;
  uint16_t port_control_addr = 890;
  uint16_t control_shadow = 0;
  uint16_t data_shadow = 0;
  std::string port_name = "lpt1";

  // Selected device
  uint16_t family = Eprom27C;
  uint32_t device_size = 8192;
  uint16_t pic_mode = 0;
  uint16_t pic16f84 = 0;
  uint16_t pic12c50x = 0;
  uint16_t microwire_mode = 0;
  uint16_t mw_93c46a = 0, mw_93c46b = 0, mw_93c56 = 0, mw_93c66 = 0;
  uint16_t pgm_pin27 = 1;
  uint16_t sector_size = 0;
  std::string device_name = "27C64";
  std::string dip_pattern;  // set from pattern 1 at start-up (see status panel)

  // Programming options
  uint16_t express = 1;
  std::string method_text = "express";
  int16_t burn_time = 30;
  std::string burn_time_text = "30";
  uint32_t address_offset = 0;
  std::string offset_text = "000000";
  uint16_t i2c_pin7_high = 0;
  std::string pin7_text = "low";
  uint16_t fast_erase = 1;
  std::string fast_erase_text = "on";
  uint16_t read_break = 1;
  // The configuration word of an erased part, as PicImage starts (unprotected, RC
  // oscillator, watchdog on, power-up timer bit set), and its option fields as the
  // 16C84 shows them.
  uint16_t pic_config = 0x3FFF;
  uint16_t pic_osc = 3, pic_cp_bits = 0x10, pic_pwrt_bits = 8, pic_wdt_bits = 4;
  uint16_t pic_conf_shown = 0;

  // Working state
  std::string buffer_state_text = "empty";
  uint16_t srec_s3 = 0;
  uint16_t prezero_for_erase = 0;
  uint32_t work_addr = 0;
};

extern ProgramState ps;

// Back to the start-up defaults (tests; the program starts with them).
void state_reset();
