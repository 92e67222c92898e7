// The clock origin, the clock in 1/18.2 s steps, the generator and its draws.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "console/runtime.h"
#include "tests/support/driver.h"

namespace {

using console::ClockOrigin;

// ---- clock ---------------------------------------------------------------------------

struct ClockCase {
  const char* name;
  ClockOrigin origin;
  std::uint32_t process_ms;
  double ticks;  // expected clock steps since midnight
};

TEST(Clock, TimerSecondsMovesInRoundedStepsAndWrapsAtMidnight) {
  // clang-format off
  const ClockCase cases[] = {
      // name                          {start_day_ms, start_clock_ms}  process  ticks
      {"midnight",                     {0, 0},                         0,       0},
      {"below half a step",            {0, 0},                         27,      0},
      {"above half a step",            {0, 0},                         28,      1},
      {"one step",                     {0, 0},                         55,      1},
      {"half step rounds to even up",  {0, 0},                         2500,    46},
      {"half step rounds to even down",{0, 0},                         7500,    136},
      {"noon",                         {43200000, 0},                  0,       786240},
      {"process clock offset",         {43200000, 5000},               5000,    786240},
      {"process clock wraps",          {1000, 4294967000u},            200,     27},
      {"last half step before midnight",{86399000, 0},                 999,     1572480},
      {"midnight starts again at 0",   {86399000, 0},                  1000,    0},
      {"first step after midnight",    {86399000, 0},                  1055,    1},
  };
  // clang-format on
  for (const ClockCase& c : cases) {
    EXPECT_EQ(console::timer_seconds_at(c.process_ms, c.origin), static_cast<float>(c.ticks / 18.2))
        << c.name;
  }
}

// Process clock that moves only when slept on; the wall clock follows it.
class SteppingClock : public console::TimeSource, public console::MessageBoxes {
 public:
  SteppingClock(std::int64_t wall_start_ms, std::uint32_t process_start_ms, bool day_known)
      : wall_start_ms_(wall_start_ms),
        now_ms_(process_start_ms),
        start_ms_(process_start_ms),
        day_known_(day_known) {}
  std::uint32_t process_ms() override { return now_ms_; }
  std::int64_t wall_seconds() override { return (wall_start_ms_ + now_ms_ - start_ms_) / 1000; }
  std::optional<std::uint32_t> seconds_of_day(std::int64_t wall_s) override {
    if (!day_known_) return std::nullopt;
    return static_cast<std::uint32_t>(wall_s % 86400);
  }
  void sleep_ms(std::uint32_t ms) override { now_ms_ += ms; }
  void yield_slice(bool) override {}
  bool ask_yes_no(const std::string&, const std::string&) override { return true; }

 private:
  std::int64_t wall_start_ms_;
  std::uint32_t now_ms_;
  std::uint32_t start_ms_;
  bool day_known_;
};

TEST(Clock, OriginFallsOnTheTurnOfTheSecond) {
  const std::int64_t day_ms = 19000LL * 86400000;  // some midnight
  // Start-up at 17:00:05.250 with the process clock at 40 ms.
  SteppingClock clock(day_ms + (17 * 3600 + 5) * 1000LL + 250, 40, true);
  console::Runtime rt(clock, clock);
  rt.take_clock_origin();
  EXPECT_EQ(rt.clock_origin().start_clock_ms, 40u + 750u);
  EXPECT_EQ(rt.clock_origin().start_day_ms, (17u * 3600 + 6) * 1000);
  EXPECT_EQ(rt.timer_seconds(), static_cast<float>(1113949 / 18.2));
}

TEST(Clock, OriginWithoutTimeOfDayStartsAtZero) {
  SteppingClock clock(5000500, 0, false);
  console::Runtime rt(clock, clock);
  rt.take_clock_origin();
  EXPECT_EQ(rt.clock_origin().start_clock_ms, 500u);
  EXPECT_EQ(rt.clock_origin().start_day_ms, 0u);
}

// ---- generator and draws ---------------------------------------------------------------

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
