/*
 * Finds the cells on which several reads of one chip disagree, and builds an image from the values
 * read most often. compare_passes goes through the cells once, with the first pass as the
 * reference, and calls majority_of only where a pass differs. difference_line turns one such cell
 * into text.
 */
#include "app/batch/passes.h"

#include <algorithm>
#include <cstdio>

namespace {

// The value most of `values` hold; the lowest of those held equally often.
uint16_t majority_of(std::vector<uint16_t> values) {
  // Sorting puts equal values side by side, so counting is measuring runs: 5A 5E 5A becomes 5A 5A
  // 5E, and the run of two wins.
  std::sort(values.begin(), values.end());
  uint16_t best = values.front();
  size_t best_count = 0;
  for (size_t i = 0; i < values.size();) {
    size_t j = i;
    while (j < values.size() && values[j] == values[i]) ++j;
    if (j - i > best_count) {  // strictly more: a tie keeps the lower value seen first
      best = values[i];
      best_count = j - i;
    }
    i = j;
  }
  return best;
}

}  // namespace

std::vector<PassDifference> compare_passes(const std::vector<std::vector<uint16_t>>& passes,
                                           uint32_t first_address, std::vector<uint16_t>& majority) {
  std::vector<PassDifference> differences;
  const std::vector<uint16_t>& first = passes.front();
  // Cells on which all passes agree keep this value.
  majority = first;
  std::vector<uint16_t> seen(passes.size());
  for (size_t i = 0; i < first.size(); ++i) {
    uint16_t bits = 0;
    for (size_t p = 0; p < passes.size(); ++p) {
      seen[p] = passes[p][i];
      // Gathers each bit in which some pass differs from the first: 5A against 5E gives 04.
      bits = static_cast<uint16_t>(bits | (seen[p] ^ first[i]));
    }
    if (bits == 0) continue;
    majority[i] = majority_of(seen);
    differences.push_back({first_address + static_cast<uint32_t>(i), bits, seen});
  }
  return differences;
}

std::string difference_line(const PassDifference& d, int address_digits, bool words, int value_digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%s0x%0*X: bits 0x%0*X moved, passes read", words ? "word " : "",
                address_digits, static_cast<unsigned>(d.address), value_digits, unsigned{d.bits});
  std::string line = text;
  for (const uint16_t v : d.values) {
    std::snprintf(text, sizeof text, " 0x%0*X", value_digits, unsigned{v});
    line += text;
  }
  return line;
}
