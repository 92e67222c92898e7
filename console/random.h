#pragma once
// Clock origin, the clock in 1/18.2 s steps, and the 24-bit generator.
#include <cstdint>

namespace console {

struct ClockOrigin {
  std::uint32_t start_day_ms = 0;
  std::uint32_t start_clock_ms = 0;
};

// Seconds since local midnight for a process clock reading.
float timer_seconds_at(std::uint32_t process_ms, const ClockOrigin& origin);

float floor_single(float x);

struct RandomGenerator {
  std::uint32_t random_state = 327680;  // 24 bits

  void seed_random(double d);
  float next_random();
};

}  // namespace console
