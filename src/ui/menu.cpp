// Pick menus (a framed list with a highlighted item) and the menu bar on the top screen
// line with a pull-down pick menu under each title.
//
// Strings with a hot key carry it as their first character, which is not shown; the
// first occurrence of that character in the shown text is drawn in the hot-key colour.
#include "ui/menu.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "platform/console.h"
#include "ui/window.h"

// Runs menus straight on the console, each keeping the cells it covers so that closing puts them
// back. A menu is defined, opened, run and closed in that order; pick_run turns keys and clicks
// from pick_read_key into a positive item number or a negated exit code. The bar lends its
// pull-downs its own exit keys for one run and reads those negative results as moves between
// titles. The flag below is shared by both halves: it is 1 only while the bar runs a pull-down,
// and lets a click on the top screen row return to the bar.
uint8_t pulldown_from_bar = 0;

namespace {

constexpr int W = platform::kScreenWidth;
constexpr int H = platform::kScreenHeight;
constexpr int kMaxTitles = 20;
constexpr uint8_t kEnter = 0x0D, kEsc = 27, kCtrlC = 3;
constexpr uint16_t kEnterWord = 0x000D;
// Passed to menu_bar_mouse instead of a key just read, so the click already stored is looked up
// without waiting for another.
constexpr uint16_t kBarClick = static_cast<uint16_t>(-128);  // a pull-down's -128, as a key

// pick_read_key codes that are not exit codes.
constexpr uint16_t kChosen = 0, kCodeUp = 0x80, kCodeDown = 0x81;
// Like the codes above, these lie outside 1 to 64, so pick_run can negate whatever it does not
// recognise as an exit code.
constexpr uint16_t kCodeLeftClick = 0xE000, kCodeRightClick = 0xE100;

// Exit-key bits and the codes they give.
constexpr uint8_t kExitEsc = 0x01, kExitPgUp = 0x02, kExitPgDn = 0x04, kExitLeft = 0x08,
                  kExitRight = 0x10, kExitFkeys = 0x20, kExitCtrlC = 0x40;
// Esc leads back to the bar, Left and Right to the neighbouring title; the bar has no use for the
// other exits.
constexpr uint8_t kBarExitKeys = kExitEsc | kExitLeft | kExitRight;

// The mask keeps a negative char out of toupper, which is undefined for such values.
int upper(int c) { return std::toupper(c & 0xFF); }

// The shown part of an item or title string.
const char* shown_text(const char* s, uint8_t hotkey_attr) {
  // An empty string has no hot-key character to skip, and s + 1 would point past its terminator.
  return (hotkey_attr && *s) ? s + 1 : s;
}

int shown_length(const char* s, uint8_t hotkey_attr) {
  return static_cast<int>(std::strlen(shown_text(s, hotkey_attr)));
}

// Index of the hot-key character in the shown text, or -1.
int hotkey_index(const char* s, uint8_t hotkey_attr) {
  // The search is case-sensitive, though key presses are matched without case: "xExit" shows
  // "Exit" and gives 1, while "XExit" gives -1 and no coloured letter.
  if (!hotkey_attr || !*s) return -1;
  const char* p = std::strchr(s + 1, s[0]);
  return p ? static_cast<int>(p - (s + 1)) : -1;
}

int item_count(const PickMenu& m) {
  int n = 0;
  if (m.items)
    while (m.items[n]) ++n;
  return n;
}

// Bit 0 belongs to item 1. The range test also keeps the shift below 32, and makes items past 32
// count as disabled.
bool item_enabled(const PickMenu& m, int i) {
  return i >= 1 && i <= 32 && ((m.enabled_mask >> (i - 1)) & 1u);
}

// Guards the loops that search for the next enabled item, which would never end if there were
// none.
bool any_enabled(const PickMenu& m) {
  const int n = item_count(m);
  for (int i = 1; i <= n; ++i)
    if (item_enabled(m, i)) return true;
  return false;
}

// Position 0, 0 marks a hidden menu; pick_open accepts only positions from 1.
bool shown(const PickMenu& m) { return m.left != 0 || m.top != 0; }

// Moves the highlight to item k, redrawing only the two lines concerned.
void pick_highlight(PickMenu& m, int k) {
  pick_draw_item(m.left, m.top, m, m.current, false);
  m.current = static_cast<uint8_t>(k);
  pick_draw_item(m.left, m.top, m, m.current, true);
}

// Stops at 21, one more than kMaxTitles, which is enough for menu_bar_run to refuse the bar.
int title_count(const MenuBar& bar) {
  int n = 0;
  if (bar.titles)
    while (bar.titles[n] && n <= kMaxTitles) ++n;
  return n;
}

// Null means the title has no pull-down and is itself the choice.
PickMenu* pulldown_of(const MenuBar& bar, int index) {
  return bar.pulldowns ? bar.pulldowns[index] : nullptr;
}

// Leaves its attribute set on the console, so callers save and restore the one they found.
void draw_title_in(MenuBar& bar, const int* positions, int index, bool highlighted) {
  platform::con_set_attr(highlighted ? bar.selected_attr : bar.title_attr);
  menu_bar_draw_title(bar, positions[index], index, highlighted);
}

// Moves the bar's highlight from index to k.
void bar_highlight(MenuBar& bar, const int* positions, int& index, int k) {
  const uint8_t attr = platform::con_attr();
  draw_title_in(bar, positions, index, false);
  index = k;
  draw_title_in(bar, positions, index, true);
  platform::con_set_attr(attr);
}

void bar_step(MenuBar& bar, const int* positions, int& index, int n, bool right) {
  // Both directions wrap: with 4 titles, Left from index 0 gives (0 + 3) % 4 = 3. Adding n keeps
  // the left side from going negative.
  bar_highlight(bar, positions, index, right ? (index + 1) % n : (index + n - 1) % n);
}

void help_or_beep(void (*handler)(int16_t), int number) {
  if (handler)
    handler(static_cast<int16_t>(number));
  else
    beep();
}

}  // namespace

