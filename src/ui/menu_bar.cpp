// The menu bar on the top screen line, with a pull-down pick menu under each title.
#include "ui/menu_bar.h"

#include <cstring>
#include <new>

#include "ui/menu_common.h"
#include "ui/window.h"

using namespace menu_detail;

namespace {

// Runs a row of titles on the top line and hands the keys to the pull-down under the highlighted
// one. menu_bar_run lays out the titles, then loops at the bar level; BarRun::open shows a
// pull-down, runs it and moves sideways on Left or Right, and BarRun::wait_on_title stands in
// where a title has none. Hot keys and clicks move the highlight and are rewritten as Enter, so
// one path opens a title however it was picked. A pull-down in which an item was chosen stays on
// screen, and bar.current remembers it for the next run or for menu_bar_close.
constexpr int kMaxTitles = 20;
constexpr uint16_t kEnterWord = 0x000D;
constexpr uint16_t kBarClick = static_cast<uint16_t>(-128);  // a pull-down's -128, as a key
constexpr uint8_t kBarExitKeys = kExitEsc | kExitLeft | kExitRight;

// The list ends at a null pointer. Counting stops at 21, one above the limit, which is enough for
// menu_bar_run to refuse the bar.
int title_count(const MenuBar& bar) {
  int n = 0;
  if (bar.titles)
    while (bar.titles[n] && n <= kMaxTitles) ++n;
  return n;
}

PickMenu* pulldown_of(const MenuBar& bar, int index) {
  return bar.pulldowns ? bar.pulldowns[index] : nullptr;
}

// Leaves the title's attribute set in the console; bar_highlight and menu_bar_run put the caller's
// back.
void draw_title_in(MenuBar& bar, const int* positions, int index, bool highlighted) {
  platform::con_set_attr(highlighted ? bar.selected_attr : bar.title_attr);
  menu_bar_draw_title(bar, positions[index], index, highlighted);
}

// Moves the bar's highlight from index to k.
void bar_highlight(MenuBar& bar, const int* positions, int& index, int k) {
  // The old title is redrawn before index changes, since index is all that tells which one was
  // highlighted.
  const uint8_t attr = platform::con_attr();
  draw_title_in(bar, positions, index, false);
  index = k;
  draw_title_in(bar, positions, index, true);
  platform::con_set_attr(attr);
}

// Wraps at both ends: with 4 titles, Left from index 0 gives (0 + 4 - 1) % 4 = 3, and Right from 3
// gives 0.
void bar_step(MenuBar& bar, const int* positions, int& index, int n, bool right) {
  bar_highlight(bar, positions, index, right ? (index + 1) % n : (index + n - 1) % n);
}

void help_or_beep(void (*handler)(int16_t), int number) {
  if (handler)
    handler(static_cast<int16_t>(number));
  else
    beep();
}

}  // namespace

// Keeps the titles and pulldowns pointers without copying, so both arrays must outlive the bar.
// The bar must already be initialised, because its old saved_line is freed here. Set help_handler
// afterwards, as this clears it.
uint16_t menu_bar_define(MenuBar& bar, uint8_t bar_attr, uint8_t title_attr, uint8_t selected_attr,
                         const char* const* titles, uint8_t hotkey_attr,
                         PickMenu* const* pulldowns) {
  delete[] bar.saved_line;  // a bar defined again gives up the line it held
  // No help handler, no line held, resting (current 0), active.
  bar = MenuBar{.bar_attr = bar_attr, .title_attr = title_attr, .selected_attr = selected_attr,
                .titles = titles, .pulldowns = pulldowns, .active = 1,
                .hotkey_attr = hotkey_attr};
  return 0;
}

// Draws in the attribute the caller has set, then overprints the hot letter unless the title is
// highlighted. For "xExit" the shown text is "Exit" and the first x has index 1, so it is drawn at
// column + 1.
void menu_bar_draw_title(MenuBar& bar, int column, int index, bool highlighted) {
  const char* s = bar.titles[index];
  const uint8_t attr = platform::con_attr();
  draw_text_at(column, 1, shown_text(s, bar.hotkey_attr));
  const int k = hotkey_index(s, bar.hotkey_attr);
  if (!highlighted && k >= 0) {
    const char hot[2] = {s[0], 0};
    platform::con_set_attr(bar.hotkey_attr);
    draw_text_at(column + k, 1, hot);
  }
  platform::con_set_attr(attr);
}

// Matches without regard to case and takes the first title that fits. A zero low byte means an
// extended key, which is left as it is, and so is a character that matches nothing.
void menu_bar_hotkey(MenuBar& bar, const int* positions, int& index, uint16_t& key) {
  const uint8_t c = key & 0xFF;
  if (c == 0) return;
  const int n = title_count(bar);
  for (int i = 0; i < n; ++i)
    if (*bar.titles[i] && upper(bar.titles[i][0]) == upper(c)) {
      bar_highlight(bar, positions, index, i);
      key = kEnterWord;
      return;
    }
}

