// The board's DIP switch patterns as the status panel and the device listing show them.
#pragma once
#include <string>

// The 26-character switch row of a pattern number (0 = blank pattern).
std::string dip_pattern_text(int pattern);