// --- pick menus ---

uint16_t pick_define(PickMenu& menu, const char* title, uint8_t title_attr, uint8_t frame_attr,
                     uint8_t item_attr, uint8_t selected_attr, uint8_t disabled_attr,
                     uint8_t exit_keys, uint8_t frame_style, const char* const* items,
                     uint8_t hotkey_attr) {
  // The pointer must be null or own an array here. The covered cells are not put back on screen;
  // only pick_close does that.
  delete[] menu.saved_cells;  // a menu defined again while shown gives its cells up
  int count = 0;
  while (items && items[count]) ++count;
  const int title_len = title ? static_cast<int>(std::strlen(title)) : 0;
  int w = title_len + 4;
  // The hot-key character is left out of the width. With a longest item of 20 and a title of 10, w
  // is 20 and the menu 24 wide: two frame columns and a blank on each side of the text.
  for (int i = 0; i < count; ++i) w = std::max(w, shown_length(items[i], hotkey_attr));
  // Not shown, item 1 current, no help, items 1 to 31 enabled.
  menu = PickMenu{.height = static_cast<int16_t>(count + 2),
                  .width = static_cast<int16_t>(w + 4),
                  .title = title, .title_attr = title_attr, .frame_attr = frame_attr,
                  .item_attr = item_attr, .selected_attr = selected_attr,
                  .disabled_attr = disabled_attr, .exit_keys = exit_keys,
                  .frame_style = frame_style, .current = 1, .items = items,
                  .hotkey_attr = hotkey_attr, .enabled_mask = 0x7FFFFFFFu};
  // The fields are already filled in when 1 is returned. Height is the item count plus 2, so a
  // list of fewer than two items is refused.
  const bool bad = menu.width > W || menu.width < 5 || menu.height < 4 || menu.height > H ||
                   frame_style < 1 || frame_style > 3 || title_len > menu.width - 8;
  return bad ? 1 : 0;
}

