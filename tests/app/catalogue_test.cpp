// The device catalogue: the table itself and the simulated board's agreement with it,
// every row through its submenu, refusals, and the selections that leave parts of the
// state as they were.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "app/batch/device_lookup.h"
#include "app/batch/id_codes.h"
#include "app/catalogue.h"
#include "app/main_loop.h"
#include "app/pic_settings.h"
#include "buffer/buffer.h"
#include "chips/parallel/parallel.h"
#include "chips/routes.h"
#include "chips/serial/i2c.h"
#include "chips/serial/microwire.h"
#include "chips/serial/pic.h"
#include "core/dip_pattern.h"
#include "core/state.h"
#include "hw/dip_wiring.h"
#include "parts/id_codes.h"
#include "platform/xms.h"
#include "screen/pic_config.h"
#include "session.h"
#include "sim/i2c_eeprom.h"
#include "sim/pic.h"
#include "sim/wiring.h"
#include "support/model_id.h"

namespace {

int items_in(Submenu id) {
  int n = 0;
  for (const DeviceEntry& e : catalogue()) n += e.submenu == id;
  return n;
}

// Chooses item k of a submenu by keys; the menu opens on the item last highlighted.
// Keys in then_keys answer what the selection itself asks.
void choose(Session& s, Submenu id, int item, std::initializer_list<uint16_t> then_keys = {}) {
  const int n = items_in(id);
  s.key(keys::Down, (item - submenu_menu(id).current + n) % n);
  s.key(keys::Enter);
  for (uint16_t k : then_keys) s.key(k);
  device_submenu(id);
}

// What the simulated board must offer for the device the program has selected: a
// socket wired for it, a fresh and erased model of its size, the DIP pattern its kind
// of socket needs, and routines for the chip actions that agree with the model.
void expect_board_agrees(const Session& s, const std::string& name) {
  SCOPED_TRACE(name);
  EXPECT_LE(name.size(), 15u) << "fits the status panel";
  const bool pic = ps.pic_mode == 1 || ps.pic12c50x == 1;
  const bool microwire = !pic && ps.microwire_mode == 1;
  const bool i2c = !pic && !microwire && (ps.family == I2cSmall || ps.family == I2cLarge);
  const sim::SocketKind kind = pic         ? sim::SocketKind::Pic
                               : microwire ? sim::SocketKind::Microwire
                               : i2c       ? sim::SocketKind::I2c
                                           : sim::SocketKind::Parallel;
  const sim::Wiring wiring = sim::wiring_for(name);
  EXPECT_EQ(wiring.kind, kind);

  const sim::Chip* chip = s.rig.chip();
  ASSERT_NE(chip, nullptr) << "a model in the socket";
  EXPECT_EQ(chip->type(), name);
  const std::vector<uint8_t> contents = chip->contents();
  if (pic) {
    // The size counts program words: the 12C50x leave out their last word, which holds
    // the oscillator calibration from the factory. Erased words are all ones.
    const sim::PicType* type = sim::pic_type(name);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->memory == sim::PicMemory::Eprom12, ps.pic12c50x == 1);
    EXPECT_EQ(type->words, ps.device_size + ps.pic12c50x);
    const uint16_t erased = ps.pic12c50x == 1 ? 0x0FFF : 0x3FFF;
    ASSERT_GE(contents.size(), 2u * ps.device_size);
    for (uint32_t i = 0; i < ps.device_size; ++i)
      ASSERT_EQ(contents[2 * i] | contents[2 * i + 1] << 8, erased) << "word " << i;
  } else {
    EXPECT_EQ(contents, std::vector<uint8_t>(ps.device_size, 0xFF)) << "whole, erased";
  }
  if (kind == sim::SocketKind::Parallel) {
    EXPECT_EQ(1u << wiring.address_bits, ps.device_size) << "address pins for every byte";
  }
  if (i2c) {
    EXPECT_EQ(sim::i2c_type(name)->two_address_bytes, ps.family == I2cLarge);
  }

  // Serial and PIC devices show the blank pattern; a parallel one its switches.
  EXPECT_EQ(ps.dip_pattern == dip_pattern_text(0), kind != sim::SocketKind::Parallel)
      << "pattern of " << name;

