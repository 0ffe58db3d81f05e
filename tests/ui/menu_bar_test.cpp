// The menu bar: title layout, movement along the bar and between pull-downs, hot keys,
// clicks, resuming into the last pull-down, and closing.
#include <cstring>
#include <vector>

#include "ui/menu_bar.h"
#include "ui/toolkit_fixture.h"

namespace {

// Drives menu_bar_run with queued keys and clicks, then compares the menu and item numbers it
// returns, the cells left on the screen and the state kept in the MenuBar. SetUp ties five
// pull-downs to five titles through an array of pointers, and run() queues a whole dialogue before
// its one call. Menus and items count from 1; menu 0 with item -1 means the user left by Esc. A
// choice leaves its pull-down open and its title in bar.current, so later runs in the same test
// start from there until menu_bar_close.
const uint8_t kBarA = make_attr(15, 1), kTitleA = make_attr(14, 1), kSelA = make_attr(14, 4),
              kBarHotA = make_attr(10, 1);
const uint8_t kItemHotA = make_attr(12, 5);

// The first character of an entry is its hot key and is not drawn: FFile appears as File, four
// columns wide, and opens with f.
const char* const kTitles[] = {"FFile", "DDevice", "PProgsettings", "AAction", "OOptions", nullptr};
const char* const kProg[] = {"EExpress",     "NNormal",      "BBurntime",  "OOffset",
                             "724Cpin7",     "SPICSettings", "FFastErase", nullptr};
// The hot key's case picks the letter to colour: dID Code 29C marks the d of Code, not the D of
// ID. It is item 10, reached by a then d.
const char* const kAction[] = {"RRead",        "PProgram",    "CCheckempty",  "MCoMpare",
                               "8EraseF28",    "9EraseF29",   "IErasePIC",    "BClearBuffer",
                               "SCheckSumBuf", "dID Code 29C", "EErase 29C", nullptr};
const char* const kOptions[] = {"1Lpt1", "2lpt2", "TTesthardware", "RReadBreak", nullptr};

using Keys = std::vector<uint16_t>;

class MenuBarTest : public ToolkitTest {
 protected:
  // The pull-downs are defined before the bar that points to them. The Device list (i == 1) gets
  // hot colour 0, which turns hot keys off, so its strings are shown from their first character.
  void SetUp() override {
    ToolkitTest::SetUp();
    const char* const* items[] = {kFileItems, kDeviceItems, kProg, kAction, kOptions};
    for (int i = 0; i < 5; ++i)
      define_pulldown(menus[i], items[i], i == 1 ? 0 : kItemHotA);
    for (int i = 0; i < 5; ++i) pulldowns[i] = &menus[i];
    menu_bar_define(bar, kBarA, kTitleA, kSelA, kTitles, kBarHotA, pulldowns);
  }
  // The bar goes first, since closing it also takes down a pull-down that a choice left open.
  // pick_close returns 1 for a menu that is not open, so the loop need not know which one was
  // used.
  void TearDown() override {
    menu_bar_close(bar);
    for (PickMenu& m : menus) pick_close(m);
    ToolkitTest::TearDown();
  }
  static void define_pulldown(PickMenu& m, const char* const* items, uint8_t hot) {
    // 0x63 combines the exit bits for Esc (0x01), PgUp (0x02), function keys (0x20) and Ctrl-C
    // (0x40). Left and Right are not among them, although they must leave a pull-down when it
    // hangs from the bar.
    pick_define(m, nullptr, make_attr(14, 3), make_attr(1, 3), make_attr(15, 5), make_attr(15, 1),
                make_attr(7, 5), 0x63, 2, items, hot);
  }
  struct Result {
    uint16_t status;
    int16_t menu, item;
  };
  Result run(const Keys& keys) {
    for (uint16_t k : keys) vp.push_key(k);
    // 99 is no menu or item of these bars, so outputs that the run failed to set show up as a
    // mismatch.
    Result r{0, 99, 99};
    r.status = menu_bar_run(bar, r.menu, r.item);
    return r;
  }
  static void expect(const Result& r, int menu, int item) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.menu, menu);
    EXPECT_EQ(r.item, item);
  }

  PickMenu menus[5];
  PickMenu* pulldowns[6] = {};
  MenuBar bar;
};

