// Start-up screen, the menu loop, the quit confirmation and File/Exit, driven by keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "buffer/buffer.h"
#include "core/dip_pattern.h"
#include "core/state.h"
#include "screen/status_panel.h"
#include "screen/windows.h"
#include "session.h"

namespace {

// Feeds queued keys to the menu loop and then checks the screen text, the global state ps and the
// simulated board. Session::run gives -1 when the keys run out while the loop still waits, which
// leaves the open menu or box on the screen to be checked, and 0 when the program ended. Tests of
// single commands first run a Session without keys to set up the screen, then call dispatch with a
// menu and an item number. Screen columns and rows count from 1, and panel_row reads the 30 cells
// inside the status frame.
TEST(StartScreen, BarBannerAndPanel) {
  Session s;
  EXPECT_EQ(s.run(), -1);

  const std::string bar = platform::screen_row(1);
  // Columns count from 1 and find counts from 0, so File in column 9 must be found at index 8.
  for (auto [title, column] : {std::pair{"File", 9}, {"Device", 20}, {"Progsettings", 33},
                               {"Action", 52}, {"Options", 65}})
    EXPECT_EQ(bar.find(title), static_cast<size_t>(column - 1)) << title;

  // Banner: title and release lines of 76 characters, three texts of 25 each.
  const std::string title = banner_title_text(), release = banner_release_text();
  ASSERT_EQ(title.size(), 25u);
  ASSERT_EQ(release.size(), 25u);
  EXPECT_NE(title.find("Tarn"), std::string::npos);
  EXPECT_NE(release.find(TARN_VERSION), std::string::npos);
  // One blank, three texts of 25 and two blanks fill the 78 cells: 1 + 75 + 2.
  EXPECT_EQ(Session::cells(2, 2, 78), " " + title + title + title + "  ");
  EXPECT_EQ(Session::cells(2, 3, 78), " " + release + release + release + "  ");

  // The frame is 32 cells wide; its caption of 10 cells has 11 cells of border on either side,
  // hence the offset 11.
  EXPECT_EQ(Session::cells(19, 10, 32).substr(11, 10), "\xB4 STATUS \xC3");
  const char* labels[] = {"    buffer: empty",  "    device: 27C64", "    method: express",
                          "  burntime: 30",     "    offset: 000000", "   24Cpin7: low",
                          " fastErase: on",     "       lpt: lpt1"};
  EXPECT_EQ(Session::panel_row(1), std::string(30, ' '));
  for (int k = 0; k < 8; ++k) {
    // Padding to the full 30 cells also proves that nothing is left over behind the value.
    std::string expect = labels[k];
    expect.resize(30, ' ');
    EXPECT_EQ(Session::panel_row(k + 2), expect);
  }
  EXPECT_EQ(Session::panel_row(10), "     DIPswitch Settings       ");
  // Pattern 1: U U D U D U D D U D U D, digit k under the mark of switch k.
  EXPECT_EQ(Session::panel_row(11),
            "  \xB3\xDF\xB3\xDF\xB3\xDC\xB3\xDF\xB3\xDC\xB3\xDF\xB3\xDC\xB3\xDC\xB3\xDF\xB3"
            "\xDC\xB3\xDF\xB3\xDC\xB3   ");
  EXPECT_EQ(Session::panel_row(12), "   1 2 3 4 5 6 7 8 9 0 1 2    ");
}

TEST(StartScreen, BoardLeftIdleAndPortsDerived) {
  Session s;
  // Cleared first, so that 889 and 890 can only come from the start-up, which derives them from
  // the data port 888 as +1 and +2.
  ps.port_status_addr = ps.port_control_addr = 0;
  s.run();
  EXPECT_TRUE(s.rig.socket_unpowered());
  EXPECT_EQ(ps.port_status_addr, 889);
  EXPECT_EQ(ps.port_control_addr, 890);
}

// The buffer text holds %d and %s, which would be swallowed or replaced if the panel used the text
// as a format string.
TEST(StatusPanel, TextsArePrintedAsTheyAre) {
  Rig rig;
  ps.buffer_state_text = "50%d%s.hex";
  ps.device_name = "AT29C010A (128)";
  ps.dip_pattern = dip_pattern_text(0);
  status_redraw();
  EXPECT_EQ(Session::panel_row(2), "    buffer: 50%d%s.hex        ");
  EXPECT_EQ(Session::panel_row(3), "    device: AT29C010A (128)   ");
  // Pattern 0 has bars but no switch marks: 2 blanks, 12 pairs of bar and blank, the last bar and
  // 3 blanks make 30 cells.
  std::string blank_row = "  ";
  for (int k = 0; k < 12; ++k) blank_row += "\xB3 ";
  EXPECT_EQ(Session::panel_row(11), blank_row + "\xB3   ");
  win_close(status_window);
}

TEST(StatusPanel, ALongFileNameIsCutToItsRow) {
  Rig rig;
  ps.buffer_state_text = "a_rather_long_image_name.hex";
  status_redraw();
  // The label takes 12 cells and the name is cut to 17, which leaves the last cell blank; the next
  // row must stay untouched by the rest of the name.
  EXPECT_EQ(Session::panel_row(2), "    buffer: a_rather_long_ima ");
  EXPECT_EQ(Session::panel_row(3), "    device: 27C64             ");
  win_close(status_window);
}

TEST(DipPatterns, RowsOfTheBoard) {
  // Switches 1 to 12, U = up, D = down.
  const std::pair<int, const char*> cases[] = {
      {1, "UUDUDUDDUDUD"},  {2, "UUDUDUDDUDUD"}, {3, "UUDDUUDUUDUD"}, {4, "DDUDUDUUUDUD"},
      {5, "DDDUDUDDUDUD"},  {6, "DDDDUUDUUDUD"}, {7, "DDUDUUDDDUUD"}, {9, "DDDDDDUUUDUD"},
      {10, "DDUDUUDUDUDU"}, {12, "DDUDUUDDDUDU"}, {0, "            "}};
  for (auto [number, switches] : cases) {
    // The expected text is one blank, 12 pairs of bar and mark, and a closing bar, 26 characters
    // in all. A switch that is up has the upper half block, one that is down the lower half block.
    std::string expect = " ";
    for (int k = 0; k < 12; ++k) {
      expect += '\xB3';
      expect += switches[k] == 'U' ? '\xDF' : switches[k] == 'D' ? '\xDC' : ' ';
    }
    expect += '\xB3';
    EXPECT_EQ(dip_pattern_text(number), expect) << "pattern " << number;
  }
}

TEST(Quit, NReturnsToTheBarAnyOtherKeyQuitsWithoutSettings) {
  TempDir dir;
  std::string before;
  {
    // A session without keys gives the screen to compare with; the block ends it before the next
    // one starts.
    Session s;
    s.run();
    before = s.screen();
  }
  for (uint16_t answer : {keys::of_char('n'), keys::of_char('N')}) {
    Session s;
    s.key(keys::Esc);
    s.key(answer);
    EXPECT_EQ(s.run(), -1);
    EXPECT_EQ(s.screen(), before);
  }
  for (uint16_t answer : {keys::of_char('y'), keys::Enter, keys::Esc}) {
    Session s;
    // The question is first declined and then asked again, so the answer is tested on a loop that
    // has already come back once. Esc opens the question and, as an answer, also quits.
    s.key(keys::Esc);
    s.key(keys::of_char('n'));
    s.key(keys::Esc);
    s.key(answer);
    EXPECT_EQ(s.run(), 0);
    EXPECT_FALSE(background_window.is_open);
    EXPECT_TRUE(s.rig.socket_unpowered());
    // Quitting through the question must not save; only File/Exit is expected to write the
    // settings, as the FileExit tests check.
    EXPECT_FALSE(dir.has("tarnset.dat"));
  }
}

TEST(Quit, QuestionShownInItsBox) {
  Session s;
  // No answer is queued, so the run stops with the question still on the screen.
  s.key(keys::Esc);
  s.run();
  EXPECT_EQ(Session::cells(25, 14, 24), " really Quit? ->N/n     ");
}

// One run of File/Exit: the keys that change settings, and the texts expected in the file. The
// port is written in hex, so 378 stands for 888 and 278 for 632.
struct ExitCase {
  const char* name;
  std::string keys;  // typed before Esc, "f", "e"; \x01 is Ctrl-End, \r Enter
  const char* port;
  const char* burn;
  const char* express;
};

TEST(FileExit, WritesTheSettingsFile) {
  const ExitCase cases[] = {
      {"defaults", "", "378", "30", "1"},
      {"lpt2", "o2", "278", "30", "1"},
      {"lpt2 and back", "o21", "378", "30", "1"},
      {"burn -5", "pb\x01-5\r", "378", "-5", "1"},
      {"normal", "pn", "378", "30", "0"},
  };
  for (const ExitCase& c : cases) {
    TempDir dir;
    Session s;
    for (char ch : c.keys) {
      if (ch == '\x01')
        s.key(keys::CtrlEnd);
      else if (ch == '\r')
        s.key(keys::Enter);
      else
        s.type(std::string(1, ch));
    }
    // The typed commands leave their pull-down open, and Esc goes back to the bar so that "fe"
    // reaches File and Exit. Without earlier keys the loop is already at the bar, where Esc would
    // ask the quit question instead.
    if (!c.keys.empty()) s.key(keys::Esc);
    s.type("fe");
    EXPECT_EQ(s.run(), 0) << c.name;
    EXPECT_TRUE(s.rig.socket_unpowered()) << c.name;
    EXPECT_FALSE(menu_bar.active) << c.name;
    EXPECT_FALSE(background_window.is_open) << c.name;
    EXPECT_EQ(dir.read("tarnset.dat"),
              std::string("port= ") + c.port + "\nburn= " + c.burn + "\nexpress= " + c.express +
                  "\nfast= 0\ne8751= 0\nc89= 0\ncheck_code= 85\n")
        << c.name;
  }
}

TEST(FileExit, RewritesAnEarlierFile) {
  TempDir dir;
  {
    std::FILE* f = std::fopen("tarnset.dat", "w");
    std::fputs("old contents that are longer than the new ones ...........\n", f);
    std::fclose(f);
  }
  Session s;
  s.type("fe");
  EXPECT_EQ(s.run(), 0);
  // rfind with position 0 tests for a prefix: the new text must start at the very beginning of the
  // file.
  EXPECT_EQ(dir.read("tarnset.dat").rfind("port= 378\n", 0), 0u);
  EXPECT_EQ(dir.read("tarnset.dat").find("old"), std::string::npos);
}

// Keeps what the screen showed during the pause.
struct PausePresenter : platform::VirtualPresenter {
  std::string shown;
  // The message is gone once the program has exited, so the screen is copied while the pause is
  // running. The base call comes first to keep the count in slept_ms.
  void sleep(unsigned ms) override {
    VirtualPresenter::sleep(ms);
    shown = platform::screen_text();
  }
};

TEST(FileExit, UnwritableFileShowsTheMessageAndStillExits) {
  TempDir dir;
  std::filesystem::create_directory(dir.path / "tarnset.dat");  // cannot be opened as a file
  Session s;
  PausePresenter vp;
  // From here keys must be pushed to vp, since those given to the Session go to the rig's own
  // presenter.
  platform::set_presenter(&vp);
  vp.push_keys("fe");
  const int status = s.run();
  // vp is destroyed before s, so the rig's presenter is put back first; otherwise the platform
  // would keep a pointer to a dead object during the Session's clean-up.
  platform::set_presenter(&s.rig.vp);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vp.slept_ms, 3000u);
  EXPECT_NE(vp.shown.find("unable to open file tarnset.dat"), std::string::npos);
  EXPECT_TRUE(s.rig.socket_unpowered());
}

