#pragma once
// The clock: its origin, fixed at start-up, and the time of day in 1/18.2 s
// steps.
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

}  // namespace console
