// Key words of characters, the screen as text, and the virtual presenter's queue.
#include "platform/keys.h"
#include "platform/virtual_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/console.h"
#include "platform/ncurses_presenter.h"

namespace {

using namespace platform;

TEST(ScreenText, RowsAreUtf8OfTheCells) {
  con_reset();
  // Character and attribute pairs for columns 1 to 4 of row 2. The three box characters take 3
  // bytes each in UTF-8 and the H takes one, which makes 10; the other 76 columns are blanks.
  const uint8_t cells[] = {0xC9, 7, 0xCD, 7, 'H', 7, 0xBB, 7};
  con_restore_rect(1, 2, 4, 2, cells);
  const std::string r = screen_row(2);
  EXPECT_EQ(r.substr(0, 10), "\xE2\x95\x94\xE2\x95\x90H\xE2\x95\x97");
  EXPECT_EQ(r.size(), 10u + 76u);
  const std::string all = screen_text();
  EXPECT_EQ(all.find(r), 81u);  // after row 1 and its line end
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 25);
}

// The high byte is the scan code of the key, the low byte the character: 'a' and 'A' share scan
// code 1E and differ in 61 and 41. A line feed is turned into Enter's 0x1C0D.
TEST(KeyWords, OfCharGivesPcScanCodes) {
  struct Case {
    char c;
    uint16_t key;
  } cases[] = {
      {'a', 0x1E61}, {'A', 0x1E41}, {'m', 0x326D}, {'1', 0x0231}, {'!', 0x0221},
      {'0', 0x0B30}, {' ', 0x3920}, {'.', 0x342E}, {'/', 0x352F}, {'~', 0x297E},
      {'\r', 0x1C0D}, {'\n', 0x1C0D}, {'\x1b', 0x011B}, {'\b', 0x0E08}, {'\x03', 0x2E03},
      {'\t', 0x0F09}, {'z', 0x2C7A}, {'p', 0x1970},
  };
  for (const Case& c : cases) EXPECT_EQ(keys::of_char(c.c), c.key) << int(c.c);
}

// An empty queue with no on_empty hook throws, so a script that runs out of keys ends the test
// instead of waiting forever.
TEST(VirtualPresenter, QueueOrderClicksAndHooks) {
  VirtualPresenter vp;
  EXPECT_FALSE(vp.key_waiting());
  EXPECT_THROW(vp.read_key(), VirtualPresenter::NoMoreKeys);
  EXPECT_THROW(vp.wait_input(), VirtualPresenter::NoMoreKeys);

  // Clicks and keys share one queue and happen in order. The click at the head holds back both
  // keys until key_waiting takes it off, and that call still answers false.
  vp.push_click(0, 4, 5);
  vp.push_keys("ab");
  int col = 0, row = 0;
  EXPECT_EQ(vp.mouse_releases(0, col, row), 0);  // not happened yet
  EXPECT_FALSE(vp.key_waiting());  // the poll makes the click happen
  EXPECT_EQ(vp.mouse_releases(0, col, row), 1);
  EXPECT_EQ(col, 4);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(vp.mouse_releases(0, col, row), 0);  // reading clears
  EXPECT_TRUE(vp.key_waiting());
  EXPECT_EQ(vp.read_key(), 0x1E61);
  EXPECT_EQ(vp.read_key(), 0x3062);
  EXPECT_EQ(vp.key_reads, 2);

  vp.add_release(1, 1, 1);
  vp.add_release(1, 9, 8);
  EXPECT_EQ(vp.mouse_releases(1, col, row), 2);
  EXPECT_EQ(col, 9);
  EXPECT_EQ(row, 8);

  // With the hook set, read_key returns its key directly, while wait_input leaves it in the queue,
  // hence the one pending.
  vp.on_empty = [] { return keys::Esc; };
  EXPECT_EQ(vp.read_key(), keys::Esc);
  vp.wait_input();
  EXPECT_EQ(vp.pending(), 1u);
  EXPECT_TRUE(vp.key_waiting());
}

TEST(VirtualPresenter, SleepIsRecordedNotWaited) {
  VirtualPresenter vp;
  set_presenter(&vp);
  sleep_ms(1500);
  sleep_ms(500);
  EXPECT_EQ(vp.slept_ms, 2000u);
  set_presenter(nullptr);
}

}  // namespace

namespace {

using platform::mono_style;
using platform::MonoStyle;

// What the menus draw with, as the application defines them, and the pairs a person
// must tell apart on a terminal without colour.
TEST(MonoTerminal, HighlightsAndHotKeysStayVisible) {
  // The low four bits are the foreground. item and selected_item share foreground F and differ
  // only in the background, 5 against 1, so without colour the background must show some other
  // way.
  const uint8_t item = 0x5F, selected_item = 0x1F, disabled = 0x57, item_hotkey = 0x5C;
  const uint8_t bar_title = 0x1E, selected_title = 0x4E, bar_hotkey = 0x1A;
  const uint8_t pairs[][2] = {{item, selected_item},      {item, disabled},
                              {item, item_hotkey},        {bar_title, selected_title},
                              {bar_title, bar_hotkey},    {selected_item, item_hotkey}};
  for (const auto& p : pairs)
    EXPECT_FALSE(mono_style(p[0]) == mono_style(p[1])) << std::hex << int(p[0]) << " " << int(p[1]);

  // 0x5F and 0x4E come out alike, which is allowed because they are not one of the pairs above.
  struct Case {
    uint8_t attr;
    MonoStyle look;
  } cases[] = {
      {0x07, {false, false, false, false}}, {0x70, {true, false, false, false}},
      {0x5F, {true, true, false, false}},   {0x1F, {false, true, false, false}},
      {0x5C, {true, true, true, false}},    {0x4E, {true, true, false, false}},
      {0x8F, {false, true, false, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(mono_style(c.attr), c.look) << std::hex << int(c.attr);
}

// Joining the lines with single blanks must give the message back, so a break replaces exactly one
// blank. Each width has to hold the longest word, since longer words are cut.
TEST(TerminalTooSmall, MessageWrapsAtBlanks) {
  const std::string message = platform::terminal_size_message(30, 10);
  for (int width : {12, 20, 30, 47, 200}) {
    SCOPED_TRACE(width);
    const std::vector<std::string> lines = platform::wrap_words(message, width);
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), static_cast<size_t>(width));
      EXPECT_NE(line.front(), ' ');
      EXPECT_NE(line.back(), ' ');
      joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, message);  // no word was broken
  }
  // The leftover gh and the word ij would need 5 columns together, so ij gets its own line.
  EXPECT_EQ(platform::wrap_words("abcdefgh ij", 3),
            (std::vector<std::string>{"abc", "def", "gh", "ij"}));  // too long: cut
}

}  // namespace
