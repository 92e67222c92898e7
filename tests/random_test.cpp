// The generator and its clock-seeded draws.
#include <gtest/gtest.h>

#include <set>

#include "console/runtime.h"
#include "tests/support/virtual_clock.h"

namespace {

class Draws : public ::testing::Test {
 protected:
  // The clock reads t_ms after midnight.
  void set_day_ms(std::uint32_t t_ms) { rt.set_clock_origin({t_ms, 0}); }
  std::uint32_t& state() { return rt.generator().random_state; }

  testkit::VirtualClock clock;
  console::Runtime rt{clock, clock};
};

TEST_F(Draws, StartStateAndTheGeneratorStep) {
  EXPECT_EQ(state(), 327680u);
  // A state whose product wraps at 32 bits.
  state() = 16777215;
  const float fraction = rt.next_random();
  EXPECT_EQ(state(), (16777215ull * 16598013 + 12820163) % 16777216);
  EXPECT_EQ(fraction, static_cast<float>(state()) / 16777216.0f);
}

TEST_F(Draws, AtMidnightTheFirstDrawOfTwoIsOne) {
  set_day_ms(0);
  rt.seed_random(rt.timer_seconds());
  EXPECT_EQ(state(), 0u);
  EXPECT_EQ(rt.next_random(), 12820163.0f / 16777216.0f);

  state() = 327680;
  EXPECT_EQ(rt.random_draw(2), 1.0f);
}

TEST_F(Draws, AtNoonTwoDrawsInOneClockStepDiffer) {
  set_day_ms(43200000);
  rt.seed_random(rt.timer_seconds());
  EXPECT_EQ(state(), 5825792u);  // 22757 in bits 8 to 23
  EXPECT_EQ(rt.next_random(), 9236419.0f / 16777216.0f);

  state() = 327680;
  EXPECT_EQ(rt.random_draw(2), 1.0f);
  EXPECT_EQ(state(), 9236419u);
  // Same clock step: the same seed, but the low 8 bits carried over (195).
  rt.seed_random(rt.timer_seconds());
  EXPECT_EQ(state(), 5825987u);
  state() = 9236419;
  EXPECT_EQ(rt.random_draw(2), 0.0f);
  EXPECT_EQ(state(), 7846266u);
}

TEST_F(Draws, ProductIsRoundedToAFloatBeforeItsWholePart) {
  // At 03:01:26.538 the seed and the low byte 126 make the step give 10785353:
  // 14 x 10785353 / 2^24 = 9 - 2^-23, which rounds to the float 9.
  set_day_ms(10886538);
  state() = 126;
  EXPECT_EQ(rt.random_draw(14), 9.0f);
  EXPECT_EQ(state(), 10785353u);
}

TEST_F(Draws, NoDrawReachesItsBound) {
  // At 00:37:22.198 with the low byte 236 the step gives 16777215, the largest fraction.
  set_day_ms(2242198);
  for (const int n : {1, 2, 3, 14, 100, 65535, 16777215}) {
    state() = 236;
    const float drawn = rt.random_draw(n);
    EXPECT_EQ(state(), 16777215u) << n;
    EXPECT_EQ(drawn, static_cast<float>(n - 1)) << n;
  }
}

TEST_F(Draws, LowBitsRunThroughAllValuesWithinOneClockStep) {
  set_day_ms(43200000);
  std::set<float> fractions;
  for (int i = 0; i < 256; ++i) {
    rt.seed_random(rt.timer_seconds());
    fractions.insert(rt.next_random());
  }
  EXPECT_EQ(fractions.size(), 256u);
}

TEST_F(Draws, FromSecond65536OnTheSeedMovesOnlyEvery16thSecond) {
  // Seeds of 200 successive clock steps from t_ms on; true when two equal.
  const auto repeats_from = [&](std::uint32_t t_ms) {
    set_day_ms(t_ms);
    std::uint32_t previous = 0xFFFFFFFF;
    bool repeated = false;
    for (int step = 0; step < 200; ++step) {
      clock.advance(55);
      state() = 0;
      rt.seed_random(rt.timer_seconds());
      repeated = repeated || state() == previous;
      previous = state();
    }
    return repeated;
  };
  EXPECT_FALSE(repeats_from(60000000));  // 16:40
  EXPECT_TRUE(repeats_from(65536000));   // 18:12:16
}

TEST_F(Draws, PendingErrorGivesZeroAndKeepsTheState) {
  set_day_ms(43200000);
  rt.raise_error(62);
  EXPECT_EQ(rt.timer_seconds(), 0.0f);
  EXPECT_EQ(rt.next_random(), 0.0f);
  rt.seed_random(12345.0);
  EXPECT_EQ(rt.random_draw(100), 0.0f);
  EXPECT_EQ(state(), 327680u);
}

}  // namespace
