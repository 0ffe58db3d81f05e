// The device catalogue as one table, and the commands of the Device menu.
#include "app/catalogue.h"

#include <array>

#include "app/pic_settings.h"
#include "buffer/buffer.h"
#include "core/dip_pattern.h"
#include "core/state.h"
#include "platform/socket.h"
#include "screen/status_panel.h"
#include "ui/pick_menu.h"

namespace {

using S = Submenu;
using R = SizeRule;
using X = Extra;

// Row order matters: a submenu lists its rows in this order, and the number of the picked item is
// counted back through the same order. Fields a row leaves out take the defaults of DeviceEntry,
// so a row without dip sets no pattern. Names must differ because catalogue_row returns the first
// match, while labels may repeat: "2732" is shown in two submenus, but the rows are named 27C32
// and 2732.
constexpr DeviceEntry kCatalogue[] = {
    {.submenu = S::C24, .label = "24C02", .name = "24C02", .size = 256, .family = I2cSmall},
    {.submenu = S::C24, .label = "24C04", .name = "24C04", .size = 512, .family = I2cSmall},
    {.submenu = S::C24, .label = "24C08", .name = "24C08", .size = 1024, .family = I2cSmall},
    {.submenu = S::C24, .label = "24C16", .name = "24C16", .size = 2048, .family = I2cSmall},
    {.submenu = S::C24, .label = "24C32", .name = "24C32", .size = 4096, .family = I2cLarge},
    {.submenu = S::C24, .label = "24C65", .name = "24C65", .size = 8192, .family = I2cLarge},
    {.submenu = S::C24, .label = "24C128", .name = "24C128", .size = 16384, .family = I2cLarge},
    {.submenu = S::C24, .label = "24C256", .name = "24C256", .size = 32768, .family = I2cLarge},
    {.submenu = S::C24, .label = "24C512", .name = "24C512", .size = 65536, .family = I2cLarge},

    {.submenu = S::C27, .label = "2732", .name = "27C32",
     .size = 4096, .family = Eprom27C, .dip = 9, .extra = X::PgmPin27, .value = 0},
    {.submenu = S::C27, .label = "27C64", .name = "27C64",
     .size = 8192, .family = Eprom27C, .dip = 1, .extra = X::PgmPin27, .value = 1},
    {.submenu = S::C27, .label = "27C128", .name = "27C128",
     .size = 16384, .family = Eprom27C, .dip = 2, .extra = X::PgmPin27, .value = 1},
    {.submenu = S::C27, .label = "27C256", .name = "27C256",
     .size = 32768, .family = Eprom27C, .dip = 3, .extra = X::PgmPin27, .value = 0},
    {.submenu = S::C27, .label = "27C512", .name = "27C512",
     .size = 65536, .family = Eprom27C, .dip = 4, .extra = X::PgmPin27, .value = 0},
    {.submenu = S::C27, .label = "27C010", .name = "27C010",
     .size = 131072, .family = Eprom27C, .dip = 7, .extra = X::PgmPin27, .value = 0},
    {.submenu = S::C27, .label = "27C020", .name = "27C020",
     .size = 262144, .family = Eprom27C, .dip = 7, .extra = X::PgmPin27, .value = 0},
    {.submenu = S::C27, .label = "27C040", .name = "27C040",
     .size = 524288, .family = Eprom27C, .dip = 10, .extra = X::PgmPin27, .value = 0},

    {.submenu = S::E27, .label = "2732", .name = "2732",
     .size = 4096, .family = Eprom27, .dip = 9, .extra = X::PgmPin27, .value = 0},
    {.submenu = S::E27, .label = "2764", .name = "2764",
     .size = 8192, .family = Eprom27, .dip = 1, .extra = X::PgmPin27, .value = 1},
    {.submenu = S::E27, .label = "27128", .name = "27128",
     .size = 16384, .family = Eprom27, .dip = 2, .extra = X::PgmPin27, .value = 1},
    {.submenu = S::E27, .label = "27256", .name = "27256",
     .size = 32768, .family = Eprom27, .dip = 3, .extra = X::PgmPin27, .value = 0},
    {.submenu = S::E27, .label = "27512", .name = "27512",
     .size = 65536, .family = Eprom27, .dip = 4, .extra = X::PgmPin27, .value = 0},
    {.submenu = S::E27, .label = "27010", .name = "27010",
     .size = 131072, .family = Eprom27, .dip = 7, .extra = X::PgmPin27, .value = 0},

    // Whole chips: 16384, 131072 and 262144 bytes, so the last byte is read and
    // programmed too.
    {.submenu = S::C28, .label = "28C65", .name = "28C65",
     .size = 8192, .family = Eeprom28C, .dip = 5},
    {.submenu = S::C28, .label = "28C128", .name = "28C128",
     .size = 16384, .family = Eeprom28C, .dip = 5},
    {.submenu = S::C28, .label = "28C256", .name = "28C256",
     .size = 32768, .family = Eeprom28C, .dip = 6},
    {.submenu = S::C28, .label = "28C010", .name = "28C010",
     .size = 131072, .family = Eeprom28C, .dip = 7},
    {.submenu = S::C28, .label = "28C020", .name = "28C020",
     .size = 262144, .family = Eeprom28C, .dip = 7},
    {.submenu = S::C28, .label = "28C040", .name = "28C040",
     .size = 524288, .family = Eeprom28C, .dip = 7},

    {.submenu = S::F28, .label = "28F64", .name = "28F64",
     .size = 8192, .family = Flash28F, .dip = 5},
    {.submenu = S::F28, .label = "28F128", .name = "28F128",
     .size = 16384, .family = Flash28F, .dip = 7},
    {.submenu = S::F28, .label = "28F256", .name = "28F256",
     .size = 32768, .family = Flash28F, .dip = 7},
    {.submenu = S::F28, .label = "28F010", .name = "28F010",
     .size = 131072, .family = Flash28F, .dip = 7},
    {.submenu = S::F28, .label = "28F020", .name = "28F020",
     .size = 262144, .family = Flash28F, .dip = 7},
    {.submenu = S::F28, .label = "28F040", .name = "28F040",
     .size = 524288, .family = Flash28F, .dip = 12},

    {.submenu = S::F29, .label = "29F64", .name = "29F64",
     .size = 8192, .family = Flash29F, .dip = 5},
    {.submenu = S::F29, .label = "29F128", .name = "29F128",
     .size = 16384, .family = Flash29F, .dip = 5},
    {.submenu = S::F29, .label = "29F256", .name = "29F256",
     .size = 32768, .family = Flash29F, .dip = 6},
    {.submenu = S::F29, .label = "29F010", .name = "29F010",
     .size = 131072, .family = Flash29F, .dip = 7},
    {.submenu = S::F29, .label = "29F020", .name = "29F020",
     .size = 262144, .family = Flash29F, .dip = 7},
    {.submenu = S::F29, .label = "29F040", .name = "29F040",
     .size = 524288, .family = Flash29F, .dip = 7},
    // The JEDEC flash of today's shops: the 29F routines program them unchanged. The
    // Device menu keeps its rows; these are for the command line.
    {.submenu = S::F29, .label = "SST39SF010A", .name = "SST39SF010A",
     .size = 131072, .family = Flash29F, .dip = 7, .batch_only = true},
    {.submenu = S::F29, .label = "SST39SF020A", .name = "SST39SF020A",
     .size = 262144, .family = Flash29F, .dip = 7, .batch_only = true},
    {.submenu = S::F29, .label = "SST39SF040", .name = "SST39SF040",
     .size = 524288, .family = Flash29F, .dip = 7, .batch_only = true},

    {.submenu = S::AT29, .label = "AT29C256  (64)", .name = "AT29C256  (64)",
     .size = 32768, .family = FlashAT29C, .dip = 6, .extra = X::SectorSize, .value = 64},
    {.submenu = S::AT29, .label = "AT29C010A (128)", .name = "AT29C010A (128)",
     .size = 131072, .family = FlashAT29C, .dip = 7, .extra = X::SectorSize, .value = 128},
    {.submenu = S::AT29, .label = "AT29C020  (256)", .name = "AT29C020  (256)",
     .size = 262144, .family = FlashAT29C, .dip = 7, .extra = X::SectorSize, .value = 256},
    {.submenu = S::AT29, .label = "AT29C040A (256)", .name = "AT29C040A (256)",
     .size = 524288, .family = FlashAT29C, .dip = 7, .extra = X::SectorSize, .value = 256},
    {.submenu = S::AT29, .label = "AT29C040  (512)", .name = "AT29C040  (512)",
     .size = 524288, .family = FlashAT29C, .dip = 7, .extra = X::SectorSize, .value = 512},

    // One less than the program memory of 512 and 1024 words.
    {.submenu = S::C12, .label = "12C508", .name = "12C508", .size = 511, .family = kKeepFamily},
    {.submenu = S::C12, .label = "12C509", .name = "12C509", .size = 1023, .family = kKeepFamily},

    {.submenu = S::C16x, .label = "16C620", .name = "16C620",
     .size = 512, .size_rule = R::Assign, .family = kKeepFamily},
    {.submenu = S::C16x, .label = "16C621", .name = "16C621",
     .size = 1024, .size_rule = R::Assign, .family = kKeepFamily},
    {.submenu = S::C16x, .label = "16C622", .name = "16C622",
     .size = 2048, .size_rule = R::Assign, .family = kKeepFamily},

    {.submenu = S::C93, .label = "93C46A", .name = "93C46A",
     .size = 128, .family = kKeepFamily, .extra = X::Microwire, .value = kMw93c46a},
    {.submenu = S::C93, .label = "93C46B", .name = "93C46B",
     .size = 128, .family = kKeepFamily, .extra = X::Microwire, .value = kMw93c46b},
    {.submenu = S::C93, .label = "93C46", .name = "93C46",
     .size = 128, .family = kKeepFamily, .extra = X::Microwire, .value = kMw93c46b},
    {.submenu = S::C93, .label = "93C56", .name = "93C56",
     .size = 256, .family = kKeepFamily, .extra = X::Microwire, .value = kMw93c56 | kMw93c46b},
    {.submenu = S::C93, .label = "93C66", .name = "93C66",
     .size = 512, .family = kKeepFamily, .extra = X::Microwire, .value = kMw93c66},
};

// The closing steps: the parallel submenus only clear the modes.
constexpr ClosingStep kClearModes{};
// The mode fields left out are 0, so this step also takes the program out of the PIC and 93Cxx
// modes.
constexpr ClosingStep kSerialEeprom{.blank_before = true};
// With pic_mode at 1, run_closing_step also calls pic_image_part_selected, here and for kPic16.
constexpr ClosingStep kPic12{.blank_before = true, .pic_mode = 1, .pic12c50x = 1};
constexpr ClosingStep kPic16{.blank_before = true, .pic_mode = 1};
// Blanks and redraws on both sides of the mode change.
constexpr ClosingStep kMicrowire{.blank_before = true, .microwire_mode = 1, .blank_after = true};

// Indexed by Submenu.
constexpr SubmenuInfo kSubmenus[kSubmenuCount] = {
    {.id = S::C24, .title = "24CXX", .column = 26, .row = 2, .closing = kSerialEeprom},
    {.id = S::C27, .title = "27CXX", .column = 26, .row = 4, .closing = kClearModes},
    {.id = S::C28, .title = "28CXX", .column = 26, .row = 5, .closing = kClearModes},
    {.id = S::F28, .title = "28FXX", .column = 26, .row = 6, .closing = kClearModes},
    {.id = S::F29, .title = "29FXX", .column = 26, .row = 7, .closing = kClearModes},
    {.id = S::C12, .title = "12C50X", .column = 26, .row = 9, .closing = kPic12},
    {.id = S::C16x, .title = "16C6xx", .column = 26, .row = 10, .closing = kPic16},
    {.id = S::C93, .title = "93CXX", .column = 26, .row = 11, .closing = kMicrowire},
    {.id = S::E27, .title = "27XX", .column = 26, .row = 4, .closing = kClearModes},
    {.id = S::AT29, .title = "AT29Cxx", .column = 26, .row = 7, .closing = kClearModes},
};

// submenu_info takes a Submenu as a plain index into kSubmenus without comparing ids. A row out of
// place would open one submenu with another's title, position and closing step, so the order is
// proved at compile time.
constexpr bool indexed_by_id() {
  for (int i = 0; i < kSubmenuCount; ++i)
    if (static_cast<int>(kSubmenus[i].id) != i) return false;
  return true;
}
static_assert(indexed_by_id());

// The command of a Device menu entry that opens a submenu.
template <Submenu id>
void open_submenu() {
  // A menu action is called without arguments, so the submenu is a template parameter and each
  // submenu gets a function of its own.
  device_submenu(id);
}

// The Device menu shows its entries whole: no hot keys.
constexpr MenuRow kDeviceMenu[] = {
    {.hot_key = 0, .label = "24CXX", .action = open_submenu<S::C24>},
    {.hot_key = 0, .label = "27CXX", .action = open_submenu<S::C27>},
    {.hot_key = 0, .label = "28CXX", .action = open_submenu<S::C28>},
    {.hot_key = 0, .label = "28FXX", .action = open_submenu<S::F28>},
    {.hot_key = 0, .label = "29FXX", .action = open_submenu<S::F29>},
    {.hot_key = 0, .label = "16C84", .action = select_16c84},
    {.hot_key = 0, .label = "16F84", .action = select_16f84},
    {.hot_key = 0, .label = "12C50X", .action = open_submenu<S::C12>},
    {.hot_key = 0, .label = "16C6XX", .action = open_submenu<S::C16x>},
    {.hot_key = 0, .label = "93CXX", .action = open_submenu<S::C93>},
    {.hot_key = 0, .label = "27xxx", .action = open_submenu<S::E27>},
    {.hot_key = 0, .label = "AT29Cxxx", .action = open_submenu<S::AT29>},
};

// The 24CXX submenu fills this with its 9 rows. A tenth shown there fails the assertion below
// until the number is raised.
constexpr int kMaxItems = 9;

constexpr bool submenus_fit() {
  for (const SubmenuInfo& info : kSubmenus) {
    int n = 0;
    // The comparison adds 1 for a shown row and 0 otherwise. Rows with batch_only take no place:
    // 29FXX has 9 rows in the table but shows 6.
    for (const DeviceEntry& e : kCatalogue) n += e.submenu == info.id && !e.batch_only;
    if (n > kMaxItems) return false;
  }
  return true;
}
static_assert(submenus_fit(), "a submenu holds at most kMaxItems rows");

// Indexed by Submenu, like kSubmenus. The menus are not usable until catalogue_define_menus has
// run.
PickMenu submenu_menus[kSubmenuCount];
// One slot more than kMaxItems, so that even a full submenu ends in a nullptr after its last
// label.
std::array<std::array<const char*, kMaxItems + 1>, kSubmenuCount> submenu_items{};

int index_of(Submenu id) { return static_cast<int>(id); }

// Pattern 0 is the blank one. The pattern is stored before the redraw, so that the status panel no
// longer shows that of the previous device.
void blank_dip_and_redraw() {
  ps.dip_pattern = dip_pattern_text(0);
  status_redraw();
}

// Writes all four modes at once, so that no mode of the device chosen before survives next to the
// new one.
void set_modes(uint16_t pic_mode, uint16_t pic12c50x, uint16_t pic16f84,
               uint16_t microwire_mode) {
  ps.pic_mode = pic_mode;
  ps.pic12c50x = pic12c50x;
  ps.pic16f84 = pic16f84;
  ps.microwire_mode = microwire_mode;
}

// Sets the field that extra names and leaves the others as they were. With Extra::None nothing is
// written, so pgm_pin27 or sector_size may still hold the value of an earlier device.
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
      // Each flag is written as 0 or 1, so a variant chosen earlier is switched off as well. The
      // row 93C66 has the value 8: mw_93c66 becomes 1 and the other three 0.
      ps.mw_93c46a = (value & kMw93c46a) != 0;
      ps.mw_93c46b = (value & kMw93c46b) != 0;
      ps.mw_93c56 = (value & kMw93c56) != 0;
      ps.mw_93c66 = (value & kMw93c66) != 0;
      break;
  }
}