TEST_F(MenuBarTest, TitlesAreLaidOutAndDrawn) {
  expect(run({keys::Esc}), 0, -1);
  // The titles show 35 letters, leaving 45 of 80 columns: a margin of 8 and gaps of 7. File starts
  // at 9, Device at 9 + 4 + 7 = 20, Progsettings at 20 + 6 + 7 = 33.
  struct Title {
    int col;
    const char* shown;
  } titles[] = {{9, "File"}, {20, "Device"}, {33, "Progsettings"}, {52, "Action"}, {65, "Options"}};
  for (const Title& t : titles) EXPECT_EQ(text(t.col, 1, static_cast<int>(strlen(t.shown))), t.shown);
  // The highlighted title is in one colour throughout; its hot key does not stand out as it does
  // on the others.
  for (int col = 9; col <= 12; ++col) EXPECT_EQ(attr(col, 1), kSelA) << col;
  EXPECT_EQ(attr(20, 1), kBarHotA);  // D of Device
  EXPECT_EQ(attr(21, 1), kTitleA);
  EXPECT_EQ(attr(33, 1), kBarHotA);
  EXPECT_EQ(attr(1, 1), kBarA);
  EXPECT_EQ(attr(80, 1), kBarA);
  EXPECT_EQ(ch(8, 1), ' ');
  EXPECT_EQ(bar.current, 0);
  EXPECT_EQ(platform::con_attr(), 0x07);
  EXPECT_EQ(vp.cursor, platform::CursorShape::Normal);
}

TEST_F(MenuBarTest, KeysMoveAndChoose) {
  const uint16_t d = keys::of_char('d'), D = keys::of_char('D');
  // Left and Right wrap: Left from File lands on Options, and five Lefts come back to File. An
  // open pull-down takes one Esc to close, and the bar a second one to end the run.
  struct Case {
    Keys keys;
    int menu, item;
  } cases[] = {
      {{d, keys::Enter}, 2, 1},
      {{D, keys::Down, keys::Enter}, 2, 2},
      {{0x2000 /* Alt-D */, keys::Esc}, 0, -1},
      {{keys::Down, keys::Enter}, 1, 1},
      {{keys::Left, keys::Enter, keys::Enter}, 5, 1},
      {{keys::Left, keys::Right, keys::Enter, keys::Enter}, 1, 1},
      {{keys::Left, keys::Left, keys::Left, keys::Left, keys::Left, keys::Enter, keys::Enter}, 1, 1},
      {{keys::Enter, keys::Right, keys::Enter}, 2, 1},
      {{keys::Enter, keys::Left, keys::Enter}, 5, 1},
      {{keys::Enter, keys::Right, keys::Right, keys::Down, keys::Enter}, 3, 2},
      {{keys::Enter, keys::Esc, keys::Esc}, 0, -1},
      {{keys::Enter, keys::Esc, keys::Right, keys::Enter, keys::Enter}, 2, 1},
      {{keys::Up, keys::PgUp, keys::End, keys::Esc}, 0, -1},
      {{keys::of_char('a'), keys::of_char('d')}, 4, 10},
      {{keys::of_char('o'), keys::of_char('t')}, 5, 3},
      {{keys::Enter, keys::PgUp, keys::F5, keys::CtrlC, keys::Enter}, 1, 1},
      {{keys::Enter, d, keys::Enter}, 1, 1},  // no File item has the hot key d
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first key " << std::hex << c.keys[0] << " keys "
                                    << std::dec << c.keys.size());
    // Starts every case on a fresh bar, since a choice in the case before would make this run
    // resume in its pull-down. The pair also stays in balance with the framework's own SetUp and
    // TearDown.
    TearDown();
    SetUp();
    expect(run(c.keys), c.menu, c.item);
    EXPECT_EQ(vp.pending(), 0u);
    EXPECT_EQ(vp.beeps, 0);
  }
}

