// Findings of a simulated chip, as the model tests look for them.
#pragma once
#include <string>

#include "sim/chip.h"

// The chip recorded a violation (or a warning) whose text contains part.
inline bool has_finding(const sim::Chip& chip, const std::string& part, bool violation) {
  for (const auto& f : chip.findings())
    if (f.violation == violation && f.text.find(part) != std::string::npos) return true;
  return false;
}