  const ChipRoutine read = route_chip_action(ChipAction::Read);
  EXPECT_NE(read, nullptr);
  EXPECT_NE(route_chip_action(ChipAction::Program), nullptr);
  switch (kind) {
    case sim::SocketKind::Parallel:
      EXPECT_TRUE(read == &chip_read || read == &chip_read_we);
      break;
    case sim::SocketKind::I2c:
      EXPECT_EQ(read, ps.family == I2cLarge ? &i2c_read_large : &i2c_read_small);
      break;
    case sim::SocketKind::Microwire:
      EXPECT_EQ(read, &mw_read);
      break;
    case sim::SocketKind::Pic:
      EXPECT_EQ(read, ps.pic12c50x == 1 ? &pic12_read : &pic_read);
      break;
    case sim::SocketKind::None:
      break;
  }
}

// The program's catalogue and the simulated board's chip models are separate tables
// joined by the device name: every device of the Device menu, selected as the menu
// selects it, finds its wiring and model, and every model is a device of the menu.
TEST(Catalogue, TheBoardHasEveryDeviceAndNoOther) {
  Session s;
  s.run();
  std::set<std::string> names;
  for (const DeviceEntry& e : catalogue()) {
    EXPECT_TRUE(names.insert(e.name).second) << e.name << " twice";
    EXPECT_GT(std::string(e.label).size(), 0u);
    device_choose(e);
    ASSERT_EQ(ps.device_name, e.name);
    expect_board_agrees(s, e.name);
  }
  for (void (*direct)() : {select_16c84, select_16f84}) {
    direct();
    pick_close(pic_settings_menu);
    EXPECT_TRUE(names.insert(ps.device_name).second) << ps.device_name << " twice";
    expect_board_agrees(s, ps.device_name);
  }
  for (const sim::Wiring& w : sim::wiring_table())
    EXPECT_EQ(names.erase(std::string(w.device)), 1u) << w.device << " is not in the menu";
  EXPECT_TRUE(names.empty());
}

// A parallel row's DIP pattern connects what its chip's pins need: a board line for
// every address pin, the strobe on the pin the chip takes it on (CE, or the PGM / WE pin),
// Vpp on the chip's Vpp pin, and OE as OE where the chip has no OE/Vpp pin. The user sets
// the switches of a real board from this pattern; the simulated socket is wired from the
// model, so only this check sees a wrong one. Serial and PIC rows show the blank pattern.
void expect_pattern_fits_the_chip(const DeviceEntry& e) {
  const sim::Wiring chip = sim::wiring_for(e.name);
  if (chip.kind != sim::SocketKind::Parallel) {
    EXPECT_TRUE(e.dip == kNoDip || e.dip == 0) << "pattern " << int{e.dip};
    return;
  }
  const DipWiring* pattern = dip_wiring(e.dip);
  ASSERT_NE(pattern, nullptr) << "pattern " << int{e.dip} << " wires no parallel socket";
  SCOPED_TRACE("pattern " + std::to_string(e.dip));
  EXPECT_GE(int{pattern->address_lines}, int{chip.address_bits}) << "address pins without a line";
  EXPECT_EQ(pattern->strobe == DipStrobe::ChipEnable, chip.strobe == sim::StrobeTo::Ce)
      << "the strobe on CE, or on the PGM / WE pin";
  switch (chip.vpp) {
    case sim::VppTo::None:
      EXPECT_NE(pattern->vpp, DipVpp::OeVpp) << "Vpp on the OE pin of a chip without Vpp";
      break;
    case sim::VppTo::Pin1:
      EXPECT_EQ(pattern->vpp, DipVpp::Pin1);
      break;
    case sim::VppTo::OeVpp:
      EXPECT_EQ(pattern->vpp, DipVpp::OeVpp);
      break;
  }
}