TEST(Options, PortsAndTheHardwareTest) {
  struct Port {
    const char* keys;
    uint16_t data, status, control;
    const char* shown;
  };
  // The pull-down stays open after a choice, so "o21" picks lpt2 and then lpt1. Status and control
  // follow the data port: 632 gives 633 and 634.
  const Port cases[] = {{"o2", 632, 633, 634, "       lpt: lpt2"},
                        {"o21", 888, 889, 890, "       lpt: lpt1"}};
  for (const Port& c : cases) {
    Session s;
    s.type(c.keys);
    s.run();
    EXPECT_EQ(ps.port_data_addr, c.data) << c.keys;
    EXPECT_EQ(ps.port_status_addr, c.status) << c.keys;
    EXPECT_EQ(ps.port_control_addr, c.control) << c.keys;
    EXPECT_EQ(Session::panel_row(9).substr(0, 16), c.shown) << c.keys;
  }
}

TEST(Options, TesthardwareFindsTheBoardOnlyAtLpt1) {
  {
    Session s;
    s.type("ot");
    s.run();
    EXPECT_NE(s.screen().find("Hardware present"), std::string::npos);
  }
  {
    Session s;
    // Moving to lpt2 first takes the program away from the simulated board, so the same test
    // command must now report an error.
    s.type("o2t");
    s.run();
    EXPECT_NE(s.screen().find("hardware error :  Check Power and"), std::string::npos);
    EXPECT_EQ(s.screen().find("Hardware present"), std::string::npos);
  }
}

