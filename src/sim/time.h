// Simulated time: nanoseconds since the board was created, and the units the chip
// models and their tests write their times in.
#pragma once
#include <cstdint>

namespace sim {

using Time = uint64_t;

inline constexpr Time kNs = 1;
inline constexpr Time kUs = 1000 * kNs;
inline constexpr Time kMs = 1000 * kUs;
inline constexpr Time kNever = ~Time{0};  // a time that never comes

}  // namespace sim
