// The program's spine. Start-up builds the screen and the menus once; the loop runs the
// menu bar for ever and turns each (menu, item) pair into one command.
#include "app/main_loop.h"

#include <cstdio>

#include "app/catalogue.h"
#include "app/options.h"
#include "app/pic_settings.h"
#include "app/settings.h"
#include "app/state.h"
#include "app/status_panel.h"
#include "buffer/buffer.h"
#include "buffer/files.h"
#include "chips/parallel/parallel.h"
#include "chips/serial/serial.h"
#include "hw/hardware_test.h"
#include "hw/port.h"
#include "platform/pit.h"

#ifndef TARN_VERSION
#define TARN_VERSION "0"
#endif

Window background_window;
Window about_window;
MenuBar menu_bar;
PickMenu file_menu, device_menu, progsettings_menu, action_menu, options_menu;
bool exit_done = false;

namespace {

// ---- Menus -------------------------------------------------------------------------

constexpr const char* kFileItems[] = {"LLoadfile",   "BLoadBin",    "HLoadHexIN",
                                      "1LoadHexS1",  "3LoadHexS3",  "SSavebuffer",
                                      "XSavebufheX", "VViewbuffer", "EExit",
                                      "AAbout",      nullptr};
constexpr const char* kDeviceItems[] = {"24CXX", "27CXX",  "28CXX",  "28FXX", "29FXX",
                                        "16C84", "16F84",  "12C50X", "16C6XX", "93CXX",
                                        "27xxx", "AT29Cxxx", nullptr};
constexpr const char* kProgsettingsItems[] = {"EExpress", "NNormal",      "BBurntime",
                                              "OOffset",  "724Cpin7",     "SPICSettings",
                                              "FFastErase", nullptr};
constexpr const char* kActionItems[] = {"RRead",        "PProgram",     "CCheckempty",
                                        "MCoMpare",     "8EraseF28",    "9EraseF29",
                                        "IErasePIC",    "BClearBuffer", "SCheckSumBuf",
                                        "dID Code 29C", "EErase 29C",   nullptr};
constexpr const char* kOptionsItems[] = {"1Lpt1", "2lpt2", "TTesthardware", "RReadBreak",
                                         nullptr};
constexpr const char* kBarTitles[] = {"FFile", "DDevice", "PProgsettings", "AAction",
                                      "OOptions", nullptr};
PickMenu* const kPulldowns[] = {&file_menu, &device_menu, &progsettings_menu, &action_menu,
                                &options_menu};

void define_pulldown(PickMenu& menu, const char* const* items, uint8_t hotkey_attr) {
  pick_define(menu, nullptr, make_attr(14, 3), make_attr(1, 3), make_attr(15, 5),
              make_attr(15, 1), make_attr(7, 5), 0x63, 2, items, hotkey_attr);
}

// ---- Routing of the chip actions ----------------------------------------------------

struct Routes {
  ChipRoutine read, program, checkempty, compare;
};

ChipRoutine route_of(const Routes& r, ChipAction action) {
  switch (action) {
    case ChipAction::Read:
      return r.read;
    case ChipAction::Program:
      return r.program;
    case ChipAction::Checkempty:
      return r.checkempty;
    case ChipAction::CoMpare:
      return r.compare;
  }
  return nullptr;
}

// Mode rows: an empty cell means the flag is not tested for that action.
constexpr Routes kPic12Routes{pic12_read, pic12_program, nullptr, pic12_verify};
constexpr Routes kPicRoutes{pic_read, pic_program, nullptr, pic_verify};
constexpr Routes kMicrowireRoutes{mw_read, mw_program, nullptr, nullptr};

// Family rows, indexed by DeviceFamily: an empty cell means the action does nothing.
constexpr Routes kFamilyRoutes[] = {
    /* Eprom27C   */ {chip_read, eprom_program_cmos, chip_blank_check, chip_compare},
    /* I2cSmall   */ {i2c_read_small, i2c_program_small, nullptr, i2c_verify_small},
    /* I2cLarge   */ {i2c_read_large, i2c_program_large, nullptr, i2c_verify_large},
    /* Flash28F   */ {chip_read, flash28_program, nullptr, chip_compare},
    /* Flash29F   */ {chip_read, flash29_program, nullptr, chip_compare},
    /* Eeprom28C  */ {chip_read_we, eeprom28_program, nullptr, chip_compare_we},
    /* Eprom27    */ {chip_read, eprom_program_nmos, chip_blank_check, chip_compare},
    /* FlashAT29C */ {chip_read_we, at29_program, chip_blank_check, chip_compare_we},
};

// Runs a chip action only when the board answers the loop-back.
void board_checked(ChipRoutine routine) {
  if (hardware_test(1) != 0) return;
  if (routine != nullptr) routine();
}

// ---- Commands of the dispatch table ---------------------------------------------------

void srec_load_s1() {
  ps.srec_s3 = 0;
  srec_load();
}
void srec_load_s3() {
  ps.srec_s3 = 1;
  srec_load();
}

void device_24c() { device_submenu(Submenu::C24); }
void device_27c() { device_submenu(Submenu::C27); }
void device_28c() { device_submenu(Submenu::C28); }
void device_28f() { device_submenu(Submenu::F28); }
void device_29f() { device_submenu(Submenu::F29); }
void device_12c() { device_submenu(Submenu::C12); }
void device_16c6() { device_submenu(Submenu::C16x); }
void device_93c() { device_submenu(Submenu::C93); }
void device_27() { device_submenu(Submenu::E27); }
void device_at29() { device_submenu(Submenu::AT29); }

void action_read() { board_checked(route_chip_action(ChipAction::Read)); }
void action_program() { board_checked(route_chip_action(ChipAction::Program)); }
void action_checkempty() { board_checked(route_chip_action(ChipAction::Checkempty)); }
void action_compare() { board_checked(route_chip_action(ChipAction::CoMpare)); }
void action_at29_id() {
  if (ps.family == FlashAT29C) board_checked(at29_read_id);
}
void action_at29_erase() {
  if (ps.family == FlashAT29C) board_checked(at29_erase);
}
void action_clear_buffer() {
  buffer_clear();
  // With a PIC selected the image the PIC routines use is cleared too, to the part's
  // erased state.
  if (ps.pic_mode == 1) pic_image_clear();
  ps.buffer_state_text = "empty";
  status_redraw();
}

void select_port(uint16_t data_addr, const char* name) {
  ps.port_data_addr = data_addr;
  ps.port_status_addr = static_cast<uint16_t>(data_addr + 1);
  ps.port_control_addr = static_cast<uint16_t>(data_addr + 2);
  ps.port_name = name;
  status_redraw();
}
void options_lpt1() { select_port(888, "lpt1"); }
void options_lpt2() { select_port(632, "lpt2"); }
void options_test_hardware() { hardware_test(0); }
void options_read_break() {
  ps.read_break = ps.read_break != 0 ? 0 : 1;
  status_redraw();
}

constexpr DispatchRow kDispatch[] = {
    {1, 1, nullptr},  // Loadfile
    {1, 2, bin_load},
    {1, 3, hex_load},
    {1, 4, srec_load_s1},
    {1, 5, srec_load_s3},
    {1, 6, bin_save},
    {1, 7, hex_save},
    {1, 8, buffer_view},
    {1, 9, exit_sequence},
    {1, 10, about_box},
    {2, 1, device_24c},
    {2, 2, device_27c},
    {2, 3, device_28c},
    {2, 4, device_28f},
    {2, 5, device_29f},
    {2, 6, select_16c84},
    {2, 7, select_16f84},
    {2, 8, device_12c},
    {2, 9, device_16c6},
    {2, 10, device_93c},
    {2, 11, device_27},
    {2, 12, device_at29},
    {3, 1, method_express},
    {3, 2, method_normal},
    {3, 3, burn_time_dialog},
    {3, 4, offset_dialog},
    {3, 5, pin7_toggle},
    {3, 6, pic_settings_dialog},
    {3, 7, fast_erase_toggle},
    {4, 1, action_read},
    {4, 2, action_program},
    {4, 3, action_checkempty},
    {4, 4, action_compare},
    {4, 5, flash28_erase},
    {4, 6, flash29_erase},
    {4, 7, pic_erase},
    {4, 8, action_clear_buffer},
    {4, 9, buffer_checksum},
    {4, 10, action_at29_id},
    {4, 11, action_at29_erase},
    {5, 1, options_lpt1},
    {5, 2, options_lpt2},
    {5, 3, options_test_hardware},
    {5, 4, options_read_break},
};

// ---- Banner -------------------------------------------------------------------------

std::string padded(const char* text) {
  char line[26];
  std::snprintf(line, sizeof line, "%-25.25s", text);
  return line;
}

void print_banner() {
  const std::string title = banner_title_text();
  const std::string release = banner_release_text();
  for (int i = 0; i < 12; ++i) {
    win_printf(background_window, " %s%s%s\n", title.c_str(), title.c_str(), title.c_str());
    win_printf(background_window, " %s%s%s\n", release.c_str(), release.c_str(),
               release.c_str());
  }
}

void close_program_screen() {
  win_close(background_window);
  pit_stop();
  buffer_release();
}

}  // namespace