// A flash row's model answers its identifier command with codes on record for the
// device; a part without codes on record answers with codes of no real part.
void expect_id_codes_on_record(const DeviceEntry& e) {
  const auto id = model_id(e.name);
  const bool flash = e.family == Flash28F || e.family == Flash29F || e.family == FlashAT29C;
  EXPECT_EQ(id.has_value(), flash) << "an identifier mode on the flash parts alone";
  if (!id) return;
  const IdCheck check = id_check(e.name, id->first, id->second);
  if (id_codes_for(e.name).empty()) {
    EXPECT_EQ(check.verdict, IdVerdict::Unknown) << check.message;
    EXPECT_EQ(parts::part_with_code(id->first, id->second), nullptr) << check.message;
  } else {
    EXPECT_EQ(check.verdict, IdVerdict::Match) << check.message;
  }
}

// The facts of every row, walked as the user meets them: the rows the Device menu's
// submenus show, and the rows the batch mode lists (which include the rows of the
// command line only). Together they are the whole catalogue.
TEST(Catalogue, EveryRowsPatternAndIdCodesFitItsChip) {
  Session s;
  s.run();
  std::set<const DeviceEntry*> menu_rows, batch_rows;
  for (const SubmenuInfo& info : submenus())
    for (const char* const* item = submenu_menu(info.id).items; *item != nullptr; ++item)
      for (const DeviceEntry& e : catalogue())
        if (e.submenu == info.id && !e.batch_only && std::string(e.label) == *item)
          menu_rows.insert(&e);
  for (const BatchDevice& d : batch_devices())
    if (d.row != nullptr) batch_rows.insert(d.row);
  for (const auto* rows : {&menu_rows, &batch_rows})
    for (const DeviceEntry* e : *rows) {
      SCOPED_TRACE(e->name);
      expect_pattern_fits_the_chip(*e);
      expect_id_codes_on_record(*e);
    }
  for (const DeviceEntry& e : catalogue()) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(batch_rows.count(&e), 1u) << "the batch mode lists every row";
    EXPECT_EQ(menu_rows.count(&e), e.batch_only ? 0u : 1u) << "the menu shows the others";
  }
}

TEST(Catalogue, WholeChipSizesOfThe28C) {
  for (auto [name, size] : {std::pair{"28C128", 16384u}, {"28C010", 131072u}, {"28C020", 262144u},
                            {"12C508", 511u}, {"12C509", 1023u}}) {
    int found = 0;
    for (const DeviceEntry& e : catalogue()) {
      if (std::string(e.name) == name) {
        EXPECT_EQ(e.size, size) << name;
        ++found;
      }
    }
    EXPECT_EQ(found, 1) << name;
  }
}

