// The line editor: typing, editing keys, accept and cancel, fit and insert mode.
#include "ui/input_line.h"

#include <cstring>
#include <string>
#include <vector>

#include "ui/toolkit_fixture.h"

namespace {

using Keys = std::vector<uint16_t>;

uint16_t k(char c) { return keys::of_char(c); }

// Edits run in an open window whose interior starts at screen column 11 on row 6, so interior
// column n is screen column n + 10. Platform and toolkit state come from ToolkitTest, which has to
// be set up before the window is opened and torn down after it is closed.
class InputLineTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    // Interior from column 11 on row 6; the field starts after the prompt, at screen
    // column 16 (interior column 6).
    ASSERT_EQ(win_open(w, 10, 5, 30, 3, "T", make_attr(15, 9), make_attr(0, 7), make_attr(3, 1), 1), 0);
    prompt();
  }
  void TearDown() override {
    win_close(w);
    ToolkitTest::TearDown();
  }
  // The field starts at the window cursor, so the window has to be cleared and the five-character
  // prompt printed again before another edit. Otherwise the field would start where the last edit
  // left the cursor.
  void prompt() {
    win_clear(w);
    win_printf(w, "name:");
  }
  struct Edit {
    uint16_t status;
    int16_t result;
    std::string text;
  };
  // Keys are queued first, because input_line runs until a key ends it. result is preset to 77 so
  // that a call that never writes it can be told from a real length. The strcpy is unchecked:
  // initial must fit the 140 bytes, though it may be longer than maxlen, and the editor then cuts
  // it.
  Edit edit(const char* initial, const Keys& keys, int16_t maxlen = 11) {
    char buf[140];
    std::strcpy(buf, initial);
    for (uint16_t key : keys) vp.push_key(key);
    int16_t result = 77;
    const uint16_t status = input_line(w, maxlen, buf, result);
    return {status, result, buf};
  }
  Window w;
};

TEST_F(InputLineTest, EditingKeys) {
  // Eleven Rights take the index from 0 to 11, just past the last cell of an 11-cell field. There
  // Z and Del change nothing. One Left goes back to index 10, and Z then pads the gap with spaces:
  // TEST, six spaces and Z, 11 characters in all.
  const Keys right11(11, keys::Right);
  auto with = [](Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // An accepted edit gives the text length as its result; Esc gives -1 and brings back the initial
  // text even after changes. Typing starts in overwrite mode at index 0, so A and B turn TEST into
  // ABST. With Ins the tail moves right instead, and a full field refuses the character.
  struct Case {
    const char* initial;
    Keys keys;
    int16_t result;
    const char* text;
  } cases[] = {
      {"TEST", {keys::Enter}, 4, "TEST"},
      {"TEST", {k('A'), k('B'), keys::Enter}, 4, "ABST"},
      {"TEST", {keys::Ins, k('X'), keys::Enter}, 5, "XTEST"},
      {"TEST", {keys::Ins, keys::Right, keys::Right, k('x'), keys::Enter}, 5, "TExST"},
      {"ABCDEFGHIJK", {keys::Ins, k('X'), keys::Enter}, 11, "ABCDEFGHIJK"},
      {"A", {keys::End, k('B'), keys::Enter}, 2, "AB"},
      {"TEST", {keys::CtrlEnd, keys::Enter}, 0, ""},
      {"TEST", {keys::CtrlEnd, k('Q'), keys::Enter}, 1, "Q"},
      {"TEST", {k('X'), keys::Del, keys::CtrlEnd, keys::Esc}, -1, "TEST"},
      {"A B", {keys::Enter}, 3, "A B"},
      {"", {k(' '), k('A'), keys::Enter}, 2, " A"},
      {"", {keys::Enter}, 0, ""},
      {"TEST", with(right11, {k('Z'), keys::Del, keys::Right, keys::Enter}), 4, "TEST"},
      {"TEST", with(right11, {keys::Left, k('Z'), keys::Enter}), 11, "TEST      Z"},
      {"TEST", {keys::End, keys::Backspace, keys::Enter}, 3, "TES"},
      {"TEST", {keys::Backspace, keys::Enter}, 4, "TEST"},
      {"TEST", {keys::Right, keys::Backspace, keys::Enter}, 3, "EST"},
      {"TEST", {keys::Del, keys::Enter}, 3, "EST"},
      {"TEST", {keys::Right, keys::Del, keys::Enter}, 3, "TST"},
      {"TEST", {keys::End, keys::Home, k('X'), keys::Enter}, 4, "XEST"},
      {"TEST", {keys::Left, k('X'), keys::Enter}, 4, "XEST"},
      {"TEST", {0x1E01, 0x0F09, keys::F5, keys::Up, KEY_MOUSE_LEFT, k('X'), keys::Enter}, 4, "XEST"},
      {"TOO LONG FOR THE FIELD", {keys::Enter}, 11, "TOO LONG FO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.initial << "\" with " << c.keys.size() << " keys");
    // Ins toggles a mode that survives the edit, so without the reset the next case that presses
    // Ins would switch inserting off instead of on.
    toolkit_reset();
    prompt();
    const Edit e = edit(c.initial, c.keys);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.result, c.result);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(vp.pending(), 0u);
  }
  EXPECT_EQ(vp.beeps, 0);
}

