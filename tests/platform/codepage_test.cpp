// Code page 437 against Unicode, UTF-8, and file names crossing between the screen
// and the file system.
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace platform;

// Checks the byte-to-Unicode table in both directions and the two name conversions, with fixed
// inputs and no state carried from one test to the next. A few known pairs pin single values, and
// a loop over the byte range then shows that the mapping can be undone. The file name tests go
// from UTF-8 to screen bytes, and from typed bytes to UTF-8 and back.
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
  // Starts at 1 because byte 0 gives a space, as 0x20 does, and would count as a duplicate.
  for (int i = 1; i < 256; ++i) {
    const char32_t u = cp437_to_unicode(static_cast<uint8_t>(i));
    EXPECT_TRUE(seen.insert(u).second) << "duplicate at " << std::hex << i;
    uint8_t back = 0;
    ASSERT_TRUE(unicode_to_cp437(u, back));
    EXPECT_EQ(back, i);
  }
  // Left unset, since only the refusal is checked: U+4E00 is a CJK character with no byte in the
  // code page.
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

TEST(FileNames, ShownInCp437WithAQuestionMarkForWhatItLacks) {
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"plain.bin", "plain.bin"},
      {"\xC3\xBC" "ber.bin", "\x81" "ber.bin"},          // ü
      {"\xC3\x84rger.hex", "\x8E" "rger.hex"},           // Ä
      {"\xCE\xB1\xCE\xB2.bin", "\xE0?.bin"},           // α has a form, β none
      {"\xE4\xB8\xAD.bin", "?.bin"},                     // a CJK character
      {"\xF0\x9F\x98\x80.bin", "?.bin"},                // beyond the BMP: one mark
      {"\xFC" "ber.bin", "?ber.bin"},                      // Latin-1 byte, not UTF-8
      {"\xC3", "?"},                                       // cut short
      {"\xC0\xAF.bin", "??.bin"},                         // overlong '/'
      {"\xED\xA0\x80x", "???x"},                         // a surrogate
      {"a\x01" "b", "a?b"},                                // control character
      {"\xE2\x95\x94", "\xC9"},                         // box drawing has its byte
  };
  for (const Case& c : cases) EXPECT_EQ(name_to_cp437(c.name), c.shown) << c.name;
}

TEST(FileNames, TypedCp437BecomesUtf8AndComesBackTheSame) {
  EXPECT_EQ(cp437_to_utf8("\x81" "ber.bin"), "\xC3\xBC" "ber.bin");
  EXPECT_EQ(cp437_to_utf8("abc"), "abc");
  // Starts at 0x20 because control characters are shown as a question mark and would not come
  // back. 0x7F does come back, since it stands for U+2302 here and not for DEL.
  for (int ch = 0x20; ch < 0x100; ++ch) {
    const std::string typed(1, static_cast<char>(ch));
    EXPECT_EQ(name_to_cp437(cp437_to_utf8(typed)), typed) << std::hex << ch;
  }
}

}  // namespace
