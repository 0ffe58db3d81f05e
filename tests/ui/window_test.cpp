// Windows: geometry, frames and titles, formatted output, restore of what they cover.
#include <cstring>
#include <string>

#include "ui/toolkit_fixture.h"

namespace {

// The three attributes come out as 0x1F, 0x70 and 0x13. They differ, so a check on a cell's
// attribute tells frame, interior and title apart.
const uint8_t kFrame = make_attr(15, 9), kText = make_attr(0, 7), kTitle = make_attr(3, 1);

class WindowTest : public ToolkitTest {
 protected:
  // Width and height include the frame. The result is 0 when the window opened and 1 when it was
  // refused.
  uint16_t open(Window& w, int left, int top, int width, int height, const char* title = nullptr,
                uint8_t style = 1) {
    return win_open(w, static_cast<int16_t>(left), static_cast<int16_t>(top),
                    static_cast<int16_t>(width), static_cast<int16_t>(height), title, kFrame, kText,
                    kTitle, style);
  }
  // The window is closed while the presenter is still registered. A test that has already closed w
  // loses nothing here, because closing a closed window just returns 1.
  void TearDown() override {
    win_close(w);
    ToolkitTest::TearDown();
  }
  Window w;
};

TEST(MakeAttr, ColoursBlinkAndBackgroundHighBit) {
  struct Case {
    uint16_t fg, bg;
    // The background keeps three bits: 9 becomes 1, so {15, 9} gives 0x1F. In the foreground bit 7
    // survives as blink, while bit 4 is dropped, so 0x8F stays 0x8F but 0x1F becomes 0x0F.
    uint8_t attr;
  } cases[] = {{15, 9, 0x1F}, {0, 7, 0x70}, {3, 1, 0x13}, {0x8F, 0, 0x8F}, {14, 4, 0x4E}, {0x1F, 0, 0x0F}};
  for (const Case& c : cases) EXPECT_EQ(make_attr(c.fg, c.bg), c.attr) << c.fg << "," << c.bg;
}

// A window must be at least 3 x 3 and lie wholly on the 80 x 25 screen. At left 78 a width of 3
// ends in column 80 and fits; at left 79 it would end in column 81 and is refused. Vertically, top
// 23 ends in row 25 and top 24 does not fit.
TEST_F(WindowTest, GeometryAcceptedOrRejected) {
  struct Case {
    int left, top, width, height;
    uint16_t result;
  } cases[] = {
      {1, 1, 3, 3, 0},   {1, 1, 2, 3, 1},    {1, 1, 3, 2, 1},  {78, 1, 3, 3, 0},
      {79, 1, 3, 3, 1},  {1, 23, 3, 3, 0},   {1, 24, 3, 3, 1}, {0, 1, 3, 3, 1},
      {1, 0, 3, 3, 1},   {1, 1, 80, 25, 0},  {1, 1, 81, 25, 1}, {-5, 1, 10, 3, 1},
  };
  fill_pattern();
  const auto before = snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height);
    EXPECT_EQ(open(w, c.left, c.top, c.width, c.height), c.result);
    EXPECT_EQ(w.is_open, c.result == 0 ? 1 : 0);
    // A refused open must leave no saved cells behind and must not have drawn anything.
    if (c.result) {
      EXPECT_EQ(w.saved_cells, nullptr);
      EXPECT_TRUE(same(snapshot(), before));
    }
    // Closing also resets the screen for the next case, which compares against the same pattern.
    win_close(w);
    EXPECT_TRUE(same(snapshot(), before));
  }
}

TEST_F(WindowTest, SmallestWindowHasOneInteriorCell) {
  ASSERT_EQ(open(w, 5, 5, 3, 3), 0);
  EXPECT_EQ(attr(6, 6), kText);
  EXPECT_EQ(ch(6, 5), 0xC4);
  EXPECT_EQ(ch(5, 6), 0xB3);
  EXPECT_EQ(ch(7, 6), 0xB3);
  EXPECT_EQ(ch(6, 7), 0xC4);
  // The cursor passes the edge at once, so the one line scrolls: only the frame stays.
  win_printf(w, "xy");
  EXPECT_EQ(ch(6, 6), ' ');
  EXPECT_EQ(ch(5, 5), 0xDA);
  EXPECT_EQ(ch(7, 7), 0xD9);
  EXPECT_EQ(w.cursor_x, 1);
  EXPECT_EQ(w.cursor_y, 1);
}

