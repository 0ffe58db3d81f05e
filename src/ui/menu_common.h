// What the pick menus and the menu bar share: the screen size, the keys and exit-key
// bits, and the hot-key form of their strings (the hot key as the first character,
// not shown; its first occurrence in the shown text drawn in the hot-key colour).
#pragma once
#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/console.h"
#include "ui/pick_menu.h"

namespace menu_detail {

constexpr int W = platform::kScreenWidth;
constexpr int H = platform::kScreenHeight;
constexpr uint8_t kEnter = 0x0D, kEsc = 27, kCtrlC = 3;

// Exit-key bits and the codes they give.
constexpr uint8_t kExitEsc = 0x01, kExitPgUp = 0x02, kExitPgDn = 0x04, kExitLeft = 0x08,
                  kExitRight = 0x10, kExitFkeys = 0x20, kExitCtrlC = 0x40;

inline int upper(int c) { return std::toupper(c & 0xFF); }

// The shown part of an item or title string.
inline const char* shown_text(const char* s, uint8_t hotkey_attr) {
  return (hotkey_attr && *s) ? s + 1 : s;
}

inline int shown_length(const char* s, uint8_t hotkey_attr) {
  return static_cast<int>(std::strlen(shown_text(s, hotkey_attr)));
}

// Index of the hot-key character in the shown text, or -1.
inline int hotkey_index(const char* s, uint8_t hotkey_attr) {
  if (!hotkey_attr || !*s) return -1;
  const char* p = std::strchr(s + 1, s[0]);
  return p ? static_cast<int>(p - (s + 1)) : -1;
}

inline bool shown(const PickMenu& m) { return m.left != 0 || m.top != 0; }

}  // namespace menu_detail
