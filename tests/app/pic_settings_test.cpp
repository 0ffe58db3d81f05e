// The PIC settings dialog: toggles, the composed word, the image word and the window.
#include <gtest/gtest.h>

#include "app/catalogue.h"
#include "app/pic_settings.h"
#include "shell/state.h"
#include "shell/windows.h"
#include "buffer/buffer.h"
#include "session.h"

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
  EXPECT_EQ(ps.pic_config, 1);
}

struct PickCase {
  const char* name;
  bool pic12;
  int item;
  uint16_t config;  // from the defaults: osc 1, everything else 0
};

TEST(PicSettings, OnePickTogglesOnePart) {
  const PickCase cases[] = {
      {"16C84 CodeProtect", false, 1, 0x11},   {"16C84 PUpTimer", false, 2, 0x09},
      {"16C84 WatchDog", false, 3, 0x05},      {"16C84 OscType", false, 4, 0x02},
      {"12C50x CodeProtect", true, 1, 0x09},   {"12C50x MCLR", true, 2, 0x11},
      {"12C50x WatchDog", true, 3, 0x05},      {"12C50x OscType", true, 4, 0x02},
      {"left with Esc", false, 0, 0x01},
  };
  for (const PickCase& c : cases) {
    Session s;
    s.run();
    if (c.pic12) {
      s.key(keys::Enter);
      device_submenu(Submenu::C12);
    } else {
      select_16c84();
    }
    pic_image[0x2007] = 0x3FFF;
    pick(s, c.item);
    EXPECT_EQ(ps.pic_config, c.config) << c.name;
    EXPECT_EQ(pic_image[0x2007], c.config) << c.name;
    EXPECT_EQ(pic_settings_menu.left, 0) << c.name << ": menu closed";
  }
}

TEST(PicSettings, OscTypeShowsHsAndCyclesBack) {
  Session s;
  s.run();
  select_16c84();
  pick(s, 4);
  EXPECT_EQ(ps.pic_config, 2);
  EXPECT_TRUE(conf_window.is_open);
  EXPECT_NE(s.screen().find("OscillatorTyp: HS"), std::string::npos);
  for (int i = 0; i < 3; ++i) pick(s, 4);
  EXPECT_EQ(ps.pic_osc, 1);
  EXPECT_EQ(ps.pic_config, 1);
}

TEST(PicSettings, EscRecomposesTheWord) {
  Session s;
  s.run();
  select_16c84();
  ps.pic_wdt_bits = 4;  // parts changed behind the word's back
  ps.pic_osc = 3;
  pick(s, 0);
  EXPECT_EQ(ps.pic_config, 7);
  EXPECT_EQ(pic_image[0x2007], 7);
  EXPECT_EQ(ps.pic_conf_shown, 1);
}

TEST(PicSettings, The16F84TimerBitIsActiveLow) {
  Session s;
  s.run();
  select_16f84();
  pick(s, 3);  // WatchDog on; the timer shown off means its bit is set
  EXPECT_EQ(ps.pic_config, 0x0D);
  pick(s, 2);  // timer on: bit clear
  EXPECT_EQ(ps.pic_config, 0x05);
}

TEST(PicSettings, The16F84CodeProtectChoiceCoversBitsThirteenToFour) {
  Session s;
  s.run();
  select_16f84();
  pick(s, 1);  // code protection off
  EXPECT_EQ(ps.pic_config & 0x3FF0, 0x3FF0);
  EXPECT_EQ(pic_image[0x2007], ps.pic_config);
  pick(s, 1);  // on again: every protect bit clear
  EXPECT_EQ(ps.pic_config & 0x3FF0, 0);
}

}  // namespace
