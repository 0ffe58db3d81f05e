// Pick menus: a framed list with a highlighted item, chosen by the arrows, a hot key,
// Enter or the mouse; the exit keys of the menu end it without a choice.
#include "ui/pick_menu.h"

#include <algorithm>
#include <new>

#include "ui/menu_common.h"
#include "ui/window.h"

using namespace menu_detail;

// Shows a framed list, lets keys or the mouse choose an item, and puts back the screen it covered.
// pick_define fills the menu and checks its size, pick_open saves the cells beneath and draws it,
// pick_run turns the codes from pick_read_key into moves, a choice or a negative exit code, and
// pick_close restores the cells. The menu stays on screen when pick_run returns, so it can be run
// again or closed. Items count from 1, and a nonzero left or top marks a menu as shown.
uint8_t pulldown_from_bar = 0;

namespace {

// pick_read_key codes that are not exit codes.
constexpr uint16_t kChosen = 0, kCodeUp = 0x80, kCodeDown = 0x81;
// Exit codes are the exit-key bits themselves, 1 to 64, so the other codes lie above them.
constexpr uint16_t kCodeLeftClick = 0xE000, kCodeRightClick = 0xE100;

int item_count(const PickMenu& m) {
  int n = 0;
  if (m.items)
    while (m.items[n]) ++n;
  return n;
}

// Item 1 is bit 0 of the mask. The range check keeps the shift within 32 bits and lets callers
// pass any row number; items past 32 count as disabled.
bool item_enabled(const PickMenu& m, int i) {
  return i >= 1 && i <= 32 && ((m.enabled_mask >> (i - 1)) & 1u);
}

// Must hold before any search for an enabled item, because those loops stop only when they find
// one.
bool any_enabled(const PickMenu& m) {
  const int n = item_count(m);
  for (int i = 1; i <= n; ++i)
    if (item_enabled(m, i)) return true;
  return false;
}

// Moves the highlight to item k, redrawing only the two lines concerned.
void pick_highlight(PickMenu& m, int k) {
  pick_draw_item(m.left, m.top, m, m.current, false);
  m.current = static_cast<uint8_t>(k);
  pick_draw_item(m.left, m.top, m, m.current, true);
}

}  // namespace

// The menu is filled in even when 1 is returned for a size or frame style that cannot be shown.
// Title and items are kept as pointers and must outlive the menu. It must already be initialised,
// since its old saved_cells is freed; help_handler has to be set afterwards.
uint16_t pick_define(PickMenu& menu, const char* title, uint8_t title_attr, uint8_t frame_attr,
                     uint8_t item_attr, uint8_t selected_attr, uint8_t disabled_attr,
                     uint8_t exit_keys, uint8_t frame_style, const char* const* items,
                     uint8_t hotkey_attr) {
  delete[] menu.saved_cells;  // a menu defined again while shown gives its cells up
  int count = 0;
  while (items && items[count]) ++count;
  const int title_len = title ? static_cast<int>(std::strlen(title)) : 0;
  // The title needs 4 columns more than an item of the same length. Title 5 and longest item 12
  // give w = max(9, 12) = 12 and width 16: two frame columns and a blank on each side of the text.
  int w = title_len + 4;
  for (int i = 0; i < count; ++i) w = std::max(w, shown_length(items[i], hotkey_attr));
  // Not shown, item 1 current, no help, items 1 to 31 enabled.
  menu = PickMenu{.height = static_cast<int16_t>(count + 2),
                  .width = static_cast<int16_t>(w + 4),
                  .title = title, .title_attr = title_attr, .frame_attr = frame_attr,
                  .item_attr = item_attr, .selected_attr = selected_attr,
                  .disabled_attr = disabled_attr, .exit_keys = exit_keys,
                  .frame_style = frame_style, .current = 1, .items = items,
                  .hotkey_attr = hotkey_attr, .enabled_mask = 0x7FFFFFFFu};
  // A height under 4 means fewer than two items, which is refused.
  const bool bad = menu.width > W || menu.width < 5 || menu.height < 4 || menu.height > H ||
                   frame_style < 1 || frame_style > 3 || title_len > menu.width - 8;
  return bad ? 1 : 0;
}

