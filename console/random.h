#pragma once
// Clock origin, the clock in 1/18.2 s steps, and the 24-bit generator.
#include <cstdint>

namespace console {

// Fixed once at start-up: the local time of day in whole seconds (as ms since
// midnight) and the process clock at the same instant.
struct ClockOrigin {
  std::uint32_t start_day_ms = 0;
  std::uint32_t start_clock_ms = 0;
};

// Seconds since local midnight for a process clock reading: a multiple of
// 1/18.2 s rounded to a float, starting again from 0 at midnight.
float timer_seconds_at(std::uint32_t process_ms, const ClockOrigin& origin);

// The largest whole number not above x.
float floor_single(float x);

struct RandomGenerator {
  std::uint32_t random_state = 327680;  // 24 bits

  // Replaces bits 8 to 23 of the state from the upper 32 bits of d's encoding;
  // bits 0 to 7 carry over.
  void seed_random(double d);
  // One generator step; a multiple of 1/16777216 in [0, 1).
  float next_random();
};

}  // namespace console