// The rows as the Device menu must offer them, item by item: label, device name, size,
// family (-1: the one before stays) and DIP pattern (0: blank).
struct Row {
  Submenu id;
  const char* label;
  const char* name;
  uint32_t size;
  int family, dip;
};
const Row kRows[] = {
    {Submenu::C24, "24C02", "24C02", 256, I2cSmall, 0},
    {Submenu::C24, "24C04", "24C04", 512, I2cSmall, 0},
    {Submenu::C24, "24C08", "24C08", 1024, I2cSmall, 0},
    {Submenu::C24, "24C16", "24C16", 2048, I2cSmall, 0},
    {Submenu::C24, "24C32", "24C32", 4096, I2cLarge, 0},
    {Submenu::C24, "24C65", "24C65", 8192, I2cLarge, 0},
    {Submenu::C24, "24C128", "24C128", 16384, I2cLarge, 0},
    {Submenu::C24, "24C256", "24C256", 32768, I2cLarge, 0},
    {Submenu::C24, "24C512", "24C512", 65536, I2cLarge, 0},
    {Submenu::C27, "2732", "27C32", 4096, Eprom27C, 9},
    {Submenu::C27, "27C64", "27C64", 8192, Eprom27C, 1},
    {Submenu::C27, "27C128", "27C128", 16384, Eprom27C, 2},
    {Submenu::C27, "27C256", "27C256", 32768, Eprom27C, 3},
    {Submenu::C27, "27C512", "27C512", 65536, Eprom27C, 4},
    {Submenu::C27, "27C010", "27C010", 131072, Eprom27C, 7},
    {Submenu::C27, "27C020", "27C020", 262144, Eprom27C, 7},
    {Submenu::C27, "27C040", "27C040", 524288, Eprom27C, 10},
    {Submenu::E27, "2732", "2732", 4096, Eprom27, 9},
    {Submenu::E27, "2764", "2764", 8192, Eprom27, 1},
    {Submenu::E27, "27128", "27128", 16384, Eprom27, 2},
    {Submenu::E27, "27256", "27256", 32768, Eprom27, 3},
    {Submenu::E27, "27512", "27512", 65536, Eprom27, 4},
    {Submenu::E27, "27010", "27010", 131072, Eprom27, 7},
    {Submenu::C28, "28C65", "28C65", 8192, Eeprom28C, 5},
    {Submenu::C28, "28C128", "28C128", 16384, Eeprom28C, 5},
    {Submenu::C28, "28C256", "28C256", 32768, Eeprom28C, 6},
    {Submenu::C28, "28C010", "28C010", 131072, Eeprom28C, 7},
    {Submenu::C28, "28C020", "28C020", 262144, Eeprom28C, 7},
    {Submenu::C28, "28C040", "28C040", 524288, Eeprom28C, 7},
    {Submenu::F28, "28F64", "28F64", 8192, Flash28F, 5},
    {Submenu::F28, "28F128", "28F128", 16384, Flash28F, 7},
    {Submenu::F28, "28F256", "28F256", 32768, Flash28F, 7},
    {Submenu::F28, "28F010", "28F010", 131072, Flash28F, 7},
    {Submenu::F28, "28F020", "28F020", 262144, Flash28F, 7},
    {Submenu::F28, "28F040", "28F040", 524288, Flash28F, 12},
    {Submenu::F29, "29F64", "29F64", 8192, Flash29F, 5},
    {Submenu::F29, "29F128", "29F128", 16384, Flash29F, 5},
    {Submenu::F29, "29F256", "29F256", 32768, Flash29F, 6},
    {Submenu::F29, "29F010", "29F010", 131072, Flash29F, 7},
    {Submenu::F29, "29F020", "29F020", 262144, Flash29F, 7},
    {Submenu::F29, "29F040", "29F040", 524288, Flash29F, 7},
    {Submenu::AT29, "AT29C256  (64)", "AT29C256  (64)", 32768, FlashAT29C, 6},
    {Submenu::AT29, "AT29C010A (128)", "AT29C010A (128)", 131072, FlashAT29C, 7},
    {Submenu::AT29, "AT29C020  (256)", "AT29C020  (256)", 262144, FlashAT29C, 7},
    {Submenu::AT29, "AT29C040A (256)", "AT29C040A (256)", 524288, FlashAT29C, 7},
    {Submenu::AT29, "AT29C040  (512)", "AT29C040  (512)", 524288, FlashAT29C, 7},
    {Submenu::C12, "12C508", "12C508", 511, -1, 0},
    {Submenu::C12, "12C509", "12C509", 1023, -1, 0},
    {Submenu::C16x, "16C620", "16C620", 512, -1, 0},
    {Submenu::C16x, "16C621", "16C621", 1024, -1, 0},
    {Submenu::C16x, "16C622", "16C622", 2048, -1, 0},
    {Submenu::C93, "93C46A", "93C46A", 128, -1, 0},
    {Submenu::C93, "93C46B", "93C46B", 128, -1, 0},
    {Submenu::C93, "93C46", "93C46", 128, -1, 0},
    {Submenu::C93, "93C56", "93C56", 256, -1, 0},
    {Submenu::C93, "93C66", "93C66", 512, -1, 0},
};

// Each row above is in the catalogue as given, and the rows of a submenu come in the
// order given (a device added later may come between them).
TEST(Catalogue, TheRowsAsGiven) {
  for (const SubmenuInfo& info : submenus()) {
    int last_item = 0;
    for (const Row& r : kRows) {
      if (r.id != info.id) continue;
      SCOPED_TRACE(r.label);
      int item = 0;
      const DeviceEntry* found = nullptr;
      for (const DeviceEntry& e : catalogue()) {
        if (e.submenu != info.id) continue;
        ++item;
        if (std::string(e.label) == r.label) {
          found = &e;
          break;
        }
      }
      ASSERT_NE(found, nullptr);
      EXPECT_GT(item, last_item) << "in order";
      last_item = item;
      EXPECT_STREQ(found->name, r.name);
      EXPECT_EQ(found->size, r.size);
      EXPECT_EQ(found->family, r.family < 0 ? kKeepFamily : r.family);
      EXPECT_EQ(found->dip == kNoDip ? 0 : found->dip, r.dip);
    }
  }
}