TEST_F(InputLineTest, FieldIsShownAndCursorFollowsTheIndex) {
  struct Seen {
    std::string field;
    int x;
  };
  std::vector<Seen> seen;
  Keys script = {k('A'), k('B'), keys::End, keys::Backspace, keys::Enter};
  size_t next = 0;
  // The key queue is left empty, so each wait for a key comes here. The field and cursor are
  // recorded before the next key is handed out: seen[i] is the state after i keys, and the state
  // after the final Enter is not recorded.
  vp.on_empty = [&] {
    seen.push_back({text(16, 6, 12), platform::con_where_x()});
    return script[next++];
  };
  const Edit e = edit("TEST", {});
  EXPECT_EQ(e.text, "ABS");
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].field, "TEST        ");  // 11 cells and the free one after
  EXPECT_EQ(seen[0].x, 6);                   // on the T
  EXPECT_EQ(seen[1].field, "AEST        ");
  EXPECT_EQ(seen[1].x, 7);
  EXPECT_EQ(seen[2].field, "ABST        ");
  // End puts the index behind the four letters: the field starts at interior column 6, and 6 + 4
  // is 10. Backspace then takes it to 9.
  EXPECT_EQ(seen[3].x, 10);
  EXPECT_EQ(seen[4].field, "ABS         ");
  EXPECT_EQ(seen[4].x, 9);
  EXPECT_EQ(attr(16, 6), make_attr(0, 7));
}

TEST_F(InputLineTest, WindowCursorContinuesWhereTheEditEnded) {
  const Edit e = edit("TEST", {keys::End, keys::Enter});
  EXPECT_EQ(e.result, 4);
  EXPECT_EQ(w.cursor_x, 10);
  EXPECT_EQ(w.cursor_y, 1);
  win_printf(w, "!");
  // Interior column 10 is screen column 20, the cell right after the last T, so later output joins
  // the accepted text.
  EXPECT_EQ(ch(20, 6), '!');
}

// The first edit switches insert mode on, the second inherits it without pressing Ins, and the
// third switches it off again, so its X overwrites the T.
TEST_F(InputLineTest, InsertModeOutlivesTheEdit) {
  edit("TEST", {keys::Ins, keys::Enter});
  EXPECT_EQ(insert_mode, 1);
  EXPECT_EQ(vp.cursor, platform::CursorShape::Normal);  // normal again on leaving
  platform::CursorShape during = platform::CursorShape::Normal;
  // Runs once X has been handled, which samples the cursor while the edit is still going on; on
  // return the shape is already normal again.
  vp.on_empty = [&] {
    during = vp.cursor;
    return keys::Enter;
  };
  prompt();
  const Edit e = edit("TEST", {k('X')});
  EXPECT_EQ(during, platform::CursorShape::Large);
  EXPECT_EQ(e.text, "XTEST");
  prompt();
  vp.on_empty = nullptr;
  EXPECT_EQ(edit("TEST", {keys::Ins, k('X'), keys::Enter}).text, "XEST");
  EXPECT_EQ(insert_mode, 0);
}