// The order counts: the first blanking happens while the old modes still hold, and
// pic_image_part_selected runs when the new ones are in place.
void run_closing_step(const ClosingStep& step) {
  // This also wipes a DIP pattern that device_apply has just set, so a row with a dip number
  // belongs in a submenu whose closing step does not blank.
  if (step.blank_before) blank_dip_and_redraw();
  set_modes(step.pic_mode, step.pic12c50x, step.pic16f84, step.microwire_mode);
  // Tests the mode just stored, so the call is made for the 12C50X and 16C6xx submenus and for
  // none of the others.
  if (ps.pic_mode == 1) pic_image_part_selected();
  if (step.blank_after) blank_dip_and_redraw();
}

// Whether a submenu shows the row.
bool in_submenu(const DeviceEntry& e, Submenu id) { return e.submenu == id && !e.batch_only; }

// Rows of one submenu, in catalogue order; item k is row k - 1.
const DeviceEntry* submenu_row(Submenu id, int item) {
  // Counts just the rows the submenu shows, because the menu numbers its items the same way. In
  // the AT29 submenu item 2 is the AT29C010A. An item of 0 or less, or one past the last row,
  // finds nothing and gives nullptr.
  int k = 0;
  for (const DeviceEntry& e : kCatalogue)
    if (in_submenu(e, id) && ++k == item) return &e;
  return nullptr;
}

}  // namespace