uint16_t pick_open(PickMenu& menu, int16_t left, int16_t top) {
  const bool enabled = any_enabled(menu);
  const platform::ConsoleState st = platform::con_query();
  if (left < 1 || top < 1 || left + menu.width - 1 > W || top + menu.height - 1 > H) return 1;
  // A menu already on screen is only redrawn, since saving again would store its own cells as the
  // background. BarRun::open relies on this when it resumes a pull-down.
  if (!shown(menu)) {
    // Two bytes a cell, character and attribute: a 20 by 6 menu needs 240.
    menu.saved_cells = new (std::nothrow) uint8_t[static_cast<size_t>(menu.width) * menu.height * 2];
    if (!menu.saved_cells) return 1;
    platform::con_save_rect(left, top, left + menu.width - 1, top + menu.height - 1,
                            menu.saved_cells);
  }
  draw_frame(left, top, menu.width, menu.height, menu.frame_attr, menu.title_attr,
             menu.frame_style, menu.title);
  const int count = item_count(menu);
  for (int i = 1; i <= count; ++i) pick_draw_item(left, top, menu, i, false);
  if (enabled) {
    // Keeps the current item if it is enabled, otherwise takes the next enabled one, wrapping from
    // the last to the first.
    while (!item_enabled(menu, menu.current))
      menu.current = static_cast<uint8_t>(menu.current % count + 1);
    pick_draw_item(left, top, menu, menu.current, true);
  }
  // Set last, because a position other than 0, 0 marks the menu as shown and the failing returns
  // above must leave it hidden.
  menu.left = left;
  menu.top = top;
  platform::con_set_attr(st.attr);
  platform::con_goto(st.cursor_x, st.cursor_y);
  return 0;
}

// Takes the position as arguments because pick_open draws the items before it stores left and top
// in the menu.
void pick_draw_item(int left, int top, PickMenu& menu, int item, bool highlighted) {
  if (item < 1 || item > item_count(menu)) return;
  const int inner = menu.width - 2;
  if (inner < 1) return;
  const char* s = menu.items[item - 1];
  const char* text = shown_text(s, menu.hotkey_attr);
  char line[W + 1];
  const int n = inner < W ? inner : W;
  std::memset(line, ' ', static_cast<size_t>(n));
  line[n] = 0;
  // Text starts one cell in, so only n - 1 characters fit; the blanks around it let the highlight
  // fill the whole interior width.
  const size_t len = strnlen(text, static_cast<size_t>(n - 1));
  std::memcpy(line + 1, text, len);
  const bool enabled = item_enabled(menu, item);
  const uint8_t attr = platform::con_attr();
  platform::con_set_attr(highlighted ? menu.selected_attr
                                     : (enabled ? menu.item_attr : menu.disabled_attr));
  // The frame's top line takes row top, so item 1 lands on top + 1.
  draw_text_at(left + 1, top + item, line);
  const int k = hotkey_index(s, menu.hotkey_attr);
  // The letter is recoloured only if it lies inside the cut line. With left 10 and k 1 it goes to
  // column 13: frame, blank, first letter, then the hot one.
  if (enabled && !highlighted && k >= 0 && k + 1 < n) {
    const char hot[2] = {s[0], 0};
    platform::con_set_attr(menu.hotkey_attr);
    draw_text_at(left + 2 + k, top + item, hot);
  }
  platform::con_set_attr(attr);
}