// Every row through its submenu, by keys: its item, the state and the panel it leaves.
TEST(Catalogue, EveryRowIsSelectableAndShown) {
  Session s;
  s.run();
  for (const SubmenuInfo& info : submenus()) {
    int item = 0;
    for (const DeviceEntry& e : catalogue()) {
      if (e.submenu != info.id || e.batch_only) continue;
      ++item;
      SCOPED_TRACE(e.name);
      ASSERT_NE(submenu_menu(info.id).items[item - 1], nullptr);
      EXPECT_STREQ(submenu_menu(info.id).items[item - 1], e.label);
      const uint16_t family_before = ps.family;
      choose(s, info.id, item);
      EXPECT_EQ(ps.device_name, e.name);
      EXPECT_EQ(ps.device_size, e.size);
      EXPECT_EQ(ps.family, e.family == kKeepFamily ? family_before : e.family);
      const std::string dip = dip_pattern_text(e.dip == kNoDip ? 0 : e.dip);
      EXPECT_EQ(ps.dip_pattern, dip);
      std::string device_row = std::string("    device: ") + e.name;
      device_row.resize(30, ' ');
      EXPECT_EQ(Session::panel_row(3), device_row);
      EXPECT_EQ(Session::panel_row(11), " " + dip + "   ");
      EXPECT_EQ(submenu_menu(info.id).left, 0) << "submenu closed again";
    }
    EXPECT_EQ(submenu_menu(info.id).items[item], nullptr) << info.title;
  }
}

// The rows of the command line only: in the catalogue (and so on the simulated board
// and in the batch device list), in no submenu; the 29FXX submenu shows its six parts.
TEST(Catalogue, BatchOnlyRowsStayOutOfTheDeviceMenu) {
  Session s;
  s.run();
  std::vector<std::string> batch_only;
  for (const DeviceEntry& e : catalogue())
    if (e.batch_only) batch_only.push_back(e.name);
  EXPECT_EQ(batch_only, (std::vector<std::string>{"SST39SF010A", "SST39SF020A", "SST39SF040"}));
  for (const SubmenuInfo& info : submenus())
    for (const char* const* item = submenu_menu(info.id).items; *item != nullptr; ++item)
      for (const std::string& name : batch_only) EXPECT_NE(name, *item) << info.title;
  const char* const* f29 = submenu_menu(Submenu::F29).items;
  std::vector<std::string> shown;
  for (; *f29 != nullptr; ++f29) shown.push_back(*f29);
  EXPECT_EQ(shown, (std::vector<std::string>{"29F64", "29F128", "29F256", "29F010", "29F020", "29F040"}));
  for (const std::string& name : batch_only) {
    const DeviceMatch m = find_device(name);
    ASSERT_NE(m.device, nullptr) << name;
    EXPECT_EQ(m.device->group, DeviceGroup::Flash29F);
    EXPECT_EQ(m.device->row->dip, 7);
  }
}

TEST(Catalogue, SubmenusAtTheirPlacesWithTheirTitles) {
  Session s;
  s.run();
  for (const SubmenuInfo& info : submenus()) {
    SCOPED_TRACE(info.title);
    EXPECT_FALSE(Session::until_key_wait([&] { device_submenu(info.id); }));
    const PickMenu& m = submenu_menu(info.id);
    EXPECT_EQ(m.left, info.column);
    EXPECT_EQ(m.top, info.row);
    EXPECT_NE(platform::screen_row(info.row).find(info.title), std::string::npos);
    pick_close(submenu_menu(info.id));
  }
}

struct ModeCase {
  const char* name;
  Submenu id;
  int item;
  uint16_t pic_mode, pic12c50x, pic16f84, microwire_mode;
};

