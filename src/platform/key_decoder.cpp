#include "platform/key_decoder.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "platform/codepage.h"
#include "platform/keys.h"

namespace platform {

const int kCtrlEndKey = KEY_MAX + 0x400;
const int kSuspendKey = KEY_MAX + 0x401;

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

constexpr KeySequence kTerminalSequences[] = {
    // Ctrl-Z as terminals with extended key reports send it.
    {"\033[122;5u", kSuspendKey}, {"\033[27;5;122~", kSuspendKey},
    {"\033[1;5F", kCtrlEndKey}, {"\033[8^", kCtrlEndKey}, {"\033[4;5~", kCtrlEndKey},
    {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME}, {"\033[H", KEY_HOME},  {"\033OH", KEY_HOME},
    {"\033[4~", KEY_END},  {"\033[8~", KEY_END},  {"\033[F", KEY_END},   {"\033OF", KEY_END},
    {"\033[2~", KEY_IC},   {"\033[3~", KEY_DC},   {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    {"\033[A", KEY_UP},    {"\033[B", KEY_DOWN},  {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},    {"\033OB", KEY_DOWN},  {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
    {"\033OP", KEY_F(1)},  {"\033OQ", KEY_F(2)},  {"\033OR", KEY_F(3)},  {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
    {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)}, {"\033[18~", KEY_F(7)}, {"\033[19~", KEY_F(8)},
    {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)}, {"\033[24~", KEY_F(12)},
};

constexpr uint32_t kEscChar = 0x1B, kCtrlZChar = 0x1A;
constexpr int kLongestSequence = 16;

}  // namespace

void KeyDecoder::take(TermEvent e) {
  if (e.code) {
    const int code = static_cast<int>(e.value);
    if (code == kSuspendKey) return suspend_key();
    if (const uint16_t key = key_of_code(code, ctrl_end_codes)) return emit(key);
    return other_code(code);
  }
  const uint32_t ch = e.value;
  if (ch == kEscChar) return take_escape();
  if (ch == 0x7F) return emit(keys::Backspace);
  if (ch == kCtrlZChar) return suspend_key();  // never a key: the program stops
  if (ch < 0x80) return emit(keys::of_char(static_cast<char>(ch)));
  uint8_t byte;
  if (unicode_to_cp437(static_cast<char32_t>(ch), byte)) emit(byte);
}

std::span<const KeySequence> terminal_sequences() { return kTerminalSequences; }

uint16_t key_of_code(int code, std::span<const int> ctrl_end_codes) {
  if (code >= KEY_F(1) && code <= KEY_F(10))
    return static_cast<uint16_t>(keys::F1 + ((code - KEY_F(1)) << 8));
  for (int c : ctrl_end_codes)
    if (code == c) return keys::CtrlEnd;
  for (const KeyMap& m : kFunctionKeys)
    if (code == m.curses) return m.key;
  return 0;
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