TEST_F(WindowTest, TitleCentredBetweenDelimiters) {
  const int left = 5, top = 3;
  ASSERT_EQ(open(w, left, top, 32, 4, "STATUS"), 0);
  // g = (32 - 6) / 2 = 13
  EXPECT_EQ(ch(left, top), 0xDA);
  // The title starts at offset g = 13, with a space at g - 1 and a delimiter at g - 2. That leaves
  // ten line glyphs on the left, and ten on the right before the corner at offset 31.
  for (int col = left + 1; col <= left + 10; ++col) EXPECT_EQ(ch(col, top), 0xC4) << col;
  EXPECT_EQ(ch(left + 11, top), 0xB4);
  EXPECT_EQ(ch(left + 12, top), ' ');
  EXPECT_EQ(text(left + 13, top, 6), "STATUS");
  EXPECT_EQ(ch(left + 19, top), ' ');
  EXPECT_EQ(ch(left + 20, top), 0xC3);
  for (int col = left + 21; col <= left + 30; ++col) EXPECT_EQ(ch(col, top), 0xC4) << col;
  EXPECT_EQ(ch(left + 31, top), 0xBF);
  for (int col = left + 11; col <= left + 20; ++col) {
    // Only the six letters take the title attribute; the spaces and delimiters beside them keep
    // the frame's.
    const bool in_title = col >= left + 13 && col <= left + 18;
    EXPECT_EQ(attr(col, top), in_title ? kTitle : kFrame) << col;
  }
  EXPECT_STREQ(w.title, "STATUS");
}