// The table is constant and lasts for the whole run, so spans and row pointers taken from it stay
// valid.
std::span<const DeviceEntry> catalogue() { return kCatalogue; }

// The whole name must match, including case and spacing: "AT29C256  (64)" has two spaces before
// the bracket. Rows with batch_only are found too, which is how a device hidden from the menus can
// still be looked up.
const DeviceEntry* catalogue_row(std::string_view device_name) {
  for (const DeviceEntry& e : kCatalogue)
    if (device_name == e.name) return &e;
  return nullptr;
}

std::span<const SubmenuInfo> submenus() { return kSubmenus; }
// Safe to index without a search because indexed_by_id holds at compile time.
const SubmenuInfo& submenu_info(Submenu id) { return kSubmenus[index_of(id)]; }
PickMenu& submenu_menu(Submenu id) { return submenu_menus[index_of(id)]; }
std::span<const MenuRow> device_menu_rows() { return kDeviceMenu; }

// Builds the item list of each submenu from the catalogue and defines its PickMenu with it. This
// has to happen before device_submenu opens any of them.
void catalogue_define_menus() {
  for (const SubmenuInfo& info : kSubmenus) {
    auto& items = submenu_items[index_of(info.id)];
    // Clearing the list first leaves nullptr behind the last label; it also lets the function run
    // again without leftovers.
    items.fill(nullptr);
    int k = 0;
    for (const DeviceEntry& e : kCatalogue)
      if (in_submenu(e, info.id) && k < kMaxItems) items[k++] = e.label;
    // The rows go in through submenu_items, whose storage is static and so outlives this call.
    pick_define(submenu_menu(info.id), info.title, make_attr(14, 3), make_attr(1, 3),
                make_attr(15, 5), make_attr(15, 1), make_attr(7, 5), 0x63, 2, items.data(), 0);
  }
}