void menu_bar_mouse(MenuBar& bar, const int* positions, int& index, uint16_t& key) {
  if (key == KEY_MOUSE_RIGHT) {
    beep();
    return;
  }
  if (key != KEY_MOUSE_LEFT && key != kBarClick) return;
  int16_t cx, cy;
  click_position(cx, cy);
  if (cy != 0) return;
  const int n = title_count(bar);
  for (int i = 0; i < n; ++i) {
    const int start = positions[i];
    // Clicks count from 0 and positions from 1, hence cx + 1. A title of 4 characters at column 7
    // takes cx 6 to 9.
    if (start <= cx + 1 && cx + 1 < start + shown_length(bar.titles[i], bar.hotkey_attr)) {
      bar_highlight(bar, positions, index, i);
      key = kEnterWord;
      return;
    }
  }
}

namespace {

// One run of the bar; the state shared by its steps.
struct BarRun {
  MenuBar& bar;
  int n;
  // Start column of each title, counted from 1.
  int positions[kMaxTitles];
  // Exit keys of each pull-down before the run replaced them; entries of titles without one are
  // not used.
  uint8_t saved_exit[kMaxTitles];
  int index;
  // menu_out is the title counted from 1 and item_out the item; item 0 means a title without a
  // pull-down, and 0 with -1 means Esc.
  int16_t menu_out = 0, item_out = 0;

  void finish(int menu, int item) {
    menu_out = static_cast<int16_t>(menu);
    item_out = static_cast<int16_t>(item);
  }

  // The key of a bar-level wait, passed through the hot keys and the mouse.
  uint16_t bar_key() {
    uint16_t key = read_key();
    if (bar.hotkey_attr) menu_bar_hotkey(bar, positions, index, key);
    if (MouseState & 0x01) menu_bar_mouse(bar, positions, index, key);
    return key;
  }

  // Opens the highlighted title. True when the run is finished; false to go back to
  // the bar level.
  bool open(bool by_enter);
  bool wait_on_title(bool& by_enter);
};

// by_enter tells whether the title was picked outright or merely reached with Left or Right.
// Without a pull-down, a picked title ends the run with item 0, while one just passed over waits
// for a key.
bool BarRun::open(bool by_enter) {
  for (;;) {
    PickMenu* p = pulldown_of(bar, index);
    if (!p) {
      if (by_enter) {
        finish(index + 1, 0);
        return true;
      }
      if (wait_on_title(by_enter)) return true;
      continue;
    }
    int column = positions[index];
    // Shifts a pull-down that would cross the right edge: on an 80-column screen, width 20 at
    // column 70 would end at 89, so it opens at 61.
    if (column + p->width - 1 > W) column = W - p->width + 1;
    pick_open(*p, static_cast<int16_t>(column), 2);
    // Lets pick_run report a click on the top line as -128; it is cleared again so that other pick
    // menus ignore such clicks.
    pulldown_from_bar = 1;
    int16_t r;
    do r = pick_run(*p);
    while (r == -2 || r == -4);
    pulldown_from_bar = 0;
    if (r == -1) {
      bar.current = 0;
      pick_close(*p);
      return false;
    }
    if (r == -8 || r == -16) {
      pick_close(*p);
      bar_step(bar, positions, index, n, r == -16);
      by_enter = false;
      continue;
    }
    if (r == -128) {
      pick_close(*p);
      uint16_t key = kBarClick;
      // Looks up the same click among the titles. A hit moves the highlight and counts as Enter; a
      // miss leaves the index alone, so the same pull-down opens again.
      menu_bar_mouse(bar, positions, index, key);
      by_enter = key == kEnterWord;
      continue;
    }
    finish(index + 1, r);
    // The pull-down is not closed here: a nonzero current lets the next run go back into it.
    bar.current = static_cast<uint8_t>(index + 1);
    return true;
  }
}

// A title without pull-down reached with Left or Right from a pull-down: wait on it.
// True when the run is finished; false to open the (new) highlighted title.
bool BarRun::wait_on_title(bool& by_enter) {
  set_cursor_shape(2);
  for (;;) {
    const uint16_t raw = read_key();
    const uint8_t c = raw & 0xFF;
    if (raw == 0x4B00 || raw == 0x4D00) {
      bar_step(bar, positions, index, n, raw == 0x4D00);
      by_enter = false;
      return false;
    }
    if (c == kEnter) {
      finish(index + 1, 0);
      return true;
    }
    if (c == kEsc) {
      bar.current = 0;
      finish(0, -1);
      return true;
    }
    if (raw == 0x3B00) {
      help_or_beep(bar.help_handler, index + 1);
      continue;
    }
    uint16_t key = raw;
    if (bar.hotkey_attr) menu_bar_hotkey(bar, positions, index, key);
    if (MouseState & 0x01) menu_bar_mouse(bar, positions, index, key);
    // A hot key or a click picked a title: by_enter makes open() finish at once if that title has
    // no pull-down either.
    if (key == kEnterWord) {
      bar.current = static_cast<uint8_t>(index + 1);
      by_enter = true;
      return false;
    }
  }
}

}  // namespace

