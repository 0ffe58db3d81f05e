// The console cell array: tty output, viewport scrolling, rectangles, cursor.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/virtual_presenter.h"

namespace {

using namespace platform;

// Drives the console through its output, viewport and rectangle calls, then reads the result back
// cell by cell and from the reported state. The console is shared by all tests, so SetUp attaches
// a presenter and resets the screen before each one. TearDown detaches the presenter before the
// fixture that owns it is destroyed. The row and fill helpers work in 1-based screen coordinates
// whatever the viewport is, which lets a test look at cells outside it.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_presenter(&vp);
    con_reset();
  }
  void TearDown() override { set_presenter(nullptr); }
  static std::string row(int r, int from, int len) {
    std::string s;
    for (int c = from; c < from + len; ++c) s += static_cast<char>(con_cell(c, r).ch);
    return s;
  }
  static void fill(char c) {
    for (int r = 1; r <= kScreenHeight; ++r)
      for (int col = 1; col <= kScreenWidth; ++col) {
        // Writes one cell at a time as a rectangle, because plain output would scroll the screen
        // once the last cell is filled.
        const uint8_t cell[2] = {static_cast<uint8_t>(c), 0x11};
        con_restore_rect(col, r, col, r, cell);
      }
  }
  VirtualPresenter vp;
};

TEST_F(ConsoleTest, ResetGivesBlankScreenAndWholeViewport) {
  con_puts("xyz");
  con_set_attr(0x4F);
  con_reset();
  const ConsoleState s = con_query();
  EXPECT_EQ(s.left, 1);
  EXPECT_EQ(s.top, 1);
  EXPECT_EQ(s.right, 80);
  EXPECT_EQ(s.bottom, 25);
  EXPECT_EQ(s.attr, 0x07);
  EXPECT_EQ(s.cursor_x, 1);
  EXPECT_EQ(s.cursor_y, 1);
  EXPECT_EQ(con_cell(1, 1).ch, ' ');
  EXPECT_EQ(con_cell(80, 25).attr, 0x07);
}