TEST(Options, ReadBreakToggles) {
  Session s;
  s.type("or");
  s.run();
  EXPECT_EQ(ps.read_break, 0);
  // Both sessions live to the end of the test and share the global state, so the first program is
  // torn down before the second starts.
  app_teardown();
  Session again;
  again.type("orr");
  again.run();
  EXPECT_EQ(ps.read_break, 1);
}

TEST(Actions, Only29cCommandsNeedAnAt29cDevice) {
  // At lpt2 there is no board: a board check shows its error and waits for a key.
  Session s;
  s.run();
  ps.port_data_addr = 632;
  ps.port_status_addr = 633;
  ps.port_control_addr = 634;
  for (int16_t item : {10, 11}) {
    const int reads = s.rig.vp.key_reads;
    ps.family = Flash29F;
    // until_key_wait is true when the command ended by itself and false when it was stopped at a
    // wait for a key. Items 10 and 11 are the identifier and erase commands for the 29C; with
    // another family they must return before the board check.
    EXPECT_TRUE(Session::until_key_wait([&] { dispatch(4, item); }));
    EXPECT_EQ(s.rig.vp.key_reads, reads);
    ps.family = FlashAT29C;
    EXPECT_FALSE(Session::until_key_wait([&] { dispatch(4, item); }));
    EXPECT_NE(s.screen().find("hardware error"), std::string::npos);
    // The stopped command leaves its error window open, and it is closed here so that the next
    // item starts without it.
    win_close(info_window);
  }
}

