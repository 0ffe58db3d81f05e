// Keyboard and mouse input, the mouse switch, cursor shapes and the beep.
#include "ui/toolkit_fixture.h"

namespace {

using KeysTest = ToolkitTest;
using NoMoreKeys = platform::VirtualPresenter::NoMoreKeys;

// mouse_on() is not called, so the queued click is passed over and the key behind it is returned:
// scan code 0x10 in the high byte, the character 0x71 in the low one. The 0x04 in MouseState
// records that detection has been done and found no driver.
TEST_F(KeysTest, WithoutMouseReadKeyIsAPlainKeyRead) {
  vp.push_click(0, 3, 3);
  vp.push_key(keys::of_char('q'));
  EXPECT_EQ(read_key(), 0x1071);
  EXPECT_EQ(MouseState, 0x04);
  EXPECT_EQ(vp.key_reads, 1);
  EXPECT_THROW(read_key(), NoMoreKeys);
}

// The extended scan codes 0x85 and 0x86 for F11 and F12 become 0x45 and 0x46, which follow F10 at
// 0x44 directly, so a range check covers all function keys. A low byte of 0xE0 on the separate
// arrow keys is cleared, giving the same word as the keypad arrows.
TEST_F(KeysTest, KeyServiceTranslatesEnhancedKeys) {
  struct Case {
    uint16_t in, out;
  } cases[] = {
      {0x8500, 0x4500}, {0x8600, 0x4600}, {0x48E0, 0x4800}, {0x4BE0, 0x4B00},
      {0x1C0D, 0x1C0D}, {0x3B00, 0x3B00}, {0x4800, 0x4800},
  };
  for (const Case& c : cases) {
    vp.push_key(c.in);
    EXPECT_EQ(key_service(0x10), c.out) << std::hex << c.in;
  }
}

// Services 0x11 and 0x01 just report whether a key is waiting; 0x10 is the one that removes it.
// Esc can therefore be seen twice and still be read.
TEST_F(KeysTest, KeyWaitingLeavesTheKeyQueued) {
  EXPECT_EQ(key_service(0x11), 0);
  vp.push_key(keys::Esc);
  EXPECT_EQ(key_service(0x11), 1);
  EXPECT_EQ(key_service(0x01), 1);
  EXPECT_EQ(key_service(0x10), keys::Esc);
  EXPECT_EQ(key_service(0x11), 0);
}

TEST_F(KeysTest, KeyboardDetectionSetsLastFunctionKey) {
  detect_keyboard();
  EXPECT_EQ(fkey_last_scan, 0x46);
  vp.enhanced = false;
  detect_keyboard();
  EXPECT_EQ(fkey_last_scan, 0x44);
}

// The mouse driver is looked for at the first read_key, so a request before that is refused and
// MouseState stays 0. Afterwards 0x07 combines three bits: in use (0x01), driver present (0x02)
// and detection done (0x04).
TEST_F(KeysTest, MouseDetectedAtFirstReadAndSwitchedOn) {
  mouse_on();
  EXPECT_EQ(set_mouse_use(1), 1);  // before detection: no driver known yet
  EXPECT_EQ(MouseState, 0);
  vp.push_key(keys::Enter);
  read_key();
  EXPECT_EQ(MouseState, 0x07);
  struct Case {
    uint16_t mode;
    uint8_t state;
  } cases[] = {{0, 0x06}, {0, 0x06}, {1, 0x07}, {2, 0x06}, {2, 0x07}, {3, 0x07}};
  // The cases build on each other: mode 0 switches off, 1 on, and 2 toggles, so 0x07 goes to 0x06
  // and back. Mode 3 is accepted and leaves 0x07 standing.
  for (const Case& c : cases) {
    EXPECT_EQ(set_mouse_use(c.mode), 0);
    EXPECT_EQ(MouseState, c.state) << c.mode;
  }
}

TEST_F(KeysTest, WithoutDriverMouseUseIsRefusedAndAltMIsAKey) {
  vp.push_key(keys::AltM);
  EXPECT_EQ(read_key(), keys::AltM);
  EXPECT_EQ(MouseState, 0x04);
  EXPECT_EQ(set_mouse_use(2), 1);
  EXPECT_EQ(MouseState, 0x04);
}

TEST_F(KeysTest, ClicksArriveAsKeyWordsWithTheirCell) {
  mouse_on();
  vp.push_click(0, 12, 3);
  vp.push_key(keys::of_char('a'));
  vp.push_click(1, 70, 24);
  EXPECT_EQ(read_key(), KEY_MOUSE_LEFT);
  int16_t col, row;
  // The key word carries no position; click_position gives that of the last click read, so it has
  // to be asked before a later click replaces it.
  click_position(col, row);
  EXPECT_EQ(col, 12);
  EXPECT_EQ(row, 3);
  EXPECT_FALSE(vp.mouse_visible);
  EXPECT_EQ(read_key(), keys::of_char('a'));
  EXPECT_EQ(read_key(), KEY_MOUSE_RIGHT);
  click_position(col, row);
  EXPECT_EQ(col, 70);
  EXPECT_EQ(row, 24);
}

// The pointer is sampled from inside the wait. It must be hidden again when read_key returns,
// before the caller draws.
TEST_F(KeysTest, MousePointerShownOnlyWhileWaiting) {
  mouse_on();
  bool shown_during_wait = false;
  vp.on_empty = [&] {
    shown_during_wait = vp.mouse_visible;
    return keys::Enter;
  };
  EXPECT_EQ(read_key(), keys::Enter);
  EXPECT_TRUE(shown_during_wait);
  EXPECT_FALSE(vp.mouse_visible);
}

// A button release left over from before the wait must not come back as a click. With nothing else
// queued, the second read ends in NoMoreKeys instead of returning one.
TEST_F(KeysTest, ReleaseBeforeTheWaitIsForgotten) {
  mouse_on();
  vp.add_release(0, 5, 5);
  vp.push_key(keys::of_char('x'));
  EXPECT_EQ(read_key(), keys::of_char('x'));
  vp.add_release(1, 5, 5);
  EXPECT_THROW(read_key(), NoMoreKeys);
}

// Keys and clicks arrive in the order queued. Alt-M is itself returned to the caller as well as
// switching the mouse, so five events give four results; the click between the two Alt-M is the
// one lost.
TEST_F(KeysTest, AltMStopsAndRestoresClicks) {
  mouse_on();
  vp.push_key(keys::AltM);
  vp.push_click(0, 1, 1);
  vp.push_key(keys::of_char('z'));
  vp.push_key(keys::AltM);
  vp.push_click(0, 2, 2);
  EXPECT_EQ(read_key(), keys::AltM);
  EXPECT_EQ(MouseState, 0x06);
  EXPECT_FALSE(vp.mouse_reporting);  // the terminal's own selection works meanwhile
  EXPECT_EQ(read_key(), keys::of_char('z'));  // the click in between is dropped
  EXPECT_EQ(read_key(), keys::AltM);
  EXPECT_EQ(MouseState, 0x07);
  EXPECT_TRUE(vp.mouse_reporting);
  EXPECT_EQ(read_key(), KEY_MOUSE_LEFT);
}

TEST_F(KeysTest, StandardKeyboardUsesTheStandardService) {
  vp.enhanced = false;
  vp.push_key(keys::F10);
  EXPECT_EQ(read_key(), keys::F10);
  EXPECT_EQ(fkey_last_scan, 0x44);
}

// The start and end scan lines depend on the display's own cursor, so each shape is checked for an
// 8-line and a 13-line character cell. A start of 0x20 sets the bit that turns the hardware cursor
// off, while the end line is kept.
TEST_F(KeysTest, CursorShapesFollowTheScanLineRules) {
  struct Case {
    CursorLines display;
    uint16_t mode;
    CursorLines lines;
    platform::CursorShape shape;
  } cases[] = {
      {{6, 7}, 1, {4, 7}, platform::CursorShape::Large},
      {{6, 7}, 2, {0x20, 7}, platform::CursorShape::Hidden},
      {{6, 7}, 0, {6, 7}, platform::CursorShape::Normal},
      {{11, 12}, 1, {8, 12}, platform::CursorShape::Large},
      {{11, 12}, 2, {0x20, 12}, platform::CursorShape::Hidden},
      {{11, 12}, 0, {11, 12}, platform::CursorShape::Normal},
  };
  for (const Case& c : cases) {
    toolkit_reset();
    display_cursor = c.display;
    set_cursor_shape(c.mode);
    EXPECT_EQ(cursor_lines().start, c.lines.start) << int(c.display.start) << " mode " << c.mode;
    EXPECT_EQ(cursor_lines().end, c.lines.end);
    EXPECT_EQ(vp.cursor, c.shape);
  }
}

TEST_F(KeysTest, NormalShapeIsTheOneFoundFirst) {
  set_cursor_shape(1);
  display_cursor = CursorLines{11, 12};  // read only once
  set_cursor_shape(0);
  EXPECT_EQ(cursor_lines().start, 6);
  EXPECT_EQ(cursor_lines().end, 7);
}

TEST_F(KeysTest, BeepGoesToThePresenter) {
  beep();
  beep();
  EXPECT_EQ(vp.beeps, 2);
}

// MouseState goes back to 0, which also forgets that detection took place, and the last function
// key returns to F10, the range for a standard keyboard.
TEST_F(KeysTest, ResetRestoresProgramStart) {
  mouse_on();
  vp.push_key(keys::Enter);
  read_key();
  set_cursor_shape(1);
  toolkit_reset();
  EXPECT_EQ(MouseState, 0);
  EXPECT_EQ(fkey_last_scan, 0x44);
}

}  // namespace