TEST_F(WindowTest, FrameStylesAndNoShadow) {
  struct Case {
    uint8_t style;
    uint8_t tl, tr, bl, br, h, v;
  } cases[] = {
      {1, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
      {2, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
      {3, ' ', ' ', ' ', ' ', ' ', ' '},
      {0, ' ', ' ', ' ', ' ', ' ', ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    // Each style starts from a reset console and a new pattern, so one case cannot influence the
    // next.
    platform::con_reset();
    fill_pattern();
    const auto before = snapshot();
    // The window covers columns 10 to 15 and rows 4 to 8, which leaves a 4 x 3 interior. Styles 0
    // and 3 draw the frame as blanks but still reserve its cells.
    ASSERT_EQ(open(w, 10, 4, 6, 5, nullptr, c.style), 0);
    EXPECT_EQ(ch(10, 4), c.tl);
    EXPECT_EQ(ch(15, 4), c.tr);
    EXPECT_EQ(ch(10, 8), c.bl);
    EXPECT_EQ(ch(15, 8), c.br);
    for (int col = 11; col <= 14; ++col) {
      EXPECT_EQ(ch(col, 4), c.h);
      EXPECT_EQ(ch(col, 8), c.h);
    }
    for (int row = 5; row <= 7; ++row) {
      EXPECT_EQ(ch(10, row), c.v);
      EXPECT_EQ(ch(15, row), c.v);
      EXPECT_EQ(attr(10, row), kFrame);
      for (int col = 11; col <= 14; ++col) {
        EXPECT_EQ(ch(col, row), ' ');
        EXPECT_EQ(attr(col, row), kText);
      }
    }
    // Nothing outside the rectangle: the cells right of and below it are as before.
    const auto now = snapshot();
    for (int row = 4; row <= 9; ++row) {
      const size_t i = static_cast<size_t>((row - 1) * 80 + 15);  // column 16
      EXPECT_EQ(now[i].ch, before[i].ch);
      EXPECT_EQ(now[i].attr, before[i].attr);
    }
    // Row 9 is checked one column past the right edge, so the diagonal neighbour at column 16 is
    // included.
    for (int col = 10; col <= 16; ++col) {
      const size_t i = static_cast<size_t>(8 * 80 + col - 1);  // row 9
      EXPECT_EQ(now[i].ch, before[i].ch);
    }
    win_close(w);
    EXPECT_TRUE(same(snapshot(), before));
  }
}

TEST_F(WindowTest, NullOrEmptyTitleLeavesTopLineWhole) {
  // The cast gives both list elements the type const char*; a bare nullptr beside a string literal
  // would not let the list's type be deduced.
  for (const char* title : {static_cast<const char*>(nullptr), ""}) {
    ASSERT_EQ(open(w, 1, 1, 20, 3, title), 0);
    // An empty title is stored as null, exactly like a missing one.
    EXPECT_EQ(w.title, nullptr);
    for (int col = 2; col <= 19; ++col) EXPECT_EQ(ch(col, 1), 0xC4) << col;
    win_close(w);
  }
}

TEST_F(WindowTest, TitleIsTheWindowsOwnCopy) {
  char title[] = "reading chip";
  ASSERT_EQ(open(w, 14, 10, 55, 3, title), 0);
  // Overwriting the caller's buffer after the open would show up in w.title if the window had kept
  // only the pointer. The new text is shorter than the old, so it fits the array.
  std::strcpy(title, "XXXXXXX");
  EXPECT_STREQ(w.title, "reading chip");
  EXPECT_NE(w.title, title);
}

TEST_F(WindowTest, OverlongTitleStaysInsideTheTopLine) {
  fill_pattern();
  const auto before = snapshot();
  ASSERT_EQ(open(w, 30, 5, 10, 3, "a title much longer than the window"), 0);
  EXPECT_EQ(ch(30, 5), 0xDA);
  EXPECT_EQ(ch(39, 5), 0xBF);
  const auto now = snapshot();
  // Columns 29 and 40 are the direct neighbours of a window that spans 30 to 39, where an uncut
  // title would spill first.
  for (int col : {29, 40}) {
    const size_t i = static_cast<size_t>(4 * 80 + col - 1);
    EXPECT_EQ(now[i].ch, before[i].ch) << col;
  }
}

TEST_F(WindowTest, PrintfLineFeedStartsAtFirstColumnAndContinues) {
  ASSERT_EQ(open(w, 10, 5, 20, 6), 0);
  // The interior starts at (11, 6). The cursor is kept relative to it and persists between calls,
  // so "C" follows "B" directly.
  EXPECT_EQ(win_printf(w, "A\nB"), 0);
  EXPECT_EQ(win_printf(w, "C"), 0);
  EXPECT_EQ(ch(11, 6), 'A');
  EXPECT_EQ(ch(11, 7), 'B');
  EXPECT_EQ(ch(12, 7), 'C');
  EXPECT_EQ(attr(11, 6), kText);
  EXPECT_EQ(w.cursor_x, 3);
  EXPECT_EQ(w.cursor_y, 2);
  // The cursor stands at (3, 2) in the interior, which is screen column 10 + 3 = 13 and row 5 + 2
  // = 7.
  EXPECT_EQ(win_printf(w, "%d-%s", 42, "x"), 0);
  EXPECT_EQ(text(13, 7, 4), "42-x");
}

TEST_F(WindowTest, PrintfWrapsAndScrollsOnlyTheInterior) {
  fill_pattern();
  const auto before = snapshot();
  ASSERT_EQ(open(w, 20, 10, 7, 4), 0);  // interior 5 x 2 at (21, 11)
  // Five characters fill the first row and the other three wrap, leaving the cursor at column 4 of
  // row 2.
  win_printf(w, "abcdefgh");
  EXPECT_EQ(text(21, 11, 5), "abcde");
  EXPECT_EQ(text(21, 12, 5), "fgh  ");
  // "i" and "j" complete the bottom row, which scrolls the interior up by one, and "k" then lands
  // on the fresh row.
  win_printf(w, "ijk");
  EXPECT_EQ(text(21, 11, 5), "fghij");
  EXPECT_EQ(text(21, 12, 5), "k    ");
  // The row scrolled in takes the window's text attribute, even in cells nothing was printed to.
  EXPECT_EQ(attr(25, 12), kText);
  EXPECT_EQ(w.cursor_x, 2);
  EXPECT_EQ(w.cursor_y, 2);
  // The frame and everything around the window are untouched by the scroll.
  EXPECT_EQ(ch(20, 10), 0xDA);
  EXPECT_EQ(ch(26, 11), 0xB3);
  EXPECT_EQ(ch(20, 13), 0xC0);
  win_close(w);
  EXPECT_TRUE(same(snapshot(), before));
}

TEST_F(WindowTest, PrintfNeverOverflowsItsBuffers) {
  ASSERT_EQ(open(w, 1, 1, 80, 25), 0);  // interior 78 x 23
  const std::string many(300, 'x');
  // The formatted text is cut to 135 characters and the call still reports success.
  EXPECT_EQ(win_printf(w, "%s", many.c_str()), 0);
  // 135 characters: one full line of 78 and 57 more.
  EXPECT_EQ(w.cursor_x, 58);
  EXPECT_EQ(w.cursor_y, 2);
  // Interior column 57 is screen column 58, because the frame takes column 1; the last 'x' is
  // there and the next cell is blank.
  EXPECT_EQ(ch(58, 3), 'x');
  EXPECT_EQ(ch(59, 3), ' ');

  win_clear(w);
  // With more feeds than rows the cursor stays on the last interior row, 23, and the contents
  // scroll instead.
  const std::string feeds(135, '\n');
  EXPECT_EQ(win_printf(w, "%s", feeds.c_str()), 0);
  EXPECT_EQ(w.cursor_x, 1);
  EXPECT_EQ(w.cursor_y, 23);
}

TEST_F(WindowTest, ClearBlanksInteriorAndHomesCursor) {
  ASSERT_EQ(open(w, 3, 3, 10, 4), 0);
  win_printf(w, "hello\nworld");
  EXPECT_EQ(win_clear(w), 0);
  for (int row = 4; row <= 5; ++row)
    for (int col = 4; col <= 11; ++col) {
      EXPECT_EQ(ch(col, row), ' ');
      EXPECT_EQ(attr(col, row), kText);
    }
  // Printing right after the clear shows that the cursor really is back at the first interior
  // cell.
  win_printf(w, "Z");
  EXPECT_EQ(ch(4, 4), 'Z');
}

TEST_F(WindowTest, OverlappingWindowsRestoreCellForCell) {
  fill_pattern();
  const auto original = snapshot();
  // The second window overlaps the first, so its saved cells include part of A and its text.
  // Windows must be closed in the reverse order of opening: if A went first, closing B would put
  // A's cells back on the screen.
  Window b;
  ASSERT_EQ(open(w, 5, 5, 30, 10, "A"), 0);
  win_printf(w, "window A text");
  const auto with_a = snapshot();
  ASSERT_EQ(win_open(b, 20, 8, 40, 12, "B", make_attr(14, 4), make_attr(15, 2), kTitle, 2), 0);
  win_printf(b, "window B\ntext");
  EXPECT_EQ(win_close(b), 0);
  EXPECT_TRUE(same(snapshot(), with_a));
  EXPECT_EQ(win_close(w), 0);
  EXPECT_TRUE(same(snapshot(), original));
  EXPECT_EQ(w.saved_cells, nullptr);
  EXPECT_EQ(w.title, nullptr);
}

TEST_F(WindowTest, ConsoleStateIsPutBack) {
  // The attribute and cursor position differ from what the window itself uses, so anything it left
  // behind in the console state would show.
  platform::con_set_attr(0x4E);
  platform::con_goto(7, 9);
  const platform::ConsoleState before = platform::con_query();
  ASSERT_EQ(open(w, 10, 10, 20, 5, "T"), 0);
  win_printf(w, "abc\n");
  win_clear(w);
  win_close(w);
  const platform::ConsoleState after = platform::con_query();
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_EQ(after.attr, 0x4E);
  EXPECT_EQ(after.cursor_x, 7);
  EXPECT_EQ(after.cursor_y, 9);
}

TEST_F(WindowTest, ClosedWindowRefusesEverythingAndDrawsNothing) {
  fill_pattern();
  const auto before = snapshot();
  EXPECT_EQ(win_clear(w), 1);
  EXPECT_EQ(win_printf(w, "text"), 1);
  EXPECT_EQ(win_close(w), 1);
  // Columns 70 to 89 would run off the screen, so this open is refused and the calls after it must
  // behave as before it.
  EXPECT_EQ(open(w, 70, 1, 20, 3), 1);  // failed open: still closed
  EXPECT_EQ(win_printf(w, "text"), 1);
  EXPECT_EQ(win_close(w), 1);
  EXPECT_TRUE(same(snapshot(), before));
}

TEST_F(WindowTest, ReopeningAnOpenWindowPutsItsCellsBackFirst) {
  fill_pattern();
  const auto before = snapshot();
  ASSERT_EQ(open(w, 5, 5, 10, 5), 0);
  // There is no close between the two opens. The final close restores only the second rectangle,
  // so the screen can match the pattern only if this open first put back the cells of the first.
  ASSERT_EQ(open(w, 30, 10, 10, 5), 0);
  win_close(w);
  EXPECT_TRUE(same(snapshot(), before));
}

TEST_F(WindowTest, DrawTextAtUsesAttributeAndKeepsCursor) {
  platform::con_set_attr(0x2A);
  platform::con_goto(3, 4);
  // Six characters fit in columns 75 to 80. The blank checked at (1, 4) shows that the rest did
  // not wrap to the next row.
  draw_text_at(75, 3, "0123456789");  // reaches past the last column: cut there
  EXPECT_EQ(text(75, 3, 6), "012345");
  EXPECT_EQ(attr(75, 3), 0x2A);
  EXPECT_EQ(ch(1, 4), ' ');
  EXPECT_EQ(platform::con_where_x(), 3);
  EXPECT_EQ(platform::con_where_y(), 4);
}

}  // namespace
