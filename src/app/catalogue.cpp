// The device catalogue as one table, and the commands of the Device menu.
#include "app/catalogue.h"

#include <array>

#include "app/pic_settings.h"
#include "app/state.h"
#include "app/status_panel.h"
#include "buffer/buffer.h"
#include "platform/socket.h"

namespace {

using S = Submenu;
using R = SizeRule;
using X = Extra;

constexpr DeviceEntry kCatalogue[] = {
    {S::C24, "24C02", "24C02", 256, R::Resize, I2cSmall, kNoDip, X::None, 0},
    {S::C24, "24C04", "24C04", 512, R::Resize, I2cSmall, kNoDip, X::None, 0},
    {S::C24, "24C08", "24C08", 1024, R::Resize, I2cSmall, kNoDip, X::None, 0},
    {S::C24, "24C16", "24C16", 2048, R::Resize, I2cSmall, kNoDip, X::None, 0},
    {S::C24, "24C32", "24C32", 4096, R::Resize, I2cLarge, kNoDip, X::None, 0},
    {S::C24, "24C65", "24C65", 8192, R::Resize, I2cLarge, kNoDip, X::None, 0},
    {S::C24, "24C128", "24C128", 16384, R::Resize, I2cLarge, kNoDip, X::None, 0},
    {S::C24, "24C256", "24C256", 32768, R::Resize, I2cLarge, kNoDip, X::None, 0},
    {S::C24, "24C512", "24C512", 65536, R::Resize, I2cLarge, kNoDip, X::None, 0},

    {S::C27, "2732", "27C32", 4096, R::Resize, Eprom27C, 9, X::PgmPin27, 0},
    {S::C27, "27C64", "27C64", 8192, R::Resize, Eprom27C, 1, X::PgmPin27, 1},
    {S::C27, "27C128", "27C128", 16384, R::Resize, Eprom27C, 2, X::PgmPin27, 1},
    {S::C27, "27C256", "27C256", 32768, R::Resize, Eprom27C, 3, X::PgmPin27, 0},
    {S::C27, "27C512", "27C512", 65536, R::Resize, Eprom27C, 4, X::PgmPin27, 0},
    {S::C27, "27C010", "27C010", 131072, R::Resize, Eprom27C, 7, X::PgmPin27, 0},
    {S::C27, "27C020", "27C020", 262144, R::Resize, Eprom27C, 7, X::PgmPin27, 0},
    {S::C27, "27C040", "27C040", 524288, R::Resize, Eprom27C, 10, X::PgmPin27, 0},

    {S::E27, "2732", "2732", 4096, R::Resize, Eprom27, 9, X::PgmPin27, 0},
    {S::E27, "2764", "2764", 8192, R::Resize, Eprom27, 1, X::PgmPin27, 1},
    {S::E27, "27128", "27128", 16384, R::Resize, Eprom27, 2, X::PgmPin27, 1},
    {S::E27, "27256", "27256", 32768, R::Resize, Eprom27, 3, X::PgmPin27, 0},
    {S::E27, "27512", "27512", 65536, R::Resize, Eprom27, 4, X::PgmPin27, 0},
    {S::E27, "27010", "27010", 131072, R::Resize, Eprom27, 7, X::PgmPin27, 0},

    // Whole chips: 16384, 131072 and 262144 bytes, so the last byte is read and
    // programmed too.
    {S::C28, "28C65", "28C65", 8192, R::Resize, Eeprom28C, 5, X::None, 0},
    {S::C28, "28C128", "28C128", 16384, R::Resize, Eeprom28C, 5, X::None, 0},
    {S::C28, "28C256", "28C256", 32768, R::Resize, Eeprom28C, 6, X::None, 0},
    {S::C28, "28C010", "28C010", 131072, R::Resize, Eeprom28C, 7, X::None, 0},
    {S::C28, "28C020", "28C020", 262144, R::Resize, Eeprom28C, 7, X::None, 0},
    {S::C28, "28C040", "28C040", 524288, R::Resize, Eeprom28C, 7, X::None, 0},

    {S::F28, "28F64", "28F64", 8192, R::Resize, Flash28F, 5, X::None, 0},
    {S::F28, "28F128", "28F128", 16384, R::Resize, Flash28F, 7, X::None, 0},
    {S::F28, "28F256", "28F256", 32768, R::Resize, Flash28F, 7, X::None, 0},
    {S::F28, "28F010", "28F010", 131072, R::Resize, Flash28F, 7, X::None, 0},
    {S::F28, "28F020", "28F020", 262144, R::Resize, Flash28F, 7, X::None, 0},
    {S::F28, "28F040", "28F040", 524288, R::Resize, Flash28F, 12, X::None, 0},

    {S::F29, "29F64", "29F64", 8192, R::Resize, Flash29F, 5, X::None, 0},
    {S::F29, "29F128", "29F128", 16384, R::Resize, Flash29F, 5, X::None, 0},
    {S::F29, "29F256", "29F256", 32768, R::Resize, Flash29F, 6, X::None, 0},
    {S::F29, "29F010", "29F010", 131072, R::Resize, Flash29F, 7, X::None, 0},
    {S::F29, "29F020", "29F020", 262144, R::Resize, Flash29F, 7, X::None, 0},
    {S::F29, "29F040", "29F040", 524288, R::Resize, Flash29F, 7, X::None, 0},

    {S::AT29, "AT29C256  (64)", "AT29C256  (64)", 32768, R::Resize, FlashAT29C, 6,
     X::SectorSize, 64},
    {S::AT29, "AT29C010A (128)", "AT29C010A (128)", 131072, R::Resize, FlashAT29C, 7,
     X::SectorSize, 128},
    {S::AT29, "AT29C020  (256)", "AT29C020  (256)", 262144, R::Resize, FlashAT29C, 7,
     X::SectorSize, 256},
    {S::AT29, "AT29C040A (256)", "AT29C040A (256)", 524288, R::Resize, FlashAT29C, 7,
     X::SectorSize, 256},
    {S::AT29, "AT29C040  (512)", "AT29C040  (512)", 524288, R::Resize, FlashAT29C, 7,
     X::SectorSize, 512},

    // One less than the program memory of 512 and 1024 words.
    {S::C12, "12C508", "12C508", 511, R::Resize, kKeepFamily, kNoDip, X::None, 0},
    {S::C12, "12C509", "12C509", 1023, R::Resize, kKeepFamily, kNoDip, X::None, 0},

    {S::C16x, "16C620", "16C620", 512, R::Assign, kKeepFamily, kNoDip, X::None, 0},
    {S::C16x, "16C621", "16C621", 1024, R::Assign, kKeepFamily, kNoDip, X::None, 0},
    {S::C16x, "16C622", "16C622", 2048, R::Assign, kKeepFamily, kNoDip, X::None, 0},

    {S::C93, "93C46A", "93C46A", 128, R::Resize, kKeepFamily, kNoDip, X::Microwire, kMw93c46a},
    {S::C93, "93C46B", "93C46B", 128, R::Resize, kKeepFamily, kNoDip, X::Microwire, kMw93c46b},
    {S::C93, "93C46", "93C46", 128, R::Resize, kKeepFamily, kNoDip, X::Microwire, kMw93c46b},
    {S::C93, "93C56", "93C56", 256, R::Resize, kKeepFamily, kNoDip, X::Microwire,
     kMw93c56 | kMw93c46b},
    {S::C93, "93C66", "93C66", 512, R::Resize, kKeepFamily, kNoDip, X::Microwire, kMw93c66},
};

constexpr ClosingStep kClearModes{false, 0, 0, 0, 0, false};

constexpr SubmenuInfo kSubmenus[kSubmenuCount] = {
    {S::C24, "24CXX", "24CXX", 26, 2, {true, 0, 0, 0, 0, false}},
    {S::C27, "27CXX", "27CXX", 26, 4, kClearModes},
    {S::C28, "28CXX", "28CXX", 26, 5, kClearModes},
    {S::F28, "28FXX", "28FXX", 26, 6, kClearModes},
    {S::F29, "29FXX", "29FXX", 26, 7, kClearModes},
    {S::C12, "12C50X", "12C50X", 26, 9, {true, 1, 1, 0, 0, false}},
    {S::C16x, "16C6XX", "16C6xx", 26, 10, {true, 1, 0, 0, 0, false}},
    {S::C93, "93CXX", "93CXX", 26, 11, {true, 0, 0, 0, 1, true}},
    {S::E27, "27xxx", "27XX", 26, 4, kClearModes},
    {S::AT29, "AT29Cxxx", "AT29Cxx", 26, 7, kClearModes},
};

constexpr int kMaxItems = 9;
PickMenu submenu_menus[kSubmenuCount];
std::array<std::array<const char*, kMaxItems + 1>, kSubmenuCount> submenu_items{};

int index_of(Submenu id) { return static_cast<int>(id); }

void blank_dip_and_redraw() {
  ps.dip_pattern = dip_pattern_text(0);
  status_redraw();
}

void set_modes(uint16_t pic_mode, uint16_t pic12c50x, uint16_t pic16f84,
               uint16_t microwire_mode) {
  ps.pic_mode = pic_mode;
  ps.pic12c50x = pic12c50x;
  ps.pic16f84 = pic16f84;
  ps.microwire_mode = microwire_mode;
}

void set_extra(Extra extra, uint16_t value) {
  switch (extra) {
    case Extra::None:
      break;
    case Extra::PgmPin27:
      ps.pgm_pin27 = value;
      break;
    case Extra::SectorSize:
      ps.sector_size = value;
      break;
    case Extra::Microwire:
      ps.mw_93c46a = (value & kMw93c46a) != 0;
      ps.mw_93c46b = (value & kMw93c46b) != 0;
      ps.mw_93c56 = (value & kMw93c56) != 0;
      ps.mw_93c66 = (value & kMw93c66) != 0;
      break;
  }
}

void run_closing_step(const ClosingStep& step) {
  if (step.blank_before) blank_dip_and_redraw();
  set_modes(step.pic_mode, step.pic12c50x, step.pic16f84, step.microwire_mode);
  if (ps.pic_mode == 1) pic_image_part_selected();
  if (step.blank_after) blank_dip_and_redraw();
}

// Rows of one submenu, in catalogue order; item k is row k - 1.
const DeviceEntry* submenu_row(Submenu id, int item) {
  int k = 0;
  for (const DeviceEntry& e : kCatalogue)
    if (e.submenu == id && ++k == item) return &e;
  return nullptr;
}

}  // namespace