// Waits until a key means something to this menu and skips the rest. A hot key moves the highlight
// first, so kChosen always refers to the current item.
uint16_t pick_read_key(PickMenu& menu) {
  for (;;) {
    const uint16_t key = read_key();
    // The low byte is the character and the high byte the scan code; keys such as arrows and
    // function keys have character 0.
    const uint8_t c = key & 0xFF;
    const uint8_t s = key >> 8;
    if (c != 0) {
      if (c == kCtrlC && (menu.exit_keys & kExitCtrlC)) return 64;
      if (c == kEnter) return kChosen;
      if (c == kEsc && (menu.exit_keys & kExitEsc)) return 1;
      if (menu.hotkey_attr) {
        const int count = item_count(menu);
        for (int i = 1; i <= count; ++i)
          if (*menu.items[i - 1] && upper(menu.items[i - 1][0]) == upper(c)) {
            // The first item with this key decides: if it is disabled, later items with the same
            // key are not tried.
            if (!item_enabled(menu, i)) break;
            pick_highlight(menu, i);
            return kChosen;
          }
      }
      continue;
    }
    if (key == KEY_MOUSE_LEFT) return kCodeLeftClick;
    if (key == KEY_MOUSE_RIGHT) return kCodeRightClick;
    if (s == 0x3B) {
      if (menu.help_handler) {
        menu.help_handler(static_cast<int16_t>(menu.current));
        // The help handler may have changed the cursor, so it is hidden again.
        set_cursor_shape(2);
      } else {
        beep();
      }
      continue;
    }
    // F2 up to the last function key: 0x44 for F10, or 0x46 on an enhanced keyboard, where
    // key_service maps F11 and F12 to 0x45 and 0x46. They all give the same code, so the caller
    // cannot tell which was pressed.
    if (s >= 0x3C && s <= fkey_last_scan) {
      if (menu.exit_keys & kExitFkeys) return 32;
      continue;
    }
    if (s == 0x49 && (menu.exit_keys & kExitPgUp)) return 2;
    if (s == 0x51 && (menu.exit_keys & kExitPgDn)) return 4;
    if (s == 0x48) return kCodeUp;
    if (s == 0x50) return kCodeDown;
    if (s == 0x4B && (menu.exit_keys & kExitLeft)) return 8;
    if (s == 0x4D && (menu.exit_keys & kExitRight)) return 16;
  }
}

// Needs at least one enabled item, or the loop never ends; pick_run checks this first. A sole
// enabled item is simply drawn again.
void pick_next(PickMenu& menu) {
  const int count = item_count(menu);
  pick_draw_item(menu.left, menu.top, menu, menu.current, false);
  do menu.current = static_cast<uint8_t>(menu.current % count + 1);
  while (!item_enabled(menu, menu.current));
  pick_draw_item(menu.left, menu.top, menu, menu.current, true);
}

void pick_prev(PickMenu& menu) {
  const int count = item_count(menu);
  pick_draw_item(menu.left, menu.top, menu, menu.current, false);
  // Adding count before the remainder wraps backwards: with 5 items, item 1 gives 4 % 5 + 1 = 5
  // and item 3 gives 6 % 5 + 1 = 2.
  do menu.current = static_cast<uint8_t>((menu.current + count - 2) % count + 1);
  while (!item_enabled(menu, menu.current));
  pick_draw_item(menu.left, menu.top, menu, menu.current, true);
}

