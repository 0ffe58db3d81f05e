/*
 * Keeps a chip's findings free of repeats and counts them by kind, and finds a chip model by
 * asking the parallel factory before the serial one.
 */
#include "sim/chip.h"

namespace sim {

int Chip::violations() const {
  int n = 0;
  for (const auto& f : findings_) n += f.violation ? 1 : 0;
  return n;
}

int Chip::warnings() const {
  int n = 0;
  for (const auto& f : findings_) n += f.violation ? 0 : 1;
  return n;
}

void Chip::note(Time at, bool is_violation, std::string_view text) {
  // Only the text is compared, so the same words with the other kind are dropped too.
  for (const Finding& f : findings_)
    if (f.text == text) return;
  if (is_violation) violation(at, std::string(text));
  else warning(at, std::string(text));
}

std::unique_ptr<Chip> make_chip(std::string_view type) {
  if (auto c = make_parallel_chip(type)) return c;
  return make_serial_chip(type);
}

}  // namespace sim