// Under the bar a pull-down ignores PgUp and F5 and leaves on Left or Right, so its exit set
// differs during the run. The defined set must be back afterwards.
TEST_F(MenuBarTest, PullDownsGetTheirExitKeysBack) {
  expect(run({keys::Enter, keys::Enter}), 1, 1);
  for (const PickMenu& m : menus) EXPECT_EQ(m.exit_keys, 0x63);
}

TEST_F(MenuBarTest, EscInPullDownClosesItAndKeepsTitle) {
  fill_pattern();
  const auto before = snapshot();
  bool checked = false;
  vp.push_key(keys::of_char('p'));
  vp.push_key(keys::Esc);
  // Called at the first key wait after p and Esc are used up, which is the moment to look at the
  // bar between pull-down and exit. The flag checked proves that this wait came.
  vp.on_empty = [&] {
    // Back at the bar level: Progsettings highlighted, its pull-down gone.
    EXPECT_EQ(attr(33, 1), kSelA);
    const auto now = snapshot();
    // A row has 80 cells, so index 80 is the start of row 2; row 1 still holds the bar.
    for (size_t i = 80; i < now.size(); ++i) EXPECT_EQ(now[i].ch, before[i].ch) << i;
    checked = true;
    return keys::Esc;
  };
  Result r{0, 0, 0};
  r.status = menu_bar_run(bar, r.menu, r.item);
  expect(r, 0, -1);
  EXPECT_TRUE(checked);
  EXPECT_EQ(bar.current, 0);
}

TEST_F(MenuBarTest, ChoiceLeavesPullDownAndNextRunResumesInIt) {
  fill_pattern();
  const auto original = snapshot();
  expect(run({keys::of_char('f'), keys::of_char('s')}), 1, 6);
  EXPECT_EQ(bar.current, 1);
  EXPECT_EQ(menus[0].left, 9);
  EXPECT_EQ(ch(9, 2), 0xC9);
  // The frame's top is on row 2, so item n is on row 2 + n: item 6 on row 8.
  EXPECT_EQ(attr(11, 8), make_attr(15, 1));  // item 6 highlighted

  const int reads = vp.key_reads;
  expect(run({keys::Enter}), 1, 6);  // straight back into File, item 6
  // One read for one Enter: the run went into the pull-down without needing a key to open it.
  EXPECT_EQ(vp.key_reads, reads + 1);
  expect(run({keys::Down, keys::Enter}), 1, 7);

  // Closing the bar also closes File's pull-down (left becomes 0) and brings back the screen from
  // before the first run. A second close finds nothing to do and returns 1.
  EXPECT_EQ(menu_bar_close(bar), 0);
  EXPECT_TRUE(same(snapshot(), original));
  EXPECT_EQ(menus[0].left, 0);
  EXPECT_EQ(bar.saved_line, nullptr);
  EXPECT_EQ(menu_bar_close(bar), 1);
}

TEST_F(MenuBarTest, EscInResumedPullDownEndsTheResume) {
  expect(run({keys::of_char('a'), keys::Enter}), 4, 1);
  // The run begins inside Action's pull-down: the first Esc closes it and clears bar.current, the
  // second leaves the bar. The highlight stays on Action, but the next run ignores it.
  expect(run({keys::Esc, keys::Esc}), 0, -1);
  EXPECT_EQ(bar.current, 0);
  EXPECT_EQ(menus[3].left, 0);
  EXPECT_EQ(attr(52, 1), kSelA);  // the bar rests on Action
  // The next run starts at the bar level on the first title.
  expect(run({keys::Enter, keys::Enter}), 1, 1);
}

