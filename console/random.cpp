// Placeholder clock and generator; replaced by the real ones.
#include "console/random.h"

#include <cmath>

#include "console/runtime.h"

namespace console {

float timer_seconds_at(std::uint32_t process_ms, const ClockOrigin& origin) {
  const std::uint32_t t = (process_ms - origin.start_clock_ms + origin.start_day_ms) % 86400000u;
  return static_cast<float>(t / 1000.0);
}
float floor_single(float x) { return std::floor(x); }
void RandomGenerator::seed_random(double) {}
float RandomGenerator::next_random() {
  random_state = (random_state * 16598013u + 12820163u) & 0xFFFFFFu;
  return static_cast<float>(random_state) / 16777216.0f;
}

void Runtime::take_clock_origin() {}
float Runtime::timer_seconds() {
  if (flags.error_pending()) return 0;
  return timer_seconds_at(time_.process_ms(), origin_);
}
void Runtime::seed_random(double d) {
  if (!flags.error_pending()) random_.seed_random(d);
}
float Runtime::next_random() { return flags.error_pending() ? 0.0f : random_.next_random(); }
float Runtime::random_draw(int n) {
  if (flags.error_pending()) return 0;
  seed_random(timer_seconds());
  return floor_single(static_cast<float>(next_random() * n));
}

}  // namespace console