// A line feed keeps the column, so in "ab\nc" the c lands in column 3 of row 2. A backspace moves
// without erasing and stops at column 1: "\bab\b\bX" ends with X over the a and the b still there.
TEST_F(ConsoleTest, ControlCharactersMoveTheCursor) {
  struct Case {
    const char* out;
    int x, y;
    const char* row1;
    const char* row2;
  } cases[] = {
      {"abc", 4, 1, "abc", "   "},
      {"abc\rX", 2, 1, "Xbc", "   "},
      {"ab\nc", 4, 2, "ab ", "  c"},
      {"ab\r\nc", 2, 2, "ab ", "c  "},
      {"\bab\b\bX", 2, 1, "Xb ", "   "},
      {"a\ab", 3, 1, "ab ", "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    con_reset();
    // The presenter lives for the whole test, so its count must restart for each case.
    vp.beeps = 0;
    con_puts(c.out);
    EXPECT_EQ(con_where_x(), c.x);
    EXPECT_EQ(con_where_y(), c.y);
    EXPECT_EQ(row(1, 1, 3), c.row1);
    EXPECT_EQ(row(2, 1, 3), c.row2);
    EXPECT_EQ(vp.beeps, std::string(c.out).find('\a') != std::string::npos ? 1 : 0);
  }
}

TEST_F(ConsoleTest, OutputWrapsAndScrollsInsideTheViewport) {
  fill('Z');
  con_set_viewport(11, 6, 15, 8);  // 5 x 3
  con_set_attr(0x1E);
  con_clear();
  con_puts("abcdefg");
  EXPECT_EQ(row(6, 11, 5), "abcde");
  EXPECT_EQ(row(7, 11, 5), "fg   ");
  EXPECT_EQ(con_where_x(), 3);
  EXPECT_EQ(con_where_y(), 2);
  // The text hij completes row 7 and klmno fills row 8. The scroll then moves both rows up one and
  // leaves p on the new bottom row.
  con_puts("hijklmnop");  // fills row 8 exactly, which scrolls at once
  EXPECT_EQ(row(6, 11, 5), "fghij");
  EXPECT_EQ(row(7, 11, 5), "klmno");
  EXPECT_EQ(row(8, 11, 5), "p    ");
  // The blank cells brought in by scrolling take the current attribute.
  EXPECT_EQ(con_cell(15, 8).attr, 0x1E);
  // The cursor is already on the bottom row, so each line feed scrolls once and p rises from row 8
  // to row 6.
  con_puts("\n\n");
  EXPECT_EQ(row(6, 11, 5), "p    ");
  EXPECT_EQ(con_where_y(), 3);
  // Outside the viewport nothing moved.
  EXPECT_EQ(row(5, 10, 7), "ZZZZZZZ");
  EXPECT_EQ(row(9, 10, 7), "ZZZZZZZ");
  EXPECT_EQ(con_cell(10, 7).ch, 'Z');
  EXPECT_EQ(con_cell(16, 7).ch, 'Z');
  // Cursor positions are viewport-relative.
  con_goto(2, 3);
  // Column 2, row 3 of a viewport that starts at 11, 6 is screen cell 12, 8.
  con_putc('Q');
  EXPECT_EQ(con_cell(12, 8).ch, 'Q');
}

TEST_F(ConsoleTest, CursorAndViewportStayOnTheScreen) {
  con_set_viewport(0, 1, 10, 10);  // invalid: ignored
  EXPECT_EQ(con_query().left, 1);
  EXPECT_EQ(con_query().right, 80);
  // Left beyond right is refused as well, and the whole screen stays the viewport.
  con_set_viewport(20, 5, 10, 10);
  EXPECT_EQ(con_query().left, 1);
  con_set_viewport(5, 5, 10, 10);
  // The viewport is 6 columns wide, so column 50 is held at 6 and row -3 at 1.
  con_goto(50, -3);
  EXPECT_EQ(con_where_x(), 6);
  EXPECT_EQ(con_where_y(), 1);
}

TEST_F(ConsoleTest, RectanglesSaveAndRestoreAsCharacterAttributePairs) {
  con_set_attr(0x2C);
  con_goto(3, 2);
  con_puts("hello");
  // Five columns by two rows at two bytes a cell, stored row by row, so the second row starts at
  // index 10. That row was never written and still has the reset attribute 0x07.
  uint8_t saved[2 * 5 * 2];
  con_save_rect(3, 2, 7, 3, saved);
  EXPECT_EQ(saved[0], 'h');
  EXPECT_EQ(saved[1], 0x2C);
  EXPECT_EQ(saved[8], 'o');
  EXPECT_EQ(saved[10], ' ');
  EXPECT_EQ(saved[11], 0x07);
  con_clear();
  con_restore_rect(13, 12, 17, 13, saved);
  EXPECT_EQ(row(12, 13, 5), "hello");
  EXPECT_EQ(con_cell(13, 12).attr, 0x2C);
}

TEST_F(ConsoleTest, RectanglesOffTheScreenAreClipped) {
  fill('Z');
  // The buffer must hold the whole 4 by 2 rectangle, since columns off the screen are saved too,
  // as blanks. Index 4 is column 81 of the first row.
  uint8_t saved[4 * 2 * 2];
  con_save_rect(79, 24, 82, 25, saved);  // two columns off the screen
  EXPECT_EQ(saved[0], 'Z');
  EXPECT_EQ(saved[4], ' ');
  const uint8_t cells[4 * 2] = {'a', 7, 'b', 7, 'c', 7, 'd', 7};
  // The d falls on column 81 and is dropped. It must not wrap round to column 1, which is checked
  // below.
  con_restore_rect(78, 25, 81, 25, cells);
  EXPECT_EQ(row(25, 77, 4), "Zabc");
  EXPECT_EQ(con_cell(1, 25).ch, 'Z');
  EXPECT_EQ(con_cell(81, 25).ch, ' ');  // outside reads blank
}

TEST_F(ConsoleTest, GenerationChangesWithEveryWrite) {
  // Each kind of write is compared with the value read just before it. Only a difference is
  // required, not a particular step.
  const uint64_t g0 = con_generation();
  con_putc('a');
  const uint64_t g1 = con_generation();
  EXPECT_NE(g1, g0);
  const uint8_t cell[2] = {'x', 7};
  con_restore_rect(5, 5, 5, 5, cell);
  EXPECT_NE(con_generation(), g1);
  const uint64_t g2 = con_generation();
  con_clear();
  EXPECT_NE(con_generation(), g2);
}

}  // namespace
