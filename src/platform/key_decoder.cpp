#include "platform/key_decoder.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "platform/terminal.h"

namespace platform {

const int kCtrlEndKey = KEY_MAX + 0x400;

namespace {

struct KeyMap {
  int curses;
  uint16_t key;
};

constexpr KeyMap kFunctionKeys[] = {
    {KEY_ENTER, keys::Enter},  {KEY_BACKSPACE, keys::Backspace},
    {KEY_HOME, keys::Home},    {KEY_A1, keys::Home},
    {KEY_UP, keys::Up},        {KEY_PPAGE, keys::PgUp},
    {KEY_A3, keys::PgUp},      {KEY_LEFT, keys::Left},
    {KEY_RIGHT, keys::Right},  {KEY_END, keys::End},
    {KEY_C1, keys::End},       {KEY_DOWN, keys::Down},
    {KEY_NPAGE, keys::PgDn},   {KEY_C3, keys::PgDn},
    {KEY_IC, keys::Ins},       {KEY_DC, keys::Del},
    {KEY_BTAB, 0x0F00},        {KEY_F(11), keys::F11},
    {KEY_F(12), keys::F12},
};

constexpr uint32_t kEscChar = 0x1B;
constexpr int kLongestSequence = 16;

}  // namespace

void KeyDecoder::take(TermEvent e) {
  if (e.code) return take_code(static_cast<int>(e.value));
  const uint32_t ch = e.value;
  if (ch == kEscChar) return take_escape();
  if (ch == 0x7F) return emit(keys::Backspace);
  if (ch < 0x80) return emit(keys::of_char(static_cast<char>(ch)));
  uint8_t byte;
  if (unicode_to_cp437(static_cast<char32_t>(ch), byte)) emit(byte);
}

void KeyDecoder::take_code(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(10))
    return emit(static_cast<uint16_t>(keys::F1 + ((code - KEY_F(1)) << 8)));
  for (int c : ctrl_end_codes)
    if (code == c) return emit(keys::CtrlEnd);
  for (const KeyMap& m : kFunctionKeys)
    if (code == m.curses) return emit(m.key);
  other_code(code);
}

// Esc and a key at once is that key with Alt, the key word a PC keyboard gives for it
// (Alt-M switches the mouse; Alt-1 is 0x7800, not Esc and then 1). A lone Esc, or one
// before a key that has no Alt form, is the Esc key.
void KeyDecoder::take_escape() {
  TermEvent next;
  if (!next_now(next)) return emit(keys::Esc);
  if (!next.code && (next.value == '[' || next.value == 'O')) return take_sequence(next.value);
  uint16_t alt = 0;
  if (next.code && next.value == static_cast<uint32_t>(KEY_BACKSPACE))
    alt = keys::with_alt('\b');
  else if (next.code && next.value == static_cast<uint32_t>(KEY_ENTER))
    alt = keys::with_alt('\r');
  else if (!next.code && next.value < 0x80)
    alt = keys::with_alt(static_cast<char>(next.value));
  if (alt != 0) return emit(alt);
  emit(keys::Esc);
  take(next);
}

// The rest of an escape sequence that no key is bound to (a key of some other
// terminal): its parameter bytes up to the final byte are dropped, and with them the
// whole key, rather than being taken as Esc and a few characters. Nothing after the
// introducer: the user typed Alt-[ or Alt-O.
void KeyDecoder::take_sequence(uint32_t introducer) {
  TermEvent e;
  if (!next_now(e)) return emit(keys::with_alt(static_cast<char>(introducer)));
  for (int n = 0; n < kLongestSequence; ++n) {
    if (e.code) return take(e);
    if (e.value >= 0x40 && e.value <= 0x7E) return;
    if (!next_now(e)) return;
  }
}

}  // namespace platform