// The size comes first because it is the one step that can refuse. When buffer_resize returns 0,
// name, family, pattern and extra field have not been touched, and the previous device stays
// selected.
bool device_apply(const DeviceEntry& e) {
  // An Assign row bypasses the buffer and cannot fail: choosing the 16C621 simply stores 1024, a
  // count of words.
  if (e.size_rule == SizeRule::Assign)
    ps.device_size = e.size;
  else if (buffer_resize(e.size) == 0)
    return false;
  // kKeepFamily is -1 and would turn into 65535 in the unsigned field, so it must not be stored.
  // The family then remains that of the device chosen before, and code for PIC and 93Cxx parts has
  // to go by the modes instead.
  if (e.family != kKeepFamily) ps.family = static_cast<uint16_t>(e.family);
  // Stores a pointer to the row's string literal, which lives as long as the program.
  ps.device_name = e.name;
  set_extra(e.extra, e.value);
  if (e.dip != kNoDip) ps.dip_pattern = dip_pattern_text(e.dip);
  // Redrawn once size, name, extra field and pattern are all set, so the panel does not show a mix
  // of two devices.
  status_redraw();
  platform::socket_select(ps.device_name);
  return true;
}

// The closing step runs whether or not device_apply succeeded, so a refused size still changes the
// modes. For the 28C256 the row sets pattern 6, and the step that follows clears the modes but
// leaves the pattern standing.
void device_choose(const DeviceEntry& entry) {
  device_apply(entry);
  run_closing_step(submenu_info(entry.submenu).closing);
}

