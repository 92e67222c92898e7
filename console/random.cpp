#include "console/random.h"

#include <bit>
#include <cmath>

#include "console/runtime.h"

namespace console {

float floor_single(float x) { return std::floor(x); }

void RandomGenerator::seed_random(double d) {
  std::uint32_t m = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(d) >> 32);
  m ^= m >> 16;
  random_state = ((m & 0xFFFFu) << 8) | (random_state & 0xFFu);
}

float RandomGenerator::next_random() {
  random_state = (random_state * 16598013u + 12820163u) & 0xFFFFFFu;
  return static_cast<float>(random_state) / 16777216.0f;
}

void Runtime::seed_random(double d) {
  if (!control.error_pending()) random_.seed_random(d);
}

float Runtime::next_random() { return control.error_pending() ? 0.0f : random_.next_random(); }

float Runtime::random_draw(int n) {
  if (control.error_pending()) return 0;
  seed_random(static_cast<double>(timer_seconds()));
  // The product is rounded to a float first, so one just below a whole number
  // may round up to it; it never reaches n.
  const auto product = static_cast<float>(static_cast<double>(next_random()) * n);
  return floor_single(product);
}

}  // namespace console