// Gives the chosen item from 1, a negated exit code, -128 for a click on the bar, or 0 if the menu
// is not shown. The menu stays on screen in every case.
int16_t pick_run(PickMenu& menu) {
  if (!shown(menu)) return 0;
  // With nothing to choose, only an exit key or a click ends the wait, and a click of either
  // button counts as Esc.
  if (!any_enabled(menu)) {
    set_cursor_shape(2);
    uint16_t code;
    do code = pick_read_key(menu);
    while (code == kChosen || code == kCodeUp || code == kCodeDown);
    if (code == kCodeLeftClick || code == kCodeRightClick) code = 1;
    set_cursor_shape(0);
    return static_cast<int16_t>(-code);
  }
  const uint8_t attr = platform::con_attr();
  set_cursor_shape(2);
  int16_t result = 0;
  for (bool done = false; !done;) {
    const uint16_t code = pick_read_key(menu);
    done = true;
    if (code == kChosen) {
      result = menu.current;
    } else if (code == kCodeDown) {
      pick_next(menu);
      done = false;
    } else if (code == kCodeUp) {
      pick_prev(menu);
      done = false;
    } else if (code == kCodeRightClick) {
      // Same result as Esc, even if the menu's exit keys do not include Esc.
      result = -1;
    } else if (code == kCodeLeftClick) {
      int16_t cx, cy;
      click_position(cx, cy);
      // Clicks count from 0 and menu positions from 1. With top 2, item 2 is on row 4, which a
      // click reports as 3, and 3 - 2 + 1 = 2. The bounds below are shifted the same way and take
      // in only the interior.
      const int k = cy - menu.top + 1;
      if (pulldown_from_bar && cy == 0) {
        result = -128;
      } else if (cx >= menu.left && cx <= menu.left + menu.width - 3 && cy >= menu.top &&
                 cy <= menu.top + menu.height - 3 && item_enabled(menu, k)) {
        pick_highlight(menu, k);
        result = static_cast<int16_t>(k);
      } else {
        // Clicks on the frame, outside the menu or on a disabled item are ignored.
        done = false;
      }
    } else {
      result = static_cast<int16_t>(-code);
    }
  }
  platform::con_set_attr(attr);
  set_cursor_shape(0);
  return result;
}

// Only the position and the saved cells are reset. The current item stays, so the next opening
// starts where this one ended.
uint16_t pick_close(PickMenu& menu) {
  if (!shown(menu) || !menu.saved_cells) return 1;
  platform::con_restore_rect(menu.left, menu.top, menu.left + menu.width - 1,
                             menu.top + menu.height - 1, menu.saved_cells);
  delete[] menu.saved_cells;
  // Must be null after the delete, since pick_define deletes this pointer as well.
  menu.saved_cells = nullptr;
  menu.left = menu.top = 0;
  return 0;
}

// --- menu bar ---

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

void menu_bar_draw_title(MenuBar& bar, int column, int index, bool highlighted) {
  const char* s = bar.titles[index];
  // The title is drawn in whatever attribute the caller has set, and that attribute is put back
  // after the hot letter.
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

// Turns a matching character into Enter and moves the highlight, so callers treat it as choosing
// that title. Other keys pass through unchanged.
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

// A click on a title becomes Enter in the same way; a click elsewhere leaves the key as it was.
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
    // Clicked columns count from 0 and positions from 1: a title of length 4 at column 5 is hit by
    // cx 4 to 7. The gaps between titles match nothing.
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
  // Screen column of each title's first shown character, counted from 1.
  int positions[kMaxTitles];
  // The pull-downs' own exit keys, set only for titles that have one and given back when the run
  // ends.
  uint8_t saved_exit[kMaxTitles];
  // Counts from 0, while bar.current and the reported menu number count from 1.
  int index;
  int16_t menu_out = 0, item_out = 0;

  void finish(int menu, int item) {
    menu_out = static_cast<int16_t>(menu);
    item_out = static_cast<int16_t>(item);
  }

  // The key of a bar-level wait, passed through the hot keys and the mouse.
  uint16_t bar_key() {
    uint16_t key = read_key();
    // Only one of these two can act: a key the hot keys turned into Enter is no longer a mouse
    // key.
    if (bar.hotkey_attr) menu_bar_hotkey(bar, positions, index, key);
    if (MouseState & 0x01) menu_bar_mouse(bar, positions, index, key);
    return key;
  }

  // Opens the highlighted title. True when the run is finished; false to go back to
  // the bar level.
  bool open(bool by_enter);
  bool wait_on_title(bool& by_enter);
};

