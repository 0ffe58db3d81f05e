// The DIP switch patterns of the parallel socket: the connections of each pattern
// against the switch rows the status panel draws for it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/dip_pattern.h"
#include "hw/dip_wiring.h"

namespace {

// Every pattern drawn with switches has its connections, and no other has any; patterns
// drawn with the same switches connect the same lines.
TEST(DipWiring, EveryDrawnPatternConnectsAsItsSwitches) {
  const std::string blank = dip_pattern_text(0);
  std::map<std::string, const DipWiring*> by_switches;
  for (int pattern = 0; pattern <= 16; ++pattern) {
    SCOPED_TRACE(pattern);
    const std::string switches = dip_pattern_text(pattern);
    const DipWiring* wiring = dip_wiring(pattern);
    ASSERT_EQ(wiring != nullptr, switches != blank);
    if (wiring == nullptr) continue;
    EXPECT_EQ(wiring->pattern, pattern);
    EXPECT_LE(wiring->address_lines, 19) << "the address register has 19 stages";
    const auto [same, first] = by_switches.emplace(switches, wiring);
    if (first) continue;
    EXPECT_EQ(same->second->address_lines, wiring->address_lines) << "as pattern " << same->second->pattern;
    EXPECT_EQ(same->second->strobe, wiring->strobe) << "as pattern " << same->second->pattern;
    EXPECT_EQ(same->second->vpp, wiring->vpp) << "as pattern " << same->second->pattern;
  }
  for (const DipWiring& w : dip_wirings()) EXPECT_NE(dip_pattern_text(w.pattern), blank) << w.pattern;
}

}  // namespace