void eprom_program_cmos() { eprom_program(1); }
void eprom_program_nmos() { eprom_program(0); }

ChipRoutine route_chip_action(ChipAction action) {
  const Routes* modes[] = {ps.pic12c50x == 1 ? &kPic12Routes : nullptr,
                           ps.pic_mode == 1 ? &kPicRoutes : nullptr,
                           ps.microwire_mode == 1 ? &kMicrowireRoutes : nullptr};
  for (const Routes* r : modes)
    if (r != nullptr && route_of(*r, action) != nullptr) return route_of(*r, action);
  if (ps.family >= std::size(kFamilyRoutes)) return nullptr;
  return route_of(kFamilyRoutes[ps.family], action);
}

void dispatch(int16_t menu, int16_t item) {
  for (const DispatchRow& row : kDispatch) {
    if (row.menu == menu && row.item == item) {
      if (row.action != nullptr) row.action();
      return;
    }
  }
}

std::string banner_title_text() { return padded("   Tarn device programmer"); }
std::string banner_release_text() { return padded("   release " TARN_VERSION); }

void app_startup() {
  exit_done = false;
  power_up();
  power_off();
  ps.port_status_addr = static_cast<uint16_t>(ps.port_data_addr + 1);
  ps.port_control_addr = static_cast<uint16_t>(ps.port_data_addr + 2);

  win_open(background_window, 1, 1, 80, 25, "Window I", make_attr(15, 9), make_attr(15, 7),
           make_attr(3, 1), 2);
  win_printf(background_window, " ");
  set_mouse_use(1);

  define_pulldown(file_menu, kFileItems, make_attr(12, 5));
  define_pulldown(device_menu, kDeviceItems, 0);
  define_pulldown(progsettings_menu, kProgsettingsItems, make_attr(12, 5));
  define_pulldown(action_menu, kActionItems, make_attr(12, 5));
  define_pulldown(options_menu, kOptionsItems, make_attr(12, 5));
  catalogue_define_menus();
  pic_settings_define();
  menu_bar_define(menu_bar, make_attr(15, 1), make_attr(14, 1), make_attr(14, 4), kBarTitles,
                  make_attr(10, 1), kPulldowns);

  print_banner();
  status_redraw();
}

