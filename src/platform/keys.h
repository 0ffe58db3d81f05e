// Key words in the BIOS form (scan code << 8 | character), the form the keyboard
// services of the PC give and the program reads throughout.
#pragma once
#include <cstdint>

namespace platform {

namespace keys {
constexpr uint16_t Enter = 0x1C0D, Esc = 0x011B, Backspace = 0x0E08, CtrlC = 0x2E03;
constexpr uint16_t Home = 0x4700, Up = 0x4800, PgUp = 0x4900, Left = 0x4B00, Right = 0x4D00,
                   End = 0x4F00, Down = 0x5000, PgDn = 0x5100, Ins = 0x5200, Del = 0x5300,
                   CtrlEnd = 0x7500, AltM = 0x3200;
constexpr uint16_t F1 = 0x3B00, F2 = 0x3C00, F5 = 0x3F00, F10 = 0x4400, F11 = 0x8500,
                   F12 = 0x8600;
// The key word of a printable ASCII character on a US PC keyboard (scan code << 8 | c).
// CR and LF give Enter, ESC Esc, BS Backspace, TAB Tab, control letters Ctrl-letter;
// a byte above 0x7F gives scan code 0 (a CP437 character typed with Alt and the keypad).
uint16_t of_char(char c);
// The key word of Alt with a key that gives c: character 0 and the scan code, the digit
// row as Alt-1 0x7800 to Alt-= 0x8300, Alt-Tab 0xA500, Alt-Enter 0x1C00 (c is CR or LF),
// Alt-Backspace 0x0E00 (BS or DEL); Alt-Space stays a Space. 0 for a character with
// no Alt key (other control characters, Esc, bytes above 0x7E).
uint16_t with_alt(char c);
}  // namespace keys

}  // namespace platform
