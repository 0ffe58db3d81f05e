// The device catalogue: every device the Device menu offers, the Device menu itself and
// its submenus, and the selection commands that apply a row to ProgramState.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "app/menu_table.h"

struct PickMenu;

// The Device submenus.
enum class Submenu : uint8_t { C24, C27, C28, F28, F29, C12, C16x, C93, E27, AT29 };
constexpr int kSubmenuCount = 10;

// How a row sets the device size.
enum class SizeRule : uint8_t {
  Resize,  // through buffer_resize, which may refuse
  Assign,  // assigned to device_size directly (PIC sizes count words)
};

// The per-device field a row sets besides name, size, family and DIP pattern.
enum class Extra : uint8_t {
  None,
  PgmPin27,    // value: pgm_pin27
  SectorSize,  // value: sector_size
  Microwire,   // value: kMw* bits of the four 93Cxx variant flags
};
constexpr uint16_t kMw93c46a = 1, kMw93c46b = 2, kMw93c56 = 4, kMw93c66 = 8;

constexpr int16_t kKeepFamily = -1;  // PIC and 93Cxx rows leave family as it was
constexpr int8_t kNoDip = -1;        // the row sets no pattern (the closing step blanks it)

struct DeviceEntry {
  Submenu submenu;
  const char* label;  // the item as shown in the submenu
  const char* name;   // device_name
  uint32_t size;
  SizeRule size_rule = SizeRule::Resize;
  int16_t family;  // DeviceFamily, or kKeepFamily
  int8_t dip = kNoDip;  // pattern number (0 = blank), or kNoDip
  Extra extra = Extra::None;
  uint16_t value = 0;
  bool batch_only = false;  // a device of the command line only: its submenu does not show it
};

// What always ends a submenu, whether a row was applied, refused or none was chosen.
struct ClosingStep {
  bool blank_before = false;  // blank DIP pattern and redraw first
  uint8_t pic_mode = 0, pic12c50x = 0, pic16f84 = 0, microwire_mode = 0;
  bool blank_after = false;  // blank DIP pattern and redraw once more
};

struct SubmenuInfo {
  Submenu id;
  const char* title;
  int16_t column, row;
  ClosingStep closing;
};

std::span<const DeviceEntry> catalogue();
// The row of a device name, or nullptr (16C84 and 16F84 have none: the Device menu
// selects them directly).
const DeviceEntry* catalogue_row(std::string_view device_name);
std::span<const SubmenuInfo> submenus();
const SubmenuInfo& submenu_info(Submenu id);

// The Device menu, entry by entry: the submenus and the two direct selections.
std::span<const MenuRow> device_menu_rows();

// The PickMenu of a submenu (defined by catalogue_define_menus).
PickMenu& submenu_menu(Submenu id);
void catalogue_define_menus();

// Applies one catalogue row; returns false when the buffer refused the size (then
// nothing changed).
bool device_apply(const DeviceEntry& entry);
// A row as its submenu selects it: the row applied, then the submenu's closing step.
void device_choose(const DeviceEntry& entry);

// The Device menu commands.
void device_submenu(Submenu id);  // open, run, close, apply the pick, closing step
void select_16c84();
void select_16f84();