std::span<const DeviceEntry> catalogue() { return kCatalogue; }
std::span<const SubmenuInfo> submenus() { return kSubmenus; }
const SubmenuInfo& submenu_info(Submenu id) { return kSubmenus[index_of(id)]; }
PickMenu& submenu_menu(Submenu id) { return submenu_menus[index_of(id)]; }

void catalogue_define_menus() {
  for (const SubmenuInfo& info : kSubmenus) {
    auto& items = submenu_items[index_of(info.id)];
    items.fill(nullptr);
    int k = 0;
    for (const DeviceEntry& e : kCatalogue)
      if (e.submenu == info.id && k < kMaxItems) items[k++] = e.label;
    pick_define(submenu_menu(info.id), info.title, make_attr(14, 3), make_attr(1, 3),
                make_attr(15, 5), make_attr(15, 1), make_attr(7, 5), 0x63, 2, items.data(), 0);
  }
}

bool device_apply(const DeviceEntry& e) {
  if (e.size_rule == SizeRule::Assign)
    ps.device_size = e.size;
  else if (buffer_resize(e.size) == 0)
    return false;
  if (e.family != kKeepFamily) ps.family = static_cast<uint16_t>(e.family);
  ps.device_name = e.name;
  set_extra(e.extra, e.value);
  if (e.dip != kNoDip) ps.dip_pattern = dip_pattern_text(e.dip);
  status_redraw();
  platform::socket_select(ps.device_name);
  return true;
}

void device_submenu(Submenu id) {
  const SubmenuInfo& info = submenu_info(id);
  PickMenu& menu = submenu_menu(id);
  pick_open(menu, info.column, info.row);
  int16_t item = pick_run(menu);
  pick_close(menu);
  if (item >= 1) {
    if (const DeviceEntry* row = submenu_row(id, item)) device_apply(*row);
  }
  run_closing_step(info.closing);
}

void select_16c84() {
  ps.device_size = 1024;
  ps.device_name = "16C84";
  ps.pic16f84 = 0;
  ps.microwire_mode = 0;
  blank_dip_and_redraw();
  ps.pic_mode = 1;
  ps.pic12c50x = 0;
  pic_image_part_selected();
  platform::socket_select(ps.device_name);
  // The settings menu is shown as a reminder, not run.
  pick_open(pic_settings_menu, 26, 7);
}

void select_16f84() {
  ps.device_size = 1024;
  ps.device_name = "16F84";
  ps.pic16f84 = 1;
  blank_dip_and_redraw();
  ps.pic_mode = 1;
  ps.pic12c50x = 0;
  pic_image_part_selected();
  platform::socket_select(ps.device_name);
}
