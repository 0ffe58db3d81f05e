// The DIP switch rows of the board's patterns, drawn with the code page's half blocks.
#include "core/dip_pattern.h"

#include <array>

namespace {

constexpr char kUp = '\xDF';    // upper half block: switch drawn up
constexpr char kDown = '\xDC';  // lower half block: switch drawn down
constexpr char kBar = '\xB3';   // vertical line between the switches

struct DipPattern {
  int number;
  const char* switches;  // switches 1 to 12, U = up, D = down
};

constexpr std::array<DipPattern, 10> kPatterns{{
    {1, "UUDUDUDDUDUD"},
    {2, "UUDUDUDDUDUD"},
    {3, "UUDDUUDUUDUD"},
    {4, "DDUDUDUUUDUD"},
    {5, "DDDUDUDDUDUD"},
    {6, "DDDDUUDUUDUD"},
    {7, "DDUDUUDDDUUD"},
    {9, "DDDDDDUUUDUD"},
    {10, "DDUDUUDUDUDU"},
    {12, "DDUDUUDDDUDU"},
}};

}  // namespace

std::string dip_pattern_text(int pattern) {
  const char* switches = nullptr;
  for (const DipPattern& p : kPatterns)
    if (p.number == pattern) switches = p.switches;
  std::string row = " ";
  for (int k = 0; k < 12; ++k) {
    row += kBar;
    row += switches == nullptr ? ' ' : switches[k] == 'U' ? kUp : kDown;
  }
  row += kBar;
  return row;
}
