// Pick menus: layout, hot keys, movement, exit keys and mouse clicks.
#include <vector>

#include "ui/pick_menu.h"
#include "ui/toolkit_fixture.h"

namespace {

// Defines a PickMenu, shows it with pick_open and feeds pick_run queued keys or clicks, checking
// the result, the drawn cells and what the menu keeps. A positive result is the item chosen, a
// negative one the exit that ended the run, and 0 means the menu was not on the screen. pick_run
// leaves the menu open and its highlight in place, so a second run goes on from there; pick_close
// puts back the cells beneath. Defining the menu again returns the highlight to item 1.
const uint8_t kTitleA = make_attr(14, 3), kFrameA = make_attr(1, 3), kItemA = make_attr(15, 5),
              kSelA = make_attr(15, 1), kDisA = make_attr(7, 5), kHotA = make_attr(12, 5);

class PickMenuTest : public ToolkitTest {
 protected:
  // The parameter m hides the fixture's own m. The default exit set 0x63 lets Esc, PgUp, function
  // keys and Ctrl-C leave; PgDn, Left and Right are ignored.
  uint16_t define(PickMenu& m, const char* const* items, const char* title = nullptr,
                  uint8_t hot = kHotA, uint8_t exit_keys = 0x63, uint8_t style = 2) {
    return pick_define(m, title, kTitleA, kFrameA, kItemA, kSelA, kDisA, exit_keys, style, items,
                       hot);
  }
  void TearDown() override {
    pick_close(m);
    ToolkitTest::TearDown();
  }
  // Shows the File menu at (26, 2), queues the keys and runs it.
  int16_t run_file(const std::vector<uint16_t>& keys) {
    // Defining anew makes the run start on item 1 with all items enabled, whatever ran before.
    // Tests that show the menu a second time close it first.
    define(m, kFileItems);
    pick_open(m, 26, 2);
    for (uint16_t k : keys) vp.push_key(k);
    return pick_run(m);
  }
  PickMenu m;
};

TEST_F(PickMenuTest, DefineComputesSizeAndValidity) {
  EXPECT_EQ(define(m, kFileItems), 0);
  // Width is the longest shown text plus 4, height the items plus 2: SavebufheX has 10 letters,
  // giving 14, and ten items give 12.
  EXPECT_EQ(m.width, 14);
  EXPECT_EQ(m.height, 12);
  EXPECT_EQ(m.current, 1);
  // Bit n - 1 enables item n; define sets all 31 bits, also those beyond the last item.
  EXPECT_EQ(m.enabled_mask, 0x7FFFFFFFu);
  EXPECT_EQ(define(m, kDeviceItems, "24CXX", 0), 0);
  EXPECT_EQ(m.width, 13);  // title 5 + 4 = 9 beats "AT29Cxxx"
  EXPECT_EQ(m.height, 14);

  const char* const one[] = {"only", nullptr};
  const char* const wide[] = {"a", "01234567890123456789012345678901234567890123456789012345678901234567890123456", nullptr};
  // A result of 1 reports an unusable size or style. With hot colour 0 the wide text counts in
  // full: 77 characters + 4 = 81, one more than the screen has. Styles 1 to 3 are accepted, 0 and
  // 4 are not.
  struct Case {
    const char* const* items;
    const char* title;
    uint8_t style;
    uint16_t result;
  } cases[] = {
      {one, nullptr, 2, 1},                // a single item: height 3
      {kFileItems, nullptr, 0, 1},         {kFileItems, nullptr, 4, 1},
      {kFileItems, nullptr, 3, 0},         {wide, nullptr, 2, 1},
      {kDeviceItems, "hex files", 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(define(m, c.items, c.title, 0, 0x63, c.style), c.result)
        << (c.title ? c.title : "-") << " style " << int(c.style);
}

TEST_F(PickMenuTest, ItemsShowHotKeysAndHighlight) {
  define(m, kFileItems);
  ASSERT_EQ(pick_open(m, 26, 2), 0);
  EXPECT_EQ(ch(26, 2), 0xC9);
  // The far corner is at column 26 + 14 - 1 = 39 and row 2 + 12 - 1 = 13.
  EXPECT_EQ(ch(39, 13), 0xBC);
  // Item 1 highlighted: the whole line in selected_attr, no separate hot-key colour.
  EXPECT_EQ(text(27, 3, 12), " Loadfile   ");
  for (int col = 27; col <= 38; ++col) EXPECT_EQ(attr(col, 3), kSelA);
  // Item 2, "LoadBin": its B in the hot-key colour.
  EXPECT_EQ(text(27, 4, 12), " LoadBin    ");
  // Text begins two columns right of the frame's left edge, at 28, so the B after four letters is
  // at 32.
  EXPECT_EQ(attr(32, 4), kHotA);
  EXPECT_EQ(attr(28, 4), kItemA);
  // Item 7, "SavebufheX": the final X is the hot key.
  EXPECT_EQ(text(28, 9, 10), "SavebufheX");
  EXPECT_EQ(attr(37, 9), kHotA);
  EXPECT_EQ(attr(28, 9), kItemA);
}

TEST_F(PickMenuTest, HotKeyMatchIsCaseExactForTheLetterShown) {
  const char* const action[] = {"dID Code 29C", "EErase 29C", nullptr};
  define(m, action);
  // Moves the highlight off item 1, whose row would otherwise be in the selected colour and hide
  // the hot-key colour tested here.
  m.current = 2;
  ASSERT_EQ(pick_open(m, 10, 5), 0);
  EXPECT_EQ(text(12, 6, 11), "ID Code 29C");
  // The shown text ID Code has D at offset 1 and d at offset 5. Case matters for the letter
  // coloured, but not for the key pressed: s and S choose the same item in KeysChooseItems.
  EXPECT_EQ(attr(12 + 5, 6), kHotA);  // the d of Code
  EXPECT_EQ(attr(12 + 1, 6), kItemA);
}

TEST_F(PickMenuTest, KeysChooseItems) {
  using K = std::vector<uint16_t>;
  const uint16_t s = keys::of_char('s'), S = keys::of_char('S');
  // An exit returns minus its bit: Esc -1, PgUp -2, function keys -32, Ctrl-C -64. Up from item 1
  // wraps to 10 and Down from 10 to 1. Ignored keys are followed by Enter, which shows that the
  // highlight has not moved.
  struct Case {
    K keys;
    int16_t result;
  } cases[] = {
      {{keys::Enter}, 1},
      {{s}, 6},
      {{S}, 6},
      {{keys::of_char('3')}, 5},
      {{keys::of_char('q'), keys::Enter}, 1},  // no such hot key
      {{keys::Down, keys::Down, keys::Enter}, 3},
      {{keys::Up, keys::Enter}, 10},
      {{keys::Up, keys::Up, keys::Enter}, 9},
      {{keys::Up, keys::Down, keys::Enter}, 1},
      {{keys::Esc}, -1},
      {{keys::PgUp}, -2},
      {{keys::PgDn, keys::Left, keys::Right, keys::Enter}, 1},
      {{keys::F5}, -32},
      {{keys::F2}, -32},
      {{keys::F10}, -32},
      {{keys::F11}, -32},
      {{keys::F12}, -32},
      {{keys::CtrlC}, -64},
      {{keys::AltM, keys::Home, keys::Enter}, 1},
  };
  for (const Case& c : cases) {
    toolkit_reset();
    pick_close(m);
    EXPECT_EQ(run_file(c.keys), c.result) << "first key " << std::hex << c.keys[0];
    EXPECT_EQ(vp.pending(), 0u);
  }
  EXPECT_EQ(vp.beeps, 0);
}

TEST_F(PickMenuTest, ExitKeysNotInTheSetAreIgnored) {
  struct Case {
    uint8_t exit_keys;
    uint16_t key;
    int16_t result;
  } cases[] = {
      {0x00, keys::Esc, 1},  {0x01, keys::Esc, -1},   {0x04, keys::PgDn, -4},
      {0x08, keys::Left, -8}, {0x10, keys::Right, -16}, {0x00, keys::CtrlC, 1},
      {0x00, keys::F5, 1},   {0x00, keys::PgUp, 1},
  };
  for (const Case& c : cases) {
    pick_close(m);
    define(m, kFileItems, nullptr, kHotA, c.exit_keys);
    pick_open(m, 26, 2);
    vp.push_key(c.key);
    // Enter tells the outcomes apart: if the key was ignored, Enter chooses item 1; if it ended
    // the run, Enter stays in the queue and is drained before the next case.
    vp.push_key(keys::Enter);
    EXPECT_EQ(pick_run(m), c.result) << std::hex << c.key << " bits " << int(c.exit_keys);
    while (vp.pending()) vp.read_key();
  }
}

TEST_F(PickMenuTest, StandardKeyboardHasNoF11OrF12) {
  // F11 and F12 exist just on enhanced keyboards. Here they are passed over and Enter chooses item
  // 1, while F10 still leaves with -32.
  vp.enhanced = false;
  EXPECT_EQ(run_file({keys::F11, keys::F12, keys::Enter}), 1);
  pick_close(m);
  EXPECT_EQ(run_file({keys::F10}), -32);
}

TEST_F(PickMenuTest, DisabledItemsAreSkippedAndCannotBeChosen) {
  define(m, kFileItems);
  // Masked after define, which enables everything, and before pick_open, which draws the disabled
  // colour.
  m.enabled_mask &= ~(1u << 1);  // item 2
  m.enabled_mask &= ~(1u << 9);  // item 10
  pick_open(m, 26, 2);
  EXPECT_EQ(attr(28, 4), kDisA);
  EXPECT_EQ(attr(32, 4), kDisA);  // no hot-key colour on a disabled item
  // The hot key b belongs to the disabled item 2 and does nothing; Down then goes from 1 straight
  // to 3.
  for (uint16_t k : {keys::of_char('b'), keys::Down, keys::Enter}) vp.push_key(k);
  EXPECT_EQ(pick_run(m), 3);
  for (uint16_t k : {keys::Up, keys::Up, keys::Enter}) vp.push_key(k);
  EXPECT_EQ(pick_run(m), 9);  // 3 -> 1 -> 9, skipping 2 and 10
}

TEST_F(PickMenuTest, OpenMovesOffADisabledCurrentItem) {
  define(m, kFileItems);
  m.current = 2;
  m.enabled_mask &= ~(1u << 1);
  pick_open(m, 26, 2);
  // The highlight may not rest on a disabled item, so opening moves it on to the next enabled one,
  // shown on row 2 + 3 = 5.
  EXPECT_EQ(m.current, 3);
  EXPECT_EQ(attr(28, 5), kSelA);
}

TEST_F(PickMenuTest, TwelveItemsWithoutHotKeysIgnoreLetters) {
  define(m, kDeviceItems, "24CXX", 0);
  pick_open(m, 26, 2);
  for (char c : {'a', '2', 'A', 'x'}) vp.push_key(keys::of_char(c));
  vp.push_key(keys::Down);
  vp.push_key(keys::Enter);
  EXPECT_EQ(pick_run(m), 2);
  EXPECT_EQ(text(30, 2, 5), "24CXX");  // title centred: g = (13 - 5) / 2 = 4
}

TEST_F(PickMenuTest, HighlightRemainsBetweenRuns) {
  EXPECT_EQ(run_file({keys::Down, keys::Down, keys::Enter}), 3);
  // No define in between: the highlight is kept in the menu and survives closing and reopening.
  pick_close(m);
  pick_open(m, 26, 2);
  vp.push_key(keys::Enter);
  EXPECT_EQ(pick_run(m), 3);
}

TEST_F(PickMenuTest, F1CallsHelpOrBeeps) {
  EXPECT_EQ(run_file({keys::F1, keys::Enter}), 1);
  EXPECT_EQ(vp.beeps, 1);
  pick_close(m);
  static int16_t helped;
  helped = 0;
  define(m, kFileItems);
  m.help_handler = [](int16_t item) { helped = item; };
  pick_open(m, 26, 2);
  for (uint16_t k : {keys::Down, keys::F1, keys::Enter}) vp.push_key(k);
  // F1 calls the handler with the highlighted item and the run goes on. The handler replaces the
  // beep, so the count stays at the 1 from the run without a handler.
  EXPECT_EQ(pick_run(m), 2);
  EXPECT_EQ(helped, 2);
  EXPECT_EQ(vp.beeps, 1);
}

TEST_F(PickMenuTest, ClicksOnItemsChooseAndOthersAreIgnored) {
  // Menu at (26, 2), 14 x 12: items on 0-based rows 2..11, columns 26..37.
  struct Case {
    int cx, cy;
    int16_t result;  // 0: ignored (then Enter gives item 1)
  } cases[] = {
      {26, 2, 1},  {37, 11, 10}, {30, 7, 6},  {38, 4, 0}, {25, 4, 0},
      {30, 1, 0},  {30, 12, 0},  {5, 20, 0},  {30, 0, 0},
  };
  mouse_on();
  for (const Case& c : cases) {
    pick_close(m);
    define(m, kFileItems);
    pick_open(m, 26, 2);
    vp.push_click(0, c.cx, c.cy);
    vp.push_key(keys::Enter);
    EXPECT_EQ(pick_run(m), c.result ? c.result : 1) << c.cx << "," << c.cy;
    // A click that chooses ends the run before Enter is read, leaving one key; an ignored click
    // lets Enter be used up.
    EXPECT_EQ(vp.pending(), c.result ? 1u : 0u);
    while (vp.pending()) vp.read_key();
  }
}

TEST_F(PickMenuTest, ClickOnDisabledItemIgnoredRightClickLeaves) {
  mouse_on();
  define(m, kFileItems);
  m.enabled_mask &= ~(1u << 3);  // item 4, row 5 (0-based)
  pick_open(m, 26, 2);
  vp.push_click(0, 30, 5);
  vp.push_click(1, 30, 5);
  // The left click on the disabled item is passed over, and the right click leaves with the same
  // result as Esc wherever the highlight is.
  EXPECT_EQ(pick_run(m), -1);
  EXPECT_EQ(m.current, 1);
}

TEST_F(PickMenuTest, ClickOnBarLineOnlyCountsFromTheBar) {
  mouse_on();
  define(m, kFileItems);
  pick_open(m, 26, 2);
  // This global tells pick_run that the menu hangs from a bar, so a click on the top line ends the
  // run with -128 for the bar to handle. Without it such a click is ignored. It must go back to 0,
  // as later tests share it.
  pulldown_from_bar = 1;
  vp.push_click(0, 40, 0);
  EXPECT_EQ(pick_run(m), -128);
  pulldown_from_bar = 0;
}

TEST_F(PickMenuTest, MenuThatDoesNotFitIsNotShown) {
  fill_pattern();
  const auto before = snapshot();
  define(m, kFileItems);
  EXPECT_EQ(pick_open(m, 70, 2), 1);  // 70 + 14 - 1 = 83
  EXPECT_EQ(pick_open(m, 26, 15), 1);  // 15 + 12 - 1 = 26
  vp.push_key(keys::Enter);
  // Running a menu that is not shown returns 0 at once instead of waiting for keys the user could
  // not relate to anything.
  EXPECT_EQ(pick_run(m), 0);
  EXPECT_EQ(vp.key_reads, 0);
  EXPECT_EQ(pick_close(m), 1);
  EXPECT_TRUE(same(snapshot(), before));
}

TEST_F(PickMenuTest, CloseRestoresOnceAndReopenSavesOnce) {
  fill_pattern();
  const auto before = snapshot();
  define(m, kFileItems);
  ASSERT_EQ(pick_open(m, 26, 2), 0);
  // A second save would store the menu's own cells, and closing would then paint the menu back
  // instead of the pattern.
  ASSERT_EQ(pick_open(m, 26, 2), 0);  // redraw only
  EXPECT_EQ(pick_close(m), 0);
  EXPECT_TRUE(same(snapshot(), before));
  EXPECT_EQ(pick_close(m), 1);
  EXPECT_EQ(m.saved_cells, nullptr);
  EXPECT_EQ(m.left, 0);
}

TEST_F(PickMenuTest, SingleItemMenuStillRuns) {
  const char* const one[] = {"only", nullptr};
  // The 1 from define is a report and does not block the menu: it can still be opened and run.
  EXPECT_EQ(define(m, one, nullptr, 0), 1);
  ASSERT_EQ(pick_open(m, 5, 5), 0);
  vp.push_key(keys::Enter);
  EXPECT_EQ(pick_run(m), 1);
}

TEST_F(PickMenuTest, MenuWithoutEnabledItemsOnlyExits) {
  mouse_on();
  define(m, kFileItems);
  m.enabled_mask = 0;
  pick_open(m, 26, 2);
  for (int col = 27; col <= 38; ++col) EXPECT_NE(attr(col, 3), kSelA);
  // With nothing enabled, Enter has no item to choose and the arrows none to move to; both must
  // return to the key wait rather than search on, so that Esc is reached.
  for (uint16_t k : {keys::Enter, keys::Up, keys::Down, keys::Esc}) vp.push_key(k);
  EXPECT_EQ(pick_run(m), -1);
  vp.push_click(0, 30, 4);
  EXPECT_EQ(pick_run(m), -1);
  vp.push_key(keys::F5);
  EXPECT_EQ(pick_run(m), -32);
  EXPECT_EQ(vp.cursor, platform::CursorShape::Normal);
}

TEST_F(PickMenuTest, RunRestoresAttributeAndShowsCursor) {
  platform::con_set_attr(0x5A);
  set_cursor_shape(1);  // large before the run: the run ends with the normal shape
  std::vector<platform::CursorShape> during;
  const uint16_t script[] = {keys::Down, keys::Enter};
  // With no keys queued, every wait comes here: the cursor is noted first, so the count of waits
  // minus 1 indexes the key to return, Down and then Enter.
  vp.on_empty = [&] {
    during.push_back(vp.cursor);
    return script[during.size() - 1];
  };
  EXPECT_EQ(run_file({}), 2);
  EXPECT_EQ(platform::con_attr(), 0x5A);
  EXPECT_EQ(vp.cursor, platform::CursorShape::Normal);
  ASSERT_EQ(during.size(), 2u);
  for (platform::CursorShape shape : during) EXPECT_EQ(shape, platform::CursorShape::Hidden);
}

}  // namespace
