// Key words of characters on a US PC keyboard.
#include "platform/keys.h"

#include <array>

namespace platform {
namespace {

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
