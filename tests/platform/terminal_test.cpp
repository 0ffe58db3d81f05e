// Code page 437 table, key words of characters, and the virtual presenter's queue.
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/console.h"

namespace {

using namespace platform;

TEST(Cp437, SpotChecks) {
  struct Case {
    uint8_t ch;
    char32_t u;
  } cases[] = {
      {0xC9, 0x2554}, {0xB3, 0x2502}, {0xFE, 0x25A0}, {0xDF, 0x2580}, {0xDC, 0x2584},
      {0xDA, 0x250C}, {0xBC, 0x255D}, {0xC4, 0x2500}, {0x41, 'A'},    {0x7E, '~'},
      {0x01, 0x263A}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0xE1, 0x00DF}, {0xFF, 0x00A0},
      {0x00, ' '},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_to_unicode(c.ch), c.u) << std::hex << int(c.ch);
}

TEST(Cp437, TableIsOneToOneAndReversible) {
  std::set<char32_t> seen;
  for (int i = 1; i < 256; ++i) {
    const char32_t u = cp437_to_unicode(static_cast<uint8_t>(i));
    EXPECT_TRUE(seen.insert(u).second) << "duplicate at " << std::hex << i;
    uint8_t back = 0;
    ASSERT_TRUE(unicode_to_cp437(u, back));
    EXPECT_EQ(back, i);
  }
  uint8_t none;
  EXPECT_FALSE(unicode_to_cp437(0x4E00, none));
}

TEST(Utf8, EncodesEachLength) {
  struct Case {
    char32_t u;
    const char* bytes;
  } cases[] = {{'A', "A"}, {0xE9, "\xC3\xA9"}, {0x2554, "\xE2\x95\x94"}, {0x1F600, "\xF0\x9F\x98\x80"}};
  for (const Case& c : cases) {
    std::string s;
    append_utf8(s, c.u);
    EXPECT_EQ(s, c.bytes);
  }
}

TEST(ScreenText, RowsAreUtf8OfTheCells) {
  con_reset();
  const uint8_t cells[] = {0xC9, 7, 0xCD, 7, 'H', 7, 0xBB, 7};
  con_restore_rect(1, 2, 4, 2, cells);
  const std::string r = screen_row(2);
  EXPECT_EQ(r.substr(0, 10), "\xE2\x95\x94\xE2\x95\x90H\xE2\x95\x97");
  EXPECT_EQ(r.size(), 10u + 76u);
  const std::string all = screen_text();
  EXPECT_EQ(all.find(r), 81u);  // after row 1 and its line end
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 25);
}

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

TEST(VirtualPresenter, QueueOrderClicksAndHooks) {
  VirtualPresenter vp;
  EXPECT_FALSE(vp.key_waiting());
  EXPECT_THROW(vp.read_key(), VirtualPresenter::NoMoreKeys);
  EXPECT_THROW(vp.wait_input(), VirtualPresenter::NoMoreKeys);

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