// bar.current alone does not resume a pull-down; it must still be open. Otherwise the run waits at
// the bar level with that title highlighted, and Enter is needed to pull it down.
TEST_F(MenuBarTest, ResumeWithoutItsPullDownStartsOnThatTitle) {
  expect(run({keys::of_char('a'), keys::Enter}), 4, 1);
  pick_close(menus[3]);  // the pull-down is no longer on the screen
  expect(run({keys::Esc}), 0, -1);
  EXPECT_EQ(bar.current, 4);  // Esc at the bar level leaves it
  EXPECT_EQ(attr(52, 1), kSelA);
  expect(run({keys::Enter, keys::Down, keys::Enter}), 4, 2);
}

TEST_F(MenuBarTest, ClicksOnTitlesOpenTheirMenus) {
  mouse_on();
  struct Case {
    Keys before;  // keys before the click
    int cx;
    int menu, item;
  } cases[] = {
      {{}, 20, 2, 1},                       // on "Device" at the bar level
      {{keys::of_char('f')}, 53, 4, 1},     // on "Action" with File pulled down
      {{keys::of_char('f')}, 15, 1, 1},     // between titles: File again
      {{keys::of_char('f')}, 70, 5, 1},     // last letter of "Options", column 71
      {{keys::of_char('f')}, 71, 1, 1},     // just past it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cx);
    TearDown();
    SetUp();
    mouse_on();
    for (uint16_t k : c.before) vp.push_key(k);
    // Clicks count columns and rows from 0, the screen checks from 1: cx 20 is column 21, the e of
    // Device. The click just opens the menu, and the Enter after it takes item 1.
    vp.push_click(0, c.cx, 0);
    vp.push_key(keys::Enter);
    Result r{0, 0, 0};
    r.status = menu_bar_run(bar, r.menu, r.item);
    expect(r, c.menu, c.item);
    EXPECT_EQ(vp.pending(), 0u);
  }
}

TEST_F(MenuBarTest, ClickOnAnItemOfThePullDownChoosesIt) {
  mouse_on();
  vp.push_key(keys::of_char('o'));
  vp.push_click(0, 66, 3);  // Options pull-down at column 65: item 2 on 0-based row 3
  expect(run({}), 5, 2);
}

TEST_F(MenuBarTest, RightClickAndF1AtBarLevelBeep) {
  mouse_on();
  vp.push_click(1, 20, 0);
  // One beep is for the right click and one for F1, which has no help handler here. Neither ends
  // the run; Esc does.
  expect(run({keys::F1, keys::Esc}), 0, -1);
  EXPECT_EQ(vp.beeps, 2);
}

TEST_F(MenuBarTest, HelpHandlerGetsTheTitleNumber) {
  // Static, so that the handler can set it without a capture. It is cleared by assignment because
  // the initial value applies just once per process.
  static int16_t asked;
  asked = 0;
  bar.help_handler = [](int16_t n) { asked = n; };
  expect(run({keys::Right, keys::Right, keys::F1, keys::Esc}), 0, -1);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(vp.beeps, 0);
}

// A refusal returns 1, leaves the caller's menu number alone, draws nothing and reads no key, so
// the queued Enter stays unread. A bar needs at least two titles.
TEST_F(MenuBarTest, NotActiveOrTooFewTitlesRefuses) {
  MenuBar idle;
  Result r{0, 7, 7};
  EXPECT_EQ(menu_bar_run(idle, r.menu, r.item), 1);
  EXPECT_EQ(menu_bar_close(idle), 1);
  EXPECT_EQ(r.menu, 7);

  fill_pattern();
  const auto before = snapshot();
  const char* const one[] = {"AAlone", nullptr};
  MenuBar small;
  menu_bar_define(small, kBarA, kTitleA, kSelA, one, kBarHotA, pulldowns);
  vp.push_key(keys::Enter);
  EXPECT_EQ(menu_bar_run(small, r.menu, r.item), 1);
  EXPECT_EQ(small.saved_line, nullptr);
  EXPECT_EQ(vp.key_reads, 0);
  EXPECT_TRUE(same(snapshot(), before));
  menu_bar_close(small);
}

