// The PIC settings dialog: toggles, the composed word, the image word and the window.
#include <gtest/gtest.h>

#include <string>

#include "app/pic_settings.h"
#include "buffer/buffer.h"
#include "core/state.h"
#include "pic_session.h"
#include "screen/windows.h"

namespace {

// Runs the dialog with the item picked (0: left with Esc).
void pick(Session& s, int item) {
  if (item == 0) {
    s.key(keys::Esc);
  } else {
    // The menu opens on the item last highlighted.
    s.key(keys::Down, (item - pic_settings_menu.current + 4) % 4);
    s.key(keys::Enter);
  }
  pic_settings_dialog();
}

TEST(PicSettings, NothingWithoutAPic) {
  Session s;
  s.run();
  const std::string before = s.screen();
  pic_settings_dialog();
  EXPECT_EQ(s.screen(), before);
  EXPECT_EQ(s.rig.vp.key_reads, 0);
  EXPECT_EQ(ps.pic_config, 0x3FFF);
}

// From the erased word of each part (0x3FFF, 0x0FFF on the 12C508) one pick changes
// only the bits of its option.
TEST(PicSettings, OnePickTogglesOnePart) {
  const struct {
    const char* name;
    Part part;
    int item;
    uint16_t config;
  } cases[] = {
      {"16C84 CodeProtect", Part::C84, 1, 0x3FEF},   {"16C84 PUpTimer", Part::C84, 2, 0x3FF7},
      {"16C84 WatchDog", Part::C84, 3, 0x3FFB},      {"16C84 OscType", Part::C84, 4, 0x3FFC},
      {"16F84 CodeProtect", Part::F84, 1, 0x000F},   {"16C621 CodeProtect", Part::C621, 1, 0x00CF},
      {"12C50x CodeProtect", Part::C508, 1, 0x0FF7}, {"12C50x MCLR", Part::C508, 2, 0x0FEF},
      {"12C50x WatchDog", Part::C508, 3, 0x0FFB},    {"12C50x OscType", Part::C508, 4, 0x0FFC},
      {"left with Esc", Part::F84, 0, 0x3FFF},
  };
  for (const auto& c : cases) {
    Session s;
    select_part(s, c.part);
    pick(s, c.item);
    EXPECT_EQ(ps.pic_config, c.config) << c.name;
    EXPECT_EQ(pic_image[0x2007], c.config) << c.name;
    EXPECT_EQ(pic_settings_menu.left, 0) << c.name << ": menu closed";
    if (c.item == 1) {
      EXPECT_TRUE(shown(s, "CodeProtect: YES")) << c.name;
      pick(s, 1);  // and back: every protect bit set again
      EXPECT_EQ(ps.pic_config, c.part == Part::C508 ? 0x0FFF : 0x3FFF) << c.name;
      EXPECT_TRUE(shown(s, "CodeProtect: NO")) << c.name;
    }
  }
}

TEST(PicSettings, OscTypeCyclesBack) {
  Session s;
  select_part(s, Part::C84);
  load_config(0x3FF1);
  pick(s, 4);
  pick(s, 4);
  EXPECT_EQ(ps.pic_config, 0x3FF3);
  EXPECT_TRUE(conf_window.is_open);
  EXPECT_TRUE(shown(s, "OscillatorTyp: RS"));
  for (int i = 0; i < 2; ++i) pick(s, 4);
  EXPECT_EQ(ps.pic_osc, 1);
  EXPECT_EQ(ps.pic_config, 0x3FF1);
}

TEST(PicSettings, EscKeepsTheWordAndShowsIt) {
  Session s;
  select_part(s, Part::C84);
  ps.pic_config = 0x2A5D;
  pick(s, 0);
  EXPECT_EQ(ps.pic_config, 0x2A5D);
  EXPECT_EQ(pic_image[0x2007], 0x2A5D);
  EXPECT_EQ(ps.pic_conf_shown, 1);
}

// Power-up timer bit 3 is active high on the 16C84, active low on the 16F84 and the
// 16C62x: the same word shows the opposite state, and the same pick turns it the
// other way.
TEST(PicSettings, TimerPolarityFollowsThePart) {
  const struct {
    Part part;
    const char* before;
    const char* after;
  } cases[] = {
      {Part::C84, "PowerUpTimer: YES", "PowerUpTimer: NO"},
      {Part::F84, "PowerUpTimer: NO", "PowerUpTimer: YES"},
      {Part::C621, "PowerUpTimer: NO", "PowerUpTimer: YES"},
  };
  for (const auto& c : cases) {
    Session s;
    select_part(s, c.part);
    load_config(0x3FFF);
    EXPECT_TRUE(shown(s, c.before)) << c.before;
    pick(s, 2);
    EXPECT_EQ(ps.pic_config, 0x3FF7);
    EXPECT_TRUE(shown(s, c.after)) << c.after;
  }
}

// A word as gpasm writes it for a 16C621 with _CP_OFF, _BODEN_OFF, _PWRTE_ON, _WDT_OFF
// and _XT_OSC: a pick of the watchdog leaves it unprotected, and brown-out reset off.
TEST(PicSettings, The16C621WordStaysUnprotected) {
  Session s;
  select_part(s, Part::C621);
  load_config(0x3FB1);
  EXPECT_TRUE(shown(s, "CodeProtect: NO"));
  EXPECT_TRUE(shown(s, "PowerUpTimer: YES"));
  pick(s, 3);
  EXPECT_EQ(ps.pic_config, 0x3FB5);
  EXPECT_EQ(pic_image[0x2007], 0x3FB5);
  pick(s, 0);
  EXPECT_EQ(ps.pic_config, 0x3FB5);
  EXPECT_TRUE(shown(s, "CodeProtect: NO"));
}

}  // namespace