TEST(Catalogue, ClosingStepsSetTheModes) {
  const ModeCase cases[] = {
      {"24C02", Submenu::C24, 1, 0, 0, 0, 0},   {"27C256", Submenu::C27, 4, 0, 0, 0, 0},
      {"28C65", Submenu::C28, 1, 0, 0, 0, 0},   {"28F64", Submenu::F28, 1, 0, 0, 0, 0},
      {"29F64", Submenu::F29, 1, 0, 0, 0, 0},   {"2764", Submenu::E27, 2, 0, 0, 0, 0},
      {"AT29C256", Submenu::AT29, 1, 0, 0, 0, 0}, {"12C509", Submenu::C12, 2, 1, 1, 0, 0},
      {"16C621", Submenu::C16x, 2, 1, 0, 0, 0}, {"93C56", Submenu::C93, 4, 0, 0, 0, 1},
  };
  for (const ModeCase& c : cases) {
    Session s;
    s.run();
    ps.pic_mode = ps.pic12c50x = ps.pic16f84 = ps.microwire_mode = 1;
    choose(s, c.id, c.item);
    EXPECT_EQ(ps.pic_mode, c.pic_mode) << c.name;
    EXPECT_EQ(ps.pic12c50x, c.pic12c50x) << c.name;
    EXPECT_EQ(ps.pic16f84, c.pic16f84) << c.name;
    EXPECT_EQ(ps.microwire_mode, c.microwire_mode) << c.name;
  }
}

TEST(Catalogue, RowFieldsBesidesTheName) {
  Session s;
  s.run();
  choose(s, Submenu::C27, 4);  // 27C256
  EXPECT_EQ(ps.pgm_pin27, 0);
  choose(s, Submenu::E27, 3);  // 27128
  EXPECT_EQ(ps.pgm_pin27, 1);
  EXPECT_EQ(ps.family, Eprom27);
  choose(s, Submenu::AT29, 5);  // AT29C040  (512)
  EXPECT_EQ(ps.sector_size, 512);
  struct Mw {
    int item;
    uint16_t a, b, c56, c66;
  };
  for (Mw m : {Mw{1, 1, 0, 0, 0}, {2, 0, 1, 0, 0}, {3, 0, 1, 0, 0}, {4, 0, 1, 1, 0},
               {5, 0, 0, 0, 1}}) {
    ps.mw_93c46a = ps.mw_93c46b = ps.mw_93c56 = ps.mw_93c66 = 1;
    choose(s, Submenu::C93, m.item);
    EXPECT_EQ((std::array{ps.mw_93c46a, ps.mw_93c46b, ps.mw_93c56, ps.mw_93c66}),
              (std::array{m.a, m.b, m.c56, m.c66}))
        << ps.device_name;
  }
}

TEST(Catalogue, RefusedSizeKeepsThePreviousDevice) {
  Session s;
  s.run();
  platform::xms_stand_in().present = false;
  choose(s, Submenu::C27, 5, {keys::Enter});  // 27C512; Enter closes the memory-error box
  EXPECT_EQ(ps.device_name, "27C64");
  EXPECT_EQ(ps.device_size, 8192u);
  EXPECT_EQ(ps.family, Eprom27C);
  EXPECT_EQ(ps.pgm_pin27, 1);
  EXPECT_EQ(ps.dip_pattern, dip_pattern_text(1));
  EXPECT_EQ(Session::panel_row(3).substr(0, 17), "    device: 27C64");
  platform::xms_reset();
}

