/*
 * Fixes the clock origin on a turn of the wall clock's second, and turns process-clock readings
 * into seconds since local midnight in 1/18.2 s steps.
 */
#include "console/clock.h"

#include <cmath>

#include "console/runtime.h"

namespace console {

float timer_seconds_at(std::uint32_t process_ms, const ClockOrigin& origin) {
  const std::uint32_t t = (process_ms - origin.start_clock_ms + origin.start_day_ms) % 86400000u;
  // Example: 1,000 ms past midnight is 18.2 ticks, which rounds to 18 and gives 18 / 18.2 ≈ 0.989
  // s.
  const double ticks = std::nearbyint(t / 1000.0 * 18.2);  // halves to even
  return static_cast<float>(ticks / 18.2);
}

void Runtime::take_clock_origin() {
  // The origin falls on the turn of the wall clock's second.
  const std::int64_t first_s = time_.wall_seconds();
  std::int64_t now_s = first_s;
  while (now_s == first_s) {
    time_.sleep_ms(1);
    now_s = time_.wall_seconds();
  }
  origin_.start_clock_ms = time_.process_ms();
  const auto day_s = time_.seconds_of_day(now_s);
  origin_.start_day_ms = day_s ? *day_s * 1000u : 0u;
}

float Runtime::timer_seconds() {
  if (control.error_pending()) return 0;
  return timer_seconds_at(time_.process_ms(), origin_);
}

}  // namespace console
