// PIC sessions: the parts as the Device menu selects them, and a configuration word
// loaded from a HEX file.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/catalogue.h"
#include "buffer/files.h"
#include "session.h"

enum class Part { C84, F84, C621, C508 };

// The part as the Device menu selects it, in a session at the menu bar.
inline void select_part(Session& s, Part part) {
  s.run();
  switch (part) {
    case Part::C84:
      select_16c84();
      break;
    case Part::F84:
      select_16f84();
      break;
    case Part::C621:
      s.key(keys::Down);
      s.key(keys::Enter);
      device_submenu(Submenu::C16x);
      break;
    case Part::C508:
      s.key(keys::Enter);
      device_submenu(Submenu::C12);
      break;
  }
}

// A HEX file whose only record is the configuration word at 0x2007.
inline void load_config(uint16_t word) {
  char line[32];
  const unsigned lo = word & 0xFF, hi = word >> 8;
  std::snprintf(line, sizeof line, ":02400E00%02X%02X%02X\n:00000001FF\n", lo, hi,
                (256 - (0x02 + 0x40 + 0x0E + lo + hi) % 256) % 256);
  FILE* f = fmemopen(line, std::strlen(line), "r");
  ASSERT_EQ(hex_load_from(f, "conf.hex"), 1);
  std::fclose(f);
}

inline bool shown(const Session& s, const std::string& text) {
  return s.screen().find(text) != std::string::npos;
}