TEST(Catalogue, LeavingWithoutAChoice) {
  Session s;
  s.run();
  // 27CXX left while a 16F84 is selected: the modes go, the name stays.
  select_16f84();
  s.key(keys::Esc);
  device_submenu(Submenu::C27);
  EXPECT_EQ(ps.pic_mode, 0);
  EXPECT_EQ(ps.pic16f84, 0);
  EXPECT_EQ(ps.device_name, "16F84");
  EXPECT_EQ(route_chip_action(ChipAction::Read), &chip_read);

  // 24CXX left: blank pattern, same device.
  choose(s, Submenu::C27, 4);  // 27C256
  s.key(keys::Esc);
  device_submenu(Submenu::C24);
  EXPECT_EQ(ps.device_name, "27C256");
  EXPECT_EQ(ps.dip_pattern, dip_pattern_text(0));
  EXPECT_EQ(ps.family, Eprom27C);

  // 12C50X left: PIC modes and blank pattern, name and size of the previous device.
  s.key(keys::Esc);
  device_submenu(Submenu::C12);
  EXPECT_EQ(ps.pic_mode, 1);
  EXPECT_EQ(ps.pic12c50x, 1);
  EXPECT_EQ(ps.device_name, "27C256");
  EXPECT_EQ(ps.device_size, 32768u);
  EXPECT_EQ(ps.dip_pattern, dip_pattern_text(0));
}

TEST(Catalogue, PicAndMicrowireKeepTheFamily) {
  Session s;
  s.run();
  choose(s, Submenu::C24, 1);  // 24C02: I2cSmall
  select_16c84();
  EXPECT_EQ(ps.family, I2cSmall);
  EXPECT_EQ(route_chip_action(ChipAction::Checkempty), nullptr);
  EXPECT_EQ(route_chip_action(ChipAction::Read), &pic_read);
  choose(s, Submenu::C93, 1);
  EXPECT_EQ(ps.family, I2cSmall);
  EXPECT_EQ(route_chip_action(ChipAction::CoMpare), &i2c_verify_small);
  EXPECT_EQ(route_chip_action(ChipAction::Read), &mw_read);
}

TEST(Catalogue, SameDeviceAgainKeepsTheBuffer) {
  Session s;
  s.run();
  choose(s, Submenu::C27, 4);  // 27C256, paged
  buffer_put_byte(20000, 0x5A);
  buffer_put_byte(100, 0xA5);
  choose(s, Submenu::C27, 4);
  EXPECT_EQ(buffer_get_byte(20000), 0x5A);
  EXPECT_EQ(buffer_get_byte(100), 0xA5);
}

TEST(Catalogue, AssignedPicSizesLeaveThePagingAlone) {
  Session s;
  s.run();
  choose(s, Submenu::C27, 4);  // 27C256 pages through extended memory
  ASSERT_TRUE(buffer_paging());
  choose(s, Submenu::C16x, 3);
  EXPECT_EQ(ps.device_size, 2048u);
  EXPECT_TRUE(buffer_paging());
  select_16c84();
  EXPECT_EQ(ps.device_size, 1024u);
  EXPECT_TRUE(buffer_paging());
}

TEST(DirectSelection, PicDevices) {
  Session s;
  s.run();
  ps.microwire_mode = 1;
  select_16f84();
  EXPECT_EQ(ps.device_name, "16F84");
  EXPECT_EQ(ps.device_size, 1024u);
  EXPECT_EQ(ps.pic16f84, 1);
  EXPECT_EQ(ps.pic_mode, 1);
  EXPECT_EQ(ps.pic12c50x, 0);
  EXPECT_EQ(ps.dip_pattern, dip_pattern_text(0));
  EXPECT_EQ(pic_settings_menu.left, 0) << "only the 16C84 shows the settings menu";

  select_16c84();
  EXPECT_EQ(ps.device_name, "16C84");
  EXPECT_EQ(ps.pic16f84, 0);
  EXPECT_EQ(ps.microwire_mode, 0);
  EXPECT_EQ(ps.pic_mode, 1);
  // The settings menu is left on the screen, not run.
  EXPECT_EQ(pic_settings_menu.left, 26);
  EXPECT_EQ(pic_settings_menu.top, 7);
  EXPECT_NE(platform::screen_row(7).find("Pic Setting"), std::string::npos);
  EXPECT_EQ(s.rig.vp.key_reads, 0);
}

TEST(DirectSelection, ThroughTheDeviceMenu) {
  Session s;
  s.type("d");
  s.key(keys::Down, 6);
  s.key(keys::Enter);  // item 7: 16F84
  s.run();
  EXPECT_EQ(ps.device_name, "16F84");
  EXPECT_EQ(ps.pic16f84, 1);
}

}  // namespace