uint16_t pick_open(PickMenu& menu, int16_t left, int16_t top) {
  const bool enabled = any_enabled(menu);
  const platform::ConsoleState st = platform::con_query();
  if (left < 1 || top < 1 || left + menu.width - 1 > W || top + menu.height - 1 > H) return 1;
  // A menu already shown is only redrawn: saving again would store the menu itself. Open it at the
  // same place, since pick_close puts the cells back at left and top.
  if (!shown(menu)) {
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
    // Starts at the current item and wraps: if item 5 of 5 is disabled, 5 % 5 + 1 tries item 1
    // next.
    while (!item_enabled(menu, menu.current))
      menu.current = static_cast<uint8_t>(menu.current % count + 1);
    pick_draw_item(left, top, menu, menu.current, true);
  }
  // Set only after drawing, which is why pick_draw_item takes the position as arguments.
  menu.left = left;
  menu.top = top;
  platform::con_set_attr(st.attr);
  platform::con_goto(st.cursor_x, st.cursor_y);
  return 0;
}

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
  // Text starts at the second cell of the line, so at most n - 1 characters fit; longer ones are
  // cut.
  const size_t len = strnlen(text, static_cast<size_t>(n - 1));
  std::memcpy(line + 1, text, len);
  const bool enabled = item_enabled(menu, item);
  const uint8_t attr = platform::con_attr();
  platform::con_set_attr(highlighted ? menu.selected_attr
                                     : (enabled ? menu.item_attr : menu.disabled_attr));
  draw_text_at(left + 1, top + item, line);
  const int k = hotkey_index(s, menu.hotkey_attr);
  // k + 1 is the letter's cell in the line, so a hot letter in the part cut off is not drawn. With
  // left 10 the text begins at column 12, and k = 1 puts the letter at 13.
  if (enabled && !highlighted && k >= 0 && k + 1 < n) {
    const char hot[2] = {s[0], 0};
    platform::con_set_attr(menu.hotkey_attr);
    draw_text_at(left + 2 + k, top + item, hot);
  }
  platform::con_set_attr(attr);
}

// Waits until a key means something to this menu. Exit keys not enabled in exit_keys are dropped,
// so the caller sees only codes it asked for, besides choices, moves and clicks.
uint16_t pick_read_key(PickMenu& menu) {
  for (;;) {
    const uint16_t key = read_key();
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
            // The first item with this hot key decides: if it is disabled, later items with the
            // same key are not tried.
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
        // The handler may have changed the cursor, so its shape is set again.
        set_cursor_shape(2);
      } else {
        beep();
      }
      continue;
    }
    if (s >= 0x3C && s <= fkey_last_scan) {
      // Every function key in this range gives the same code; which one was pressed is not passed
      // on.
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

// Skips disabled items and wraps after the last. Needs at least one enabled item, which pick_run
// checks first; if the current one is the only one, it comes back to it.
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
  // The + count keeps the value from going negative: from item 1 of 5, (1 + 5 - 2) % 5 + 1 = 5.
  do menu.current = static_cast<uint8_t>((menu.current + count - 2) % count + 1);
  while (!item_enabled(menu, menu.current));
  pick_draw_item(menu.left, menu.top, menu, menu.current, true);
}

// Returns the chosen item, 0 if the menu is not shown, or a negated exit code: -1 for Esc or a
// right click, -16 for Right, -128 for a click on the bar.
int16_t pick_run(PickMenu& menu) {
  if (!shown(menu)) return 0;
  // With nothing to choose, Enter and the arrows are ignored, and either mouse button ends the
  // menu as Esc does.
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
      result = -1;
    } else if (code == kCodeLeftClick) {
      int16_t cx, cy;
      click_position(cx, cy);
      // Item i is drawn on row top + i counted from 1, while cy counts from 0. With top 2, item 1
      // is on row 3, cy is 2 and k = 1. The limits below leave out the frame; a click there,
      // outside or on a disabled item keeps the menu waiting.
      const int k = cy - menu.top + 1;
      if (pulldown_from_bar && cy == 0) {
        result = -128;
      } else if (cx >= menu.left && cx <= menu.left + menu.width - 3 && cy >= menu.top &&
                 cy <= menu.top + menu.height - 3 && item_enabled(menu, k)) {
        pick_highlight(menu, k);
        result = static_cast<int16_t>(k);
      } else {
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

// Returns 1 if there is nothing to close, so a second call does no harm. The cells go back before
// left and top are zeroed, as the rectangle is taken from them. current is kept, so the next
// pick_open starts at the same item.
uint16_t pick_close(PickMenu& menu) {
  if (!shown(menu) || !menu.saved_cells) return 1;
  platform::con_restore_rect(menu.left, menu.top, menu.left + menu.width - 1,
                             menu.top + menu.height - 1, menu.saved_cells);
  delete[] menu.saved_cells;
  menu.saved_cells = nullptr;
  menu.left = menu.top = 0;
  return 0;
}
