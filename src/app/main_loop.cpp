// The program's spine. Start-up builds the screen and the menus once; the loop runs the
// menu bar for ever and turns each (menu, item) pair into one command.
#include "app/main_loop.h"

#include <array>
#include <cstdio>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/menu_table.h"
#include "app/options.h"
#include "app/pic_settings.h"
#include "app/settings.h"
#include "buffer/buffer.h"
#include "buffer/files.h"
#include "chips/parallel/parallel.h"
#include "chips/routes.h"
#include "chips/serial/i2c.h"
#include "chips/serial/microwire.h"
#include "chips/serial/pic.h"
#include "core/state.h"
#include "hw/hardware_test.h"
#include "hw/port.h"
#include "platform/pit.h"
#include "screen/dialog.h"
#include "screen/number_dialog.h"
#include "screen/status_panel.h"
#include "screen/windows.h"

#ifndef TARN_VERSION
// Must be a string literal: banner_release_text joins it to the text before it.
#define TARN_VERSION "0"
#endif

Window background_window;
Window about_window;
MenuBar menu_bar;
PickMenu file_menu, device_menu, progsettings_menu, action_menu, options_menu;
// Tells app_main_loop that exit_sequence has already closed the screen. Start-up and teardown
// clear it.
bool exit_done = false;