// Each pass handles the highlighted title. by_enter tells a title that was chosen from one merely
// reached with Left or Right; without a pull-down, the first ends the run and the second waits.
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
    // Moves the menu left to fit: on an 80-column screen, width 20 at column 70 would end at 89,
    // so it starts at 61.
    if (column + p->width - 1 > W) column = W - p->width + 1;
    pick_open(*p, static_cast<int16_t>(column), 2);
    pulldown_from_bar = 1;
    int16_t r;
    do r = pick_run(*p);
    while (r == -2 || r == -4);
    pulldown_from_bar = 0;
    // Esc or a right click gives up the pull-down but not the bar, which goes on waiting at the
    // same title.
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
      menu_bar_mouse(bar, positions, index, key);
      // A click that hit a title counts as choosing it. One that missed leaves the index alone, so
      // the same pull-down opens again.
      by_enter = key == kEnterWord;
      continue;
    }
    finish(index + 1, r);
    // The pull-down is left open on purpose: current records it, so the next run can resume in it
    // and menu_bar_close can remove it.
    bar.current = static_cast<uint8_t>(index + 1);
    return true;
  }
}

// A title without pull-down reached with Left or Right from a pull-down: wait on it.
// True when the run is finished; false to open the (new) highlighted title.
bool BarRun::wait_on_title(bool& by_enter) {
  set_cursor_shape(2);
  for (;;) {
    // Kept apart from key below, which the hot keys and the mouse may rewrite.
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
    // Unlike Esc inside a pull-down, this ends the whole run.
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
    // A real Enter was handled above, so this one stands for a hot key or a click on a title.
    if (key == kEnterWord) {
      bar.current = static_cast<uint8_t>(index + 1);
      by_enter = true;
      return false;
    }
  }
}

}  // namespace

// On success the bar stays on screen and the outputs hold the title from 1 and its item, item 0
// for a title without pull-down, or 0 and -1 for Esc. A return of 1 leaves both outputs untouched.
uint16_t menu_bar_run(MenuBar& bar, int16_t& menu_out, int16_t& item_out) {
  if (bar.active != 1) return 1;
  const bool resume = bar.current != 0;
  const platform::ConsoleState st = platform::con_query();
  bool new_line = false;
  // The line is held from the first run until the bar is closed; saving it again on a later run
  // would store the bar itself.
  if (!bar.saved_line) {
    bar.saved_line = new (std::nothrow) uint8_t[W * 2];
    if (!bar.saved_line) return 1;
    new_line = true;
  }
  const int n = title_count(bar);
  // The upper limit protects the fixed arrays in BarRun.
  if (n < 2 || n > kMaxTitles) {
    delete[] bar.saved_line;
    bar.saved_line = nullptr;
    return 1;
  }
  BarRun run{bar, n, {}, {}, 0};
  int total = 0;
  for (int i = 0; i < n; ++i) total += shown_length(bar.titles[i], bar.hotkey_attr);
  for (int i = 0; i < n; ++i)
    if (PickMenu* p = pulldown_of(bar, i)) {
      run.saved_exit[i] = p->exit_keys;
      p->exit_keys = kBarExitKeys;
    }
  // Spreads the free columns evenly and splits the rounding remainder between the two ends. With
  // 80 columns and 4 titles of 24 characters together, gap is 56 / 5 = 11, margin 23 / 2 = 11, and
  // the first title starts at 12.
  const int gap = (W - total) / (n + 1);
  const int margin = (W - total - (n - 1) * gap) / 2;
  run.positions[0] = margin + 1;
  for (int i = 1; i < n; ++i)
    run.positions[i] =
        run.positions[i - 1] + shown_length(bar.titles[i - 1], bar.hotkey_attr) + gap;
  // Has to come before the blanks are drawn, or the original line is lost.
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
  // True when the last run ended with an item chosen and its pull-down is still open; the loop
  // then goes straight back into it.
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
    // Down only opens a pull-down; a title without one has to be chosen with Enter, its hot key or
    // a click.
    if (key == 0x5000 && !pulldown_of(bar, run.index)) continue;
    if (c == kEnter || key == 0x5000) {
      done = run.open(true);
    } else if (key == 0x4B00 || key == 0x4D00) {
      // At bar level the arrows move the highlight without opening anything.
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

uint16_t menu_bar_close(MenuBar& bar) {
  if (!bar.active) return 1;
  // Does nothing to a pull-down that is already closed, as pick_close checks for that itself.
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