// A 25-column frame leaves 23 interior columns. From column 10, the cells up to 23 make 14, so 14
// is the largest length accepted and 15 is refused, as is a negative one.
TEST_F(InputLineTest, FieldMustFitTheInteriorLine) {
  Window narrow;
  ASSERT_EQ(win_open(narrow, 1, 10, 25, 3, nullptr, 0x1F, 0x70, 0x13, 1), 0);
  win_printf(narrow, "%9s", "");  // cursor at column 10
  ASSERT_EQ(narrow.cursor_x, 10);
  struct Case {
    int16_t maxlen;
    uint16_t status;
  } cases[] = {{11, 0}, {14, 0}, {15, 1}, {-1, 1}};
  for (const Case& c : cases) {
    char buf[32] = "KEEP";
    int16_t result = 77;
    vp.push_key(keys::Enter);
    EXPECT_EQ(input_line(narrow, c.maxlen, buf, result), c.status) << c.maxlen;
    // A refused call must leave the buffer, the result and the queued Enter alone. That Enter is
    // then read away so that the next case does not find it.
    if (c.status) {
      EXPECT_STREQ(buf, "KEEP");
      EXPECT_EQ(result, 77);
      EXPECT_EQ(vp.pending(), 1u);
      vp.read_key();
    }
    // An accepted edit moves the cursor to the end of its text, but the limits in the table hold
    // for a start at column 10.
    narrow.cursor_x = 10;
  }
  win_close(narrow);
}

// The 14 cells cover screen columns 11 to 24, right against the frame at column 25. The cursor has
// no free cell after the last letter, so the frame's side and its top left corner are checked for
// damage from wrapping or scrolling.
TEST_F(InputLineTest, FieldEndingAtTheFrameNeitherWrapsNorScrolls) {
  Window narrow;
  ASSERT_EQ(win_open(narrow, 1, 10, 25, 3, nullptr, 0x1F, 0x70, 0x13, 1), 0);
  win_printf(narrow, "offset:  ");
  ASSERT_EQ(narrow.cursor_x, 10);
  for (char c : std::string("ABCDEFGHIJKLMN")) vp.push_key(k(c));
  vp.push_key(keys::Right);
  vp.push_key(keys::Enter);
  char buf[32] = "";
  int16_t result = 0;
  ASSERT_EQ(input_line(narrow, 14, buf, result), 0);
  EXPECT_STREQ(buf, "ABCDEFGHIJKLMN");
  EXPECT_EQ(text(2, 11, 23), "offset:  ABCDEFGHIJKLMN");
  EXPECT_EQ(ch(25, 11), 0xB3);
  EXPECT_EQ(ch(1, 10), 0xDA);
  win_close(narrow);
}

// A Window that was never opened is turned down before any key is read, and result keeps its old
// value.
TEST_F(InputLineTest, ClosedWindowIsRefused) {
  Window closed;
  char buf[16] = "X";
  int16_t result = 5;
  vp.push_key(keys::Enter);
  EXPECT_EQ(input_line(closed, 11, buf, result), 1);
  EXPECT_EQ(result, 5);
  EXPECT_EQ(vp.key_reads, 0);
}

// Both the length and the text of the request are out of bounds. The length is cut to 131
// characters, and the text gets a terminator there although none was supplied.
TEST_F(InputLineTest, LineEditKeepsToTheRequestBuffer) {
  EditRequest request;
  request.max_length = 200;  // more than the request holds
  std::memset(request.text, 'a', sizeof request.text);  // no terminator
  // Drawing starts in column 1 of an 80-column row, so 131 characters cannot all be shown. The
  // rest is clipped instead of running on into row 21.
  platform::con_goto(1, 20);
  vp.push_key(keys::End);
  vp.push_key(k('b'));  // the field is full: nothing changes
  vp.push_key(keys::Enter);
  const char* out = line_edit(request);
  EXPECT_EQ(out, request.text);
  EXPECT_EQ(request.result_length, 131);
  EXPECT_EQ(std::strlen(request.text), 131u);
  EXPECT_EQ(ch(80, 20), 'a');  // drawn up to the edge of the viewport and no further
  EXPECT_EQ(ch(1, 21), ' ');
}

}  // namespace