namespace {

// Runs a chip action only when the board answers the loop-back.
void board_checked(ChipRoutine routine) {
  // A result other than 0 stops the action before it touches the chip. The routine was chosen
  // before this call, and may be null when the route has none; the test still runs then.
  if (hardware_test(1) != 0) return;
  if (routine != nullptr) routine();
}

// ---- Commands of the dispatch table ---------------------------------------------------

void srec_load_s1() {
  // srec_load takes no argument, so the kind of record has to be in ps before the call.
  ps.srec_s3 = 0;
  srec_load();
}
void srec_load_s3() {
  ps.srec_s3 = 1;
  srec_load();
}

void action_read() { board_checked(route_chip_action(ChipAction::Read)); }
void action_program() { board_checked(route_chip_action(ChipAction::Program)); }
void action_checkempty() { board_checked(route_chip_action(ChipAction::Checkempty)); }
void action_compare() { board_checked(route_chip_action(ChipAction::CoMpare)); }
void action_at29_id() {
  // With another family selected the item does nothing, not even the loop-back test.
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
  // The text has to change before the redraw that shows it.
  ps.buffer_state_text = "empty";
  status_redraw();
}

// 888 is 378 hex and 632 is 278 hex, the customary base addresses of PC printer ports. app_startup
// derives the other two registers from the base.
void options_lpt1() { select_port(888, "lpt1"); }
void options_lpt2() { select_port(632, "lpt2"); }
void options_test_hardware() { hardware_test(0); }
void options_read_break() {
  // Any value other than 0 counts as on and becomes 0.
  ps.read_break = ps.read_break != 0 ? 0 : 1;
  status_redraw();
}

// ---- Menus -------------------------------------------------------------------------

constexpr MenuRow kFileMenu[] = {
    {.hot_key = 'L', .label = "Loadfile", .action = nullptr},
    {.hot_key = 'B', .label = "LoadBin", .action = bin_load},
    {.hot_key = 'H', .label = "LoadHexIN", .action = hex_load},
    {.hot_key = '1', .label = "LoadHexS1", .action = srec_load_s1},
    {.hot_key = '3', .label = "LoadHexS3", .action = srec_load_s3},
    {.hot_key = 'S', .label = "Savebuffer", .action = bin_save},
    {.hot_key = 'X', .label = "SavebufheX", .action = hex_save},
    {.hot_key = 'V', .label = "Viewbuffer", .action = buffer_view},
    {.hot_key = 'E', .label = "Exit", .action = exit_sequence},
    {.hot_key = 'A', .label = "About", .action = about_box},
};
// Rows are found by position: item k runs row k - 1, so moving a row moves its label, key and
// action together.
constexpr MenuRow kProgsettingsMenu[] = {
    {.hot_key = 'E', .label = "Express", .action = method_express},
    {.hot_key = 'N', .label = "Normal", .action = method_normal},
    {.hot_key = 'B', .label = "Burntime", .action = burn_time_dialog},
    {.hot_key = 'O', .label = "Offset", .action = offset_dialog},
    {.hot_key = '7', .label = "24Cpin7", .action = pin7_toggle},
    {.hot_key = 'S', .label = "PICSettings", .action = pic_settings_dialog},
    {.hot_key = 'F', .label = "FastErase", .action = fast_erase_toggle},
};
// The first four entries and the two 29C ones go through board_checked; the F28, F29 and PIC erase
// entries call their routine directly.
constexpr MenuRow kActionMenu[] = {
    {.hot_key = 'R', .label = "Read", .action = action_read},
    {.hot_key = 'P', .label = "Program", .action = action_program},
    {.hot_key = 'C', .label = "Checkempty", .action = action_checkempty},
    {.hot_key = 'M', .label = "CoMpare", .action = action_compare},
    {.hot_key = '8', .label = "EraseF28", .action = flash28_erase},
    {.hot_key = '9', .label = "EraseF29", .action = flash29_erase},
    {.hot_key = 'I', .label = "ErasePIC", .action = pic_erase},
    {.hot_key = 'B', .label = "ClearBuffer", .action = action_clear_buffer},
    {.hot_key = 'S', .label = "CheckSumBuf", .action = buffer_checksum},
    {.hot_key = 'd', .label = "ID Code 29C", .action = action_at29_id},
    {.hot_key = 'E', .label = "Erase 29C", .action = action_at29_erase},
};
constexpr MenuRow kOptionsMenu[] = {
    {.hot_key = '1', .label = "Lpt1", .action = options_lpt1},
    {.hot_key = '2', .label = "lpt2", .action = options_lpt2},
    {.hot_key = 'T', .label = "Testhardware", .action = options_test_hardware},
    {.hot_key = 'R', .label = "ReadBreak", .action = options_read_break},
};

// The menu bar: each title with its hot key, its pull-down and the pull-down's rows
// (menu number k of the dispatch is row k).
struct Pulldown {
  char hot_key;
  const char* title;
  PickMenu* menu;
  std::span<const MenuRow> rows;
};
// The position gives the menu number, counted from 1: dispatch(5, 3) is Options, Testhardware. No
// pull-down may be empty, since define_pulldowns reads its first row.
const Pulldown kBar[] = {
    {'F', "File", &file_menu, kFileMenu},
    {'D', "Device", &device_menu, device_menu_rows()},
    {'P', "Progsettings", &progsettings_menu, kProgsettingsMenu},
    {'A', "Action", &action_menu, kActionMenu},
    {'O', "Options", &options_menu, kOptionsMenu},
};
constexpr size_t kBarSize = std::size(kBar);

// A text as the toolkit stores it: the hot key first, then the label. Kept for the run,
// since the menus hold pointers to their texts (a deque never moves what it holds).
const char* stored_text(char hot_key, const char* label) {
  static std::deque<std::string> kept;
  // 'R' and "Read" become "RRead". A null hot key is left out, because it would end the C string
  // before the label. Each call adds an entry, so the callers build their lists only once.
  return kept.emplace_back(hot_key == '\0' ? std::string(label) : hot_key + std::string(label))
      .c_str();
}

// The null-terminated item lists of the pull-downs, built once.
const char* const* pulldown_items(size_t index) {
  // The static is filled on the first call and never changed, so the pointers handed out stay
  // valid for the rest of the run.
  static const std::array<std::vector<const char*>, kBarSize> items = [] {
    std::array<std::vector<const char*>, kBarSize> all;
    for (size_t i = 0; i < kBarSize; ++i) {
      for (const MenuRow& r : kBar[i].rows) all[i].push_back(stored_text(r.hot_key, r.label));
      // Marks the end of the list; the toolkit gets no count.
      all[i].push_back(nullptr);
    }
    return all;
  }();
  return items[index].data();
}

const char* const* bar_titles() {
  // One entry more than there are titles: the empty initializer sets it to null, and that ends the
  // list.
  static const std::array<const char*, kBarSize + 1> titles = [] {
    std::array<const char*, kBarSize + 1> all{};
    for (size_t i = 0; i < kBarSize; ++i) all[i] = stored_text(kBar[i].hot_key, kBar[i].title);
    return all;
  }();
  return titles.data();
}

PickMenu* const* bar_pulldowns() {
  // Runs parallel to bar_titles, entry for entry, but has no null at the end.
  static const std::array<PickMenu*, kBarSize> menus = [] {
    std::array<PickMenu*, kBarSize> all{};
    for (size_t i = 0; i < kBarSize; ++i) all[i] = kBar[i].menu;
    return all;
  }();
  return menus.data();
}

void define_pulldowns() {
  for (size_t i = 0; i < kBarSize; ++i) {
    // Entries with hot keys show them highlighted; the Device menu has none.
    const bool hot_keys = kBar[i].rows.front().hot_key != '\0';
    pick_define(*kBar[i].menu, nullptr, make_attr(14, 3), make_attr(1, 3), make_attr(15, 5),
                make_attr(15, 1), make_attr(7, 5), 0x63, 2, pulldown_items(i),
                hot_keys ? make_attr(12, 5) : 0);
  }
}

// ---- Banner -------------------------------------------------------------------------

std::string padded(const char* text) {
  // Room for 25 characters and the terminating null. The format pads shorter texts and cuts longer
  // ones, so each copy is exactly 25 wide.
  char line[26];
  std::snprintf(line, sizeof line, "%-25.25s", text);
  return line;
}

void print_banner() {
  const std::string title = banner_title_text();
  const std::string release = banner_release_text();
  // Twelve rounds of two lines fill 24 rows; each line is one space and three copies, 76 columns.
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

// Both numbers count from 1, and anything outside the tables is ignored. The lower bound is tested
// before the cast to size_t, which would turn a negative number into a huge one. A row without an
// action, such as Loadfile, does nothing. For example, (4, 2) runs action_program.
void dispatch(int16_t menu, int16_t item) {
  if (menu < 1 || static_cast<size_t>(menu) > kBarSize) return;
  const std::span<const MenuRow> rows = kBar[menu - 1].rows;
  if (item < 1 || static_cast<size_t>(item) > rows.size()) return;
  if (rows[item - 1].action != nullptr) rows[item - 1].action();
}

std::string banner_title_text() { return padded("   Tarn device programmer"); }
std::string banner_release_text() { return padded("   release " TARN_VERSION); }

void app_startup() {
  exit_done = false;
  power_up();
  power_off();
  // The status and control registers follow the data register: from 888 they are 889 and 890.
  ps.port_status_addr = static_cast<uint16_t>(ps.port_data_addr + 1);
  ps.port_control_addr = static_cast<uint16_t>(ps.port_data_addr + 2);

  dialog_open(background_window, 1, 1, 80, 25, "Window I", 15, dialog_title_attr(), 2);
  win_printf(background_window, " ");
  set_mouse_use(1);

  // The pull-downs are defined before the bar that receives pointers to them.
  define_pulldowns();
  catalogue_define_menus();
  pic_settings_define();
  menu_bar_define(menu_bar, make_attr(15, 1), make_attr(14, 1), make_attr(14, 4), bar_titles(),
                  make_attr(10, 1), bar_pulldowns());

  print_banner();
  status_redraw();
}

// Returns 0 on either way out: the Exit item, which sets exit_done, or leaving the bar and not
// answering N.
int app_main_loop() {
  for (;;) {
    int16_t menu = 0;
    int16_t item = -1;  // a bar that refuses to run counts as left
    menu_bar_run(menu_bar, menu, item);
    if (menu != 0) {
      dispatch(menu, item);
      // Has to come right after the command: exit_sequence has closed the bar and the background
      // window, so nothing below may run.
      if (exit_done) return 0;
    }
    if (ps.pic_mode == 0) {
      // Runs on each turn without a PIC selected, so win_close must accept a window that is
      // already closed.
      win_close(conf_window);
      ps.pic_conf_shown = 0;
    }
    // Menu 0 means the bar was left without a choice. After an N the loop simply runs the bar
    // again.
    if (menu == 0 && quit_confirmation()) return 0;
  }
}

int tarn_run() {
  app_startup();
  return app_main_loop();
}

bool quit_confirmation() {
  dialog_open(info_window, 24, 13, 26, 3, nullptr, 0);
  win_printf(info_window, " really Quit? ->N/n");
  const uint16_t key = read_key();
  // The low byte holds the character; the rest of the key code is dropped. Any key but n or N
  // therefore quits, special keys included.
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
  // The socket is off again before the file is written: a write that fails waits
  // three seconds on its message, and none of Tarn's writes holds the socket powered.
  power_off();
  settings_write();
  write_control();
  // The bar is closed before the background window it lies on.
  menu_bar_close(menu_bar);
  close_program_screen();
  // Only marks the end: control returns through dispatch to the loop, which then leaves.
  exit_done = true;
}

void about_box() {
  dialog_open(about_window, 19, 7, 43, 11, "About", 0);
  win_printf(about_window, "\n  Tarn %s\n", TARN_VERSION);
  win_printf(about_window, "  device programmer for the printer port\n\n");
  win_printf(about_window, "  home:   http://tarn.example.org/\n");
  win_printf(about_window, "  mirror: http://tarn.example.net/\n\n");
  win_printf(about_window, "  released in Exampleton\n");
  // Waits for any key; without it the window would vanish at once.
  read_key();
  win_close(about_window);
}

void app_teardown() {
  for (const Pulldown& p : kBar) pick_close(*p.menu);
  for (const SubmenuInfo& info : submenus()) pick_close(submenu_menu(info.id));
  pick_close(pic_settings_menu);
  menu_bar_close(menu_bar);
  // The background window comes last, after those that lie on top of it.
  for (Window* w : {&about_window, &info_window, &progress_window, &conf_window,
                    &status_window, &background_window})
    win_close(*w);
  exit_done = false;
}
