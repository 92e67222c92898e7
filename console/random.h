#pragma once
// The 24-bit generator.
#include <cstdint>

namespace console {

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