TEST(Actions, BoardCheckedEvenWithoutARoutine) {
  // Checkempty of a 28F has no routine, but the absent board is still reported.
  Session s;
  s.run();
  ps.family = Flash28F;
  ps.port_data_addr = 632;
  ps.port_status_addr = 633;
  ps.port_control_addr = 634;
  EXPECT_FALSE(Session::until_key_wait([&] { dispatch(4, 3); }));
  EXPECT_NE(s.screen().find("hardware error"), std::string::npos);
}

TEST(Actions, ClearBufferEmptiesAndShowsIt) {
  Session s;
  s.run();
  ps.buffer_state_text = "image.bin";
  // A byte other than 0 is needed to see the clearing, because the emptied buffer reads as 0x00.
  buffer_put_byte(5, 0xAB);
  dispatch(4, 8);
  EXPECT_EQ(buffer_get_byte(5), 0x00);
  EXPECT_EQ(ps.buffer_state_text, "empty");
  EXPECT_EQ(Session::panel_row(2).substr(0, 17), "    buffer: empty");
}

// The pull-downs hold their entries as the toolkit stores them: the hot key first,
// except in the Device menu, whose entries are shown whole.
TEST(Menus, EntriesAsStored) {
  Session s;
  s.run();
  const struct {
    const PickMenu& menu;
    std::vector<std::string> items;
    uint8_t hotkey_attr;
  } cases[] = {
      {file_menu,
       {"LLoadfile", "BLoadBin", "HLoadHexIN", "1LoadHexS1", "3LoadHexS3", "SSavebuffer",
        "XSavebufheX", "VViewbuffer", "EExit", "AAbout"},
       make_attr(12, 5)},
      {device_menu,
       {"24CXX", "27CXX", "28CXX", "28FXX", "29FXX", "16C84", "16F84", "12C50X", "16C6XX",
        "93CXX", "27xxx", "AT29Cxxx"},
       0},
      {progsettings_menu,
       {"EExpress", "NNormal", "BBurntime", "OOffset", "724Cpin7", "SPICSettings", "FFastErase"},
       make_attr(12, 5)},
      {action_menu,
       {"RRead", "PProgram", "CCheckempty", "MCoMpare", "8EraseF28", "9EraseF29", "IErasePIC",
        "BClearBuffer", "SCheckSumBuf", "dID Code 29C", "EErase 29C"},
       make_attr(12, 5)},
      {options_menu, {"1Lpt1", "2lpt2", "TTesthardware", "RReadBreak"}, make_attr(12, 5)},
  };
  for (const auto& c : cases) {
    std::vector<std::string> items;
    // The entry lists have no count; a null pointer ends them.
    for (const char* const* p = c.menu.items; *p != nullptr; ++p) items.push_back(*p);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(c.menu.hotkey_attr, c.hotkey_attr) << c.items[0];
  }
  std::vector<std::string> titles;
  for (const char* const* p = menu_bar.titles; *p != nullptr; ++p) titles.push_back(*p);
  EXPECT_EQ(titles, (std::vector<std::string>{"FFile", "DDevice", "PProgsettings", "AAction",
                                              "OOptions"}));
}