// Returns 1 with both outputs untouched if the bar is not active, memory runs out or the titles
// number fewer than 2 or more than 20; otherwise 0.
uint16_t menu_bar_run(MenuBar& bar, int16_t& menu_out, int16_t& item_out) {
  if (bar.active != 1) return 1;
  const bool resume = bar.current != 0;
  const platform::ConsoleState st = platform::con_query();
  // The top line is saved just when the buffer is new. On a later run the bar itself is on screen,
  // and saving again would lose what lay under it.
  bool new_line = false;
  if (!bar.saved_line) {
    bar.saved_line = new (std::nothrow) uint8_t[W * 2];
    if (!bar.saved_line) return 1;
    new_line = true;
  }
  const int n = title_count(bar);
  if (n < 2 || n > kMaxTitles) {
    delete[] bar.saved_line;
    bar.saved_line = nullptr;
    return 1;
  }
  BarRun run{bar, n, {}, {}, 0};
  int total = 0;
  for (int i = 0; i < n; ++i) total += shown_length(bar.titles[i], bar.hotkey_attr);
  // The pull-downs get the bar's exit keys for this run, so Left and Right come back to open().
  // The refusals above return before this point, so the originals are put back on every way out
  // below.
  for (int i = 0; i < n; ++i)
    if (PickMenu* p = pulldown_of(bar, i)) {
      run.saved_exit[i] = p->exit_keys;
      p->exit_keys = kBarExitKeys;
    }
  // Equal gaps, with the division's remainder going to the margins. For width 80 and titles of 4,
  // 4 and 6: gap = 66 / 4 = 16, margin = (66 - 32) / 2 = 17, columns 18, 38 and 58.
  const int gap = (W - total) / (n + 1);
  const int margin = (W - total - (n - 1) * gap) / 2;
  run.positions[0] = margin + 1;
  for (int i = 1; i < n; ++i)
    run.positions[i] =
        run.positions[i - 1] + shown_length(bar.titles[i - 1], bar.hotkey_attr) + gap;
  if (new_line) platform::con_save_rect(1, 1, W, 1, bar.saved_line);

  char blanks[W + 1];
  std::memset(blanks, ' ', W);
  blanks[W] = 0;
  platform::con_set_attr(bar.bar_attr);
  draw_text_at(1, 1, blanks);
  for (int i = 0; i < n; ++i) draw_title_in(bar, run.positions, i, false);
  run.index = resume && bar.current <= n ? bar.current - 1 : 0;
  draw_title_in(bar, run.positions, run.index, true);

  PickMenu* resumed = resume ? pulldown_of(bar, run.index) : nullptr;
  // A pull-down still on screen from the last choice is entered at once, without waiting for a key
  // at the bar.
  bool reenter = resumed && shown(*resumed);
  for (bool done = false; !done;) {
    draw_title_in(bar, run.positions, run.index, true);
    set_cursor_shape(2);
    if (reenter) {
      reenter = false;
      done = run.open(true);
      continue;
    }
    const uint16_t key = run.bar_key();
    const uint8_t c = key & 0xFF;
    // Down does nothing on a title without a pull-down, whereas Enter there ends the run with item
    // 0.
    if (key == 0x5000 && !pulldown_of(bar, run.index)) continue;
    if (c == kEnter || key == 0x5000) {
      done = run.open(true);
    } else if (key == 0x4B00 || key == 0x4D00) {
      bar_step(bar, run.positions, run.index, n, key == 0x4D00);
    } else if (key == 0x3B00) {
      help_or_beep(bar.help_handler, run.index + 1);
    } else if (c == kEsc) {
      run.finish(0, -1);
      done = true;
    }
  }

  for (int i = 0; i < n; ++i)
    if (PickMenu* p = pulldown_of(bar, i)) p->exit_keys = run.saved_exit[i];
  menu_out = run.menu_out;
  item_out = run.item_out;
  platform::con_set_attr(st.attr);
  set_cursor_shape(0);
  return 0;
}

// Closes a pull-down left open by the last choice, then puts back the top line. The bar is
// inactive afterwards, and menu_bar_run refuses it until it is defined again.
uint16_t menu_bar_close(MenuBar& bar) {
  if (!bar.active) return 1;
  if (bar.current != 0 && bar.current <= title_count(bar))
    if (PickMenu* p = pulldown_of(bar, bar.current - 1)) pick_close(*p);
  if (bar.saved_line) {
    platform::con_restore_rect(1, 1, W, 1, bar.saved_line);
    delete[] bar.saved_line;
    bar.saved_line = nullptr;
  }
  bar.active = 0;
  return 0;
}
