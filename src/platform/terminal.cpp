// The presenter in use, the virtual presenter and key words of characters.
#include "platform/terminal.h"

#include <time.h>

#include <array>

#include "platform/console.h"
#include "platform/poll_gate.h"

namespace platform {
namespace {

constexpr uint64_t kFlushIntervalNs = 20000000;

VirtualPresenter default_presenter;
Presenter* current = &default_presenter;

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
// during long work stays visible without a redraw per character. The clock is read
// only every so many calls (PollGate), as this runs after every byte of a chip loop.
namespace {
PollGate flush_gate(kFlushIntervalNs, monotonic_ns);
}  // namespace

void flush_throttled() {
  static uint64_t shown_generation = ~uint64_t{0};
  const uint64_t gen = con_generation();
  if (gen == shown_generation || !flush_gate.due()) return;
  shown_generation = gen;
  presenter().flush();
}

void flush_throttled_restart() { flush_gate.restart(); }

void Presenter::sleep(unsigned ms) {
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

// The waits come milliseconds apart, whatever the calls before them: the clock is read
// at once.
void Presenter::show_during_wait() {
  flush_throttled_restart();
  flush_throttled();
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

uint16_t keys::with_alt(char c) {
  const auto u = static_cast<uint8_t>(c);
  switch (u) {
    case ' ':
      return of_char(' ');
    case '\t':
      return 0xA500;
    case '\r':
    case '\n':
      return 0x1C00;
    case '\b':
    case 0x7F:
      return 0x0E00;
  }
  if (u <= 0x20 || u > 0x7E) return 0;
  const uint16_t scan = kScanOfPrintable[u - 0x20];
  constexpr uint16_t kDigitRowFirst = 0x02, kDigitRowLast = 0x0D;  // 1 ... 0 - =
  constexpr uint16_t kAltDigitRowOffset = 0x76;                     // Alt-1 is 0x78
  if (scan >= kDigitRowFirst && scan <= kDigitRowLast)
    return static_cast<uint16_t>((scan + kAltDigitRowOffset) << 8);
  return static_cast<uint16_t>(scan << 8);
}

}  // namespace platform