TEST(Dispatch, PairsWithoutARowDoNothing) {
  Session s;
  s.run();
  const std::string before = s.screen();
  const ProgramState saved = ps;
  // Most pairs lie just past the end of a menu, such as item 11 of the ten File entries or item 13
  // of the twelve devices. Item 0, menu 6 and the existing entry 1 of File must have no effect
  // either.
  for (auto [menu, item] : {std::pair<int16_t, int16_t>{1, 1}, {1, 0}, {1, 11}, {2, 13},
                            {3, 8}, {4, 12}, {5, 5}, {6, 1}})
    EXPECT_TRUE(Session::until_key_wait([&] { dispatch(menu, item); }));
  EXPECT_EQ(s.screen(), before);
  EXPECT_EQ(ps.device_name, saved.device_name);
  EXPECT_EQ(s.rig.vp.key_reads, 0);
}

TEST(ConfWindow, ClosedAfterACommandLeavesNoPicSelected) {
  for (uint16_t pic_mode : {0, 1}) {
    Session s;
    s.run();
    ps.pic_mode = pic_mode;
    // The window is opened by hand, as if a PIC had been selected, and any command then makes the
    // loop decide: with pic_mode 0 it closes the window and clears the flag, with 1 it keeps both.
    win_open(conf_window, 54, 17, 21, 7, "PIC conf status", make_attr(15, 9), make_attr(1, 7),
             make_attr(3, 4), 1);
    ps.pic_conf_shown = 1;
    s.type("o1");
    // The loop has already run once, so resume goes on with the new keys instead of starting the
    // program again.
    s.resume();
    EXPECT_EQ(conf_window.is_open, pic_mode) << pic_mode;
    EXPECT_EQ(ps.pic_conf_shown, pic_mode) << pic_mode;
  }
}

TEST(About, ShowsNameAndVersionUntilAKey) {
  {
    Session s;
    s.type("fa");
    s.run();
    EXPECT_TRUE(about_window.is_open);
    EXPECT_NE(s.screen().find("Tarn " TARN_VERSION), std::string::npos);
  }
  Session s;
  // The third key only closes the window; it need not be a command.
  s.type("fax");
  s.run();
  EXPECT_FALSE(about_window.is_open);
  EXPECT_EQ(s.screen().find("Tarn " TARN_VERSION), std::string::npos);
}

}  // namespace
