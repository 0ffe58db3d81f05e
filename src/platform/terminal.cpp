// The presenter in use, the virtual presenter, key words of characters and the code
// page 437 table shared by both presenters.
#include "platform/terminal.h"

#include <time.h>

#include <array>
#include <chrono>

#include "platform/console.h"

namespace platform {
namespace {

VirtualPresenter default_presenter;
Presenter* current = &default_presenter;

// Code page 437 as shown on a PC screen: the control range has its graphic glyphs,
// 0x00 is blank and 0xFF a no-break space.
constexpr std::array<char16_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// PC scan codes of the printable ASCII characters 0x20 to 0x7E on a US keyboard.
constexpr std::array<uint8_t, 95> kScanOfPrintable = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

}  // namespace

void set_presenter(Presenter* p) { current = p ? p : &default_presenter; }
Presenter& presenter() { return *current; }

// Shows the screen when it changed and the last flush is ~20 ms old, so that output
// during long work stays visible without a redraw per character.
void flush_throttled() {
  using clock = std::chrono::steady_clock;
  static clock::time_point last{};
  static uint64_t shown_generation = ~uint64_t{0};
  const uint64_t gen = con_generation();
  if (gen == shown_generation) return;
  const clock::time_point now = clock::now();
  if (now - last < std::chrono::milliseconds(20)) return;
  last = now;
  shown_generation = gen;
  presenter().flush();
}

void Presenter::sleep(unsigned ms) {
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

void sleep_ms(unsigned ms) { presenter().sleep(ms); }

// --- virtual presenter ---

void VirtualPresenter::count_front_click() {
  const Event e = keys.front();
  keys.pop_front();
  add_release(e.button, e.col, e.row);
}

void VirtualPresenter::add_release(int button, int col, int row) {
  if (button < 0 || button > 1) return;
  ++releases[button];
  last_col[button] = col;
  last_row[button] = row;
}

// A click at the front happens now; a key behind it is seen at the next poll, so that
// the program meets the events in queue order.
bool VirtualPresenter::key_waiting() {
  if (!keys.empty() && keys.front().button >= 0) {
    count_front_click();
    return false;
  }
  return !keys.empty();
}

uint16_t VirtualPresenter::read_key() {
  while (!keys.empty() && keys.front().button >= 0) count_front_click();
  if (keys.empty()) {
    if (!on_empty) throw NoMoreKeys{};
    const uint16_t k = on_empty();
    ++key_reads;
    return k;
  }
  ++key_reads;
  const uint16_t k = keys.front().key;
  keys.pop_front();
  return k;
}

void VirtualPresenter::wait_input() {
  if (!keys.empty()) return;
  if (!on_empty) throw NoMoreKeys{};
  push_key(on_empty());
}

int VirtualPresenter::mouse_releases(int button, int& col, int& row) {
  if (button < 0 || button > 1) return 0;
  const int n = releases[button];
  releases[button] = 0;
  col = last_col[button];
  row = last_row[button];
  return n;
}

void VirtualPresenter::push_keys(const std::string& text) {
  for (char c : text) push_key(keys::of_char(c));
}

// --- text of the screen ---

std::string screen_row(int row) {
  std::string out;
  for (int col = 1; col <= kScreenWidth; ++col)
    append_utf8(out, cp437_to_unicode(con_cell(col, row).ch));
  return out;
}

std::string screen_text() {
  std::string out;
  for (int row = 1; row <= kScreenHeight; ++row) {
    out += screen_row(row);
    out += '\n';
  }
  return out;
}

char32_t cp437_to_unicode(uint8_t ch) { return kCp437[ch]; }

bool unicode_to_cp437(char32_t u, uint8_t& ch) {
  for (int i = 1; i < 256; ++i)  // 0x00 shares the blank with 0x20
    if (kCp437[i] == u) {
      ch = static_cast<uint8_t>(i);
      return true;
    }
  return false;
}

void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

uint16_t keys::of_char(char c) {
  const auto u = static_cast<uint8_t>(c);
  switch (u) {
    case '\r':
    case '\n':
      return Enter;
    case 0x1B:
      return Esc;
    case '\b':
      return Backspace;
    case '\t':
      return 0x0F09;
  }
  if (u >= 1 && u <= 26)  // Ctrl-letter: the letter's scan code, the control code
    return static_cast<uint16_t>(kScanOfPrintable['a' + u - 1 - 0x20] << 8 | u);
  if (u >= 0x20 && u <= 0x7E) return static_cast<uint16_t>(kScanOfPrintable[u - 0x20] << 8 | u);
  return u;
}

}  // namespace platform