// The menu is closed before anything is applied, so the redraws of the status panel come after it
// is gone.
void device_submenu(Submenu id) {
  const SubmenuInfo& info = submenu_info(id);
  PickMenu& menu = submenu_menu(id);
  pick_open(menu, info.column, info.row);
  int16_t item = pick_run(menu);
  pick_close(menu);
  // Items count from 1; anything lower means that no row was picked.
  const DeviceEntry* row = item >= 1 ? submenu_row(id, item) : nullptr;
  // Both branches end in the closing step: device_choose runs it itself, and without a row it is
  // run directly. Leaving the 12C50X submenu without a pick therefore still sets pic_mode and
  // pic12c50x to 1.
  if (row != nullptr)
    device_choose(*row);
  else
    run_closing_step(info.closing);
}

// Does by hand what device_apply and a closing step do for a catalogue row. The size is assigned
// directly, as with SizeRule::Assign, so the buffer cannot refuse it, and family keeps its value.
void select_16c84() {
  ps.device_size = 1024;
  ps.device_name = "16C84";
  ps.pic16f84 = 0;
  ps.microwire_mode = 0;
  blank_dip_and_redraw();
  ps.pic_mode = 1;
  ps.pic12c50x = 0;
  // Called after name, size and modes are set, as in run_closing_step.
  pic_image_part_selected();
  platform::socket_select(ps.device_name);
  // The settings menu is shown as a reminder, not run.
  pick_open(pic_settings_menu, 26, 7);
}

// The same size as the 16C84; pic16f84 is what tells the two apart. No ClosingStep constant sets
// that flag, so going through any submenu afterwards puts it back to 0.
void select_16f84() {
  ps.device_size = 1024;
  ps.device_name = "16F84";
  ps.pic16f84 = 1;
  // Redraws after the new name and size are stored but before pic_mode changes, the same order as
  // in select_16c84.
  blank_dip_and_redraw();
  ps.pic_mode = 1;
  ps.pic12c50x = 0;
  pic_image_part_selected();
  platform::socket_select(ps.device_name);
}