int app_main_loop() {
  for (;;) {
    int16_t menu = 0;
    int16_t item = -1;  // a bar that refuses to run counts as left
    menu_bar_run(menu_bar, menu, item);
    if (menu != 0) {
      dispatch(menu, item);
      if (exit_done) return 0;
    }
    if (ps.pic_mode == 0) {
      win_close(conf_window);
      ps.pic_conf_shown = 0;
    }
    if (menu == 0 && quit_confirmation()) return 0;
  }
}

int tarn_run() {
  app_startup();
  return app_main_loop();
}

bool quit_confirmation() {
  win_open(info_window, 24, 13, 26, 3, nullptr, make_attr(15, 9), make_attr(0, 7),
           make_attr(3, 1), 1);
  win_printf(info_window, " really Quit? ->N/n");
  const uint16_t key = read_key();
  const char c = static_cast<char>(key & 0xFF);
  if (c == 'n' || c == 'N') {
    win_close(info_window);
    return false;
  }
  // The background window takes the whole screen back, the question included.
  win_close(background_window);
  power_off();
  pit_stop();
  buffer_release();
  return true;
}

void exit_sequence() {
  power_up();
  settings_write();
  power_off();
  write_control();
  menu_bar_close(menu_bar);
  close_program_screen();
  exit_done = true;
}

void about_box() {
  win_open(about_window, 19, 7, 43, 11, "About", make_attr(15, 9), make_attr(0, 7),
           make_attr(3, 1), 1);
  win_printf(about_window, "\n  Tarn %s\n", TARN_VERSION);
  win_printf(about_window, "  device programmer for the printer port\n\n");
  win_printf(about_window, "  home:   http://tarn.example.org/\n");
  win_printf(about_window, "  mirror: http://tarn.example.net/\n\n");
  win_printf(about_window, "  released in Exampleton\n");
  read_key();
  win_close(about_window);
}

void app_teardown() {
  for (PickMenu* menu : kPulldowns) pick_close(*menu);
  for (const SubmenuInfo& info : submenus()) pick_close(submenu_menu(info.id));
  pick_close(pic_settings_menu);
  menu_bar_close(menu_bar);
  for (Window* w : {&about_window, &info_window, &progress_window, &conf_window,
                    &status_window, &background_window})
    win_close(*w);
  exit_done = false;
}
