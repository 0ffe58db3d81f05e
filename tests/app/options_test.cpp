// The Progsettings commands through the keys, and what the status panel shows after.
#include <gtest/gtest.h>

#include "app/options.h"
#include "core/state.h"
#include "screen/windows.h"
#include "session.h"

namespace {

// Sends the keys of the Progsettings commands and compares the number kept in ps with the text
// shown in the status panel, which can differ after an edit. The helper here skips the 12 cells of
// the label and drops trailing blanks; a blank value gives an empty string, because npos + 1 wraps
// to 0.
std::string panel_value(int k) {  // the text after a label of the status panel
  std::string row = Session::panel_row(k).substr(12);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}
constexpr int kBurntimeRow = 5, kOffsetRow = 6, kPin7Row = 7, kFastEraseRow = 8,
              kMethodRow = 4;

// Opens a number dialog with its keys, optionally clears the field, types and ends
// the edit with Enter or Esc.
void edit_dialog(Session& s, const char* open_keys, bool clear_first, const char* typed,
                 bool escape) {
  s.type(open_keys);
  // Typing into a freshly opened field replaces its value, so "45" over 30 gives 45 even without
  // this key. Clearing first matters when nothing is typed, as in the empty offset case.
  if (clear_first) s.key(keys::CtrlEnd);
  s.type(typed);
  s.key(escape ? keys::Esc : keys::Enter);
  s.run();
}

// One edit of the burn time, with the number and the text expected separately, since the text is
// kept as typed.
struct Edit {
  const char* name;
  bool clear_first;  // Ctrl-End before typing
  const char* typed;
  bool escape;       // Esc instead of Enter
  int16_t burn_time;
  const char* shown;
};

TEST(Burntime, DialogEditsNumberAndText) {
  // Reading skips leading blanks and stops at the first character that is no digit, so " 12x4"
  // gives 12 and "ab" gives 0. 70000 does not fit 16 bits and becomes 70000 - 65536 = 4464, while
  // the panel still shows 70000.
  const Edit cases[] = {
      {"same value", false, "30", false, 30, "30"},
      {"new value", false, "45", false, 45, "45"},
      {"no digits", false, "ab", false, 0, "ab"},
      {"digits then text", true, " 12x4", false, 12, " 12x4"},
      {"negative", true, "-5", false, -5, "-5"},
      {"wraps to 16 bits", true, "70000", false, 4464, "70000"},
      {"escape", false, "99", true, 30, "30"},
  };
  for (const Edit& c : cases) {
    Session s;
    edit_dialog(s, "pb", c.clear_first, c.typed, c.escape);
    EXPECT_EQ(ps.burn_time, c.burn_time) << c.name;
    EXPECT_EQ(ps.burn_time_text, c.shown) << c.name;
    EXPECT_EQ(panel_value(kBurntimeRow), c.shown) << c.name;
    EXPECT_FALSE(info_window.is_open) << c.name;
  }
}

TEST(Burntime, FieldPresentsTheCurrentValue) {
  Session s;
  // Only the number is changed, so -12 in the field shows that the dialog builds its text from
  // burn_time and not from burn_time_text.
  ps.burn_time = -12;
  s.type("pb");
  s.run();
  EXPECT_EQ(Session::cells(39, 4, 20), "time(ms):-12        ");
}

struct OffsetEdit {
  const char* name;
  const char* typed;  // after Ctrl-End
  bool escape;
  uint32_t offset;
  const char* shown;
};

TEST(Offset, DialogEditsNumberAndText) {
  // Unlike the burn time, an entry without a hex digit leaves the number at 0x777 although the
  // shown text changes. Esc keeps both number and text.
  const OffsetEdit cases[] = {
      {"hex digits", "1000", false, 0x1000, "1000"},
      {"lower case kept as typed", "ab12", false, 0xAB12, "ab12"},
      {"empty keeps the value", "", false, 0x777, ""},
      {"no digits keeps the value", "xyz", false, 0x777, "xyz"},
      {"escape", "1234", true, 0x777, "000777"},
  };
  for (const OffsetEdit& c : cases) {
    Session s;
    ps.address_offset = 0x777;
    ps.offset_text = "000777";
    edit_dialog(s, "po", true, c.typed, c.escape);
    EXPECT_EQ(ps.address_offset, c.offset) << c.name;
    EXPECT_EQ(ps.offset_text, c.shown) << c.name;
    EXPECT_EQ(panel_value(kOffsetRow), c.shown) << c.name;
  }
}

TEST(Offset, ReopenedDialogPresentsSixDigits) {
  Session s;
  s.type("po");
  s.key(keys::CtrlEnd);
  s.type("1000");
  s.key(keys::Enter);
  // The pull-down is still open after Enter, so "o" alone opens the dialog again. It formats the
  // number anew as 001000, while the panel keeps the typed 1000.
  s.type("o");
  s.run();
  EXPECT_EQ(panel_value(kOffsetRow), "1000");
  EXPECT_EQ(Session::cells(39, 4, 24), "offset(HEX):001000      ");
}

TEST(Toggles, TwiceReturnsToTheStart) {
  struct Toggle {
    const char* keys;
    int row;
    const char* shown;
  };
  const Toggle cases[] = {
      {"p7", kPin7Row, "high"},  {"p77", kPin7Row, "low"},       {"pf", kFastEraseRow, "off"},
      {"pff", kFastEraseRow, "on"}, {"pn", kMethodRow, "normal"}, {"pne", kMethodRow, "express"},
  };
  for (const Toggle& c : cases) {
    Session s;
    s.type(c.keys);
    s.run();
    EXPECT_EQ(panel_value(c.row), c.shown) << c.keys;
  }
  Session s;
  // Two toggles in one visit to the menu must each change their own setting and leave express at
  // its starting value.
  s.type("p7f");
  s.run();
  EXPECT_EQ(ps.i2c_pin7_high, 1);
  EXPECT_EQ(ps.fast_erase, 0);
  EXPECT_EQ(ps.express, 1);
}

}  // namespace