// A bar of three titles whose middle one has no pull-down, beside the bar of the base class, which
// is defined but not run.
class SmallBarTest : public MenuBarTest {
 protected:
  void SetUp() override {
    MenuBarTest::SetUp();
    define_pulldown(a, kOptions, kItemHotA);
    define_pulldown(c, kOptions, kItemHotA);
    menu_bar_define(small, kBarA, kTitleA, kSelA, kSmallTitles, kBarHotA, small_pulldowns);
  }
  void TearDown() override {
    menu_bar_close(small);
    pick_close(a);
    pick_close(c);
    MenuBarTest::TearDown();
  }
  Result run_small(const Keys& keys) {
    for (uint16_t k : keys) vp.push_key(k);
    Result r{0, 99, 99};
    r.status = menu_bar_run(small, r.menu, r.item);
    return r;
  }
  static constexpr const char* kSmallTitles[] = {"AAa", "BBb", "CCc", nullptr};
  PickMenu a, c;
  // Null means that B itself is the choice; it does not end the array, as C after it still opens.
  PickMenu* small_pulldowns[3] = {&a, nullptr, &c};
  MenuBar small;
};

TEST_F(SmallBarTest, TitleWithoutPullDown) {
  const uint16_t c_key = keys::of_char('c'), b_key = keys::of_char('b');
  // Item 0 reports a title chosen without a pull-down. Coming to B from an open pull-down keeps
  // the pull-down mode: a further Right opens C at once, so Down and Enter there give item 2.
  struct Case {
    Keys keys;
    int menu, item;
    int beeps;
  } cases[] = {
      {{keys::Right, keys::Enter}, 2, 0, 0},
      {{b_key}, 2, 0, 0},
      {{keys::Right, keys::Down, keys::Esc}, 0, -1, 0},
      {{keys::Enter, keys::Right, keys::Enter}, 2, 0, 0},
      {{keys::Enter, keys::Right, keys::Right, keys::Down, keys::Enter}, 3, 2, 0},
      {{keys::Enter, keys::Right, keys::Left, keys::Enter}, 1, 1, 0},
      {{keys::Enter, keys::Right, keys::Esc}, 0, -1, 0},
      {{keys::Enter, keys::Right, c_key, keys::Enter}, 3, 1, 0},
      {{keys::Enter, keys::Right, keys::F1, keys::Up, keys::Enter}, 2, 0, 1},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(testing::Message() << "keys " << cs.keys.size() << " first " << std::hex
                                    << cs.keys[0]);
    TearDown();
    SetUp();
    expect(run_small(cs.keys), cs.menu, cs.item);
    EXPECT_EQ(vp.pending(), 0u);
    EXPECT_EQ(vp.beeps, cs.beeps);
  }
}

TEST_F(SmallBarTest, WidePullDownIsShiftedLeft) {
  const char* const wide[] = {"Xa pull-down item that is rather wide", "Yshort", nullptr};
  define_pulldown(c, wide, kItemHotA);
  // Three titles of 2 shown characters: gap 18, margin 19, columns 20, 40 and 60.
  EXPECT_EQ(c.width, 40);
  expect(run_small({keys::Left, keys::Enter, keys::Enter}), 3, 1);
  // At its title's column 60 the menu would reach 60 + 40 - 1 = 99. It moves left to 80 - 40 + 1 =
  // 41, which puts its right edge on column 80.
  const int left = 80 - c.width + 1;
  EXPECT_EQ(c.left, left);
  EXPECT_EQ(ch(left, 2), 0xC9);
  EXPECT_EQ(ch(80, 2), 0xBB);
}

}  // namespace
